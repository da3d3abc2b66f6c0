#pragma once
// The mean of a list that a kind forms anew on every update: the values summed in order from the
// signed zero its rule names, divided by their count. A list of one repeated value reads as that
// value, so that its deviations from the mean are exactly 0, whatever rounding the sum took.
#include <cstddef>
#include <span>

namespace tarvex::indicators {

inline double list_mean(std::span<const double> values, double zero) {
    double sum = zero;
    bool flat = true;
    for (const double v : values) {
        sum += v;
        flat = flat && v == values.front();
    }
    if (flat && !values.empty()) return values.front();
    return sum / static_cast<double>(values.size());
}

}  // namespace tarvex::indicators
