#pragma once
// The smoothed (Wilder) average: seeded with the mean of its first n inputs, then
// value = (x + value * (n - 1)) / n with plain products and sums. Smma runs it, each Alligator
// line is one, and McGinleyDynamic seeds the same way before its own recurrence. The same
// constructor builds FisherTransform's state, whose window then holds its last n prices.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

struct SmmaState {
    std::optional<double> value;  // none until the seed window fills
    Ring<double> window;          // the seed window, room for n
    uint64_t n = 0;
    double sum = 0.0;             // the seed sum, from +0.0

    // The period rule on n, then an empty window with room for n values.
    static std::expected<SmmaState, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        SmmaState s;
        s.window = std::move(*window);
        s.n = n;
        return s;
    }
};

// The seed phase, while the state has no value: x joins the seed window and its sum; the n-th
// input sets value = sum / n.
inline void smma_seed(SmmaState& s, double x) {
    s.window.push(x);
    s.sum = x + s.sum;
    if (s.window.full()) s.value = s.sum / static_cast<double>(s.n);
}

// One input: the value from the n-th finite input on (finite or not; callers decide). A value
// that is not finite changes nothing.
inline std::optional<double> smma_update(SmmaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (!s.value) {
        smma_seed(s, x);
        return s.value;
    }
    const double n = static_cast<double>(s.n);
    const double value = (x + *s.value * (n + (-1.0))) / n;
    s.value = value;  // returned from the local, not re-read from the state
    return value;
}

}  // namespace tarvex::indicators
