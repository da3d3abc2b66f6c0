#pragma once
// The rolling simple mean shared by Sma and every kind that averages a window of values.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct SmaState {
    std::vector<double> values;  // n slots, 0.0 at construction
    uint64_t n = 0;
    uint64_t position = 0;  // the slot the next value overwrites
    uint64_t filled = 0;
    double sum = 0.0;       // running sum of the filled slots
    uint64_t pushes = 0;    // values added since the sum was last recomputed exactly

    // The period rule on n, then n zeroed slots.
    static std::expected<SmaState, IndicatorError> create(uint64_t n);
};

// Re-sums the window exactly, oldest slot first from -0.0, bounding the running sum's drift.
void sma_resum(SmaState& s);

// Adds one value; the mean of the last n values once n finite values have arrived. A value that
// is not finite changes nothing.
inline std::optional<double> sma_update(SmaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (s.filled == s.n) {
        s.sum = x + (s.sum - s.values[s.position]);
        s.values[s.position] = x;
    } else {
        s.values[s.position] = x;
        s.sum = x + s.sum;
        ++s.filled;
    }
    if (++s.position == s.n) s.position = 0;
    if (++s.pushes >= 16 * s.n) sma_resum(s);
    if (s.filled != s.n) return std::nullopt;
    return s.sum / static_cast<double>(s.n);
}

}  // namespace tarvex::indicators
