#include "tarvex/indicators/relative_deviations.hpp"

#include <algorithm>
#include <cmath>

#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

void relative_deviations_merged(std::span<const double> ascending, double mean, std::vector<double>& scratch) {
    if (mean == 0.0) {
        scratch.assign(ascending.size(), 0.0);
        return;
    }
    // Dividing by a positive number keeps the order and rounds |x| / a as it rounds |x / a|, so
    // the absolute deviations, merged in order and then divided, are the relative deviations
    // merged in order: where two become equal only their bits matter, and those are equal.
    median_abs_deviation(ascending, mean, scratch);
    const double a = std::fabs(mean);
    for (double& d : scratch) d = d / a;
}

void relative_deviations_sorted(const Ring<double>& arrival, double mean, std::vector<double>& scratch) {
    scratch.clear();
    if (mean == 0.0) {
        scratch.assign(arrival.size(), 0.0);
        return;
    }
    const double a = std::fabs(mean);
    arrival.for_each([&](double v) { scratch.push_back(std::fabs((v - mean) / a)); });
    std::ranges::sort(scratch, {}, total_order_key);
}

}  // namespace tarvex::indicators
