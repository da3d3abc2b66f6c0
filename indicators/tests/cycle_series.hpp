#pragma once
// Series that the cycle kinds' tests share. `wave` is exact in binary (quarters), so its
// expected values do not depend on the platform's sine: a sawtooth-like run with a rising trend.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing::cycle_series {

inline double wave_price(size_t i) {
    return 100.0 + static_cast<double>((i * 7) % 11) - static_cast<double>((i * 3) % 5) * 0.5 +
           static_cast<double>(i) * 0.25;
}

inline std::vector<Input> wave(size_t n) {
    std::vector<Input> out;
    for (size_t i = 0; i < n; ++i) out.push_back(price(wave_price(i)));
    return out;
}

inline std::vector<Input> constant(double p, size_t n) { return std::vector<Input>(n, price(p)); }

// k nones, then the given results.
inline Results after_nones(size_t k, std::initializer_list<std::optional<double>> tail) {
    Results out(k, std::nullopt);
    out.insert(out.end(), tail);
    return out;
}

inline Results after_nones(size_t k, const Results& tail) {
    Results out(k, std::nullopt);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

inline Results repeated(double v, size_t n) { return Results(n, v); }

}  // namespace tarvex::indicators::testing::cycle_series
