#pragma once
// Means that read a window of equal values as exactly that value. The sum of n equal values,
// divided by n, is often not the value (two thirds of prices at n = 14), and a running sum also
// keeps residue from values that have left; a kind that subtracts the mean from the newest value
// would read the gap as a signal. Every other window reads bit for bit from its sum.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// The rolling simple mean beside the count of equal values in a row: while the newest n values
// are equal, the mean is that value.
struct ExactSma {
    SmaState sma;
    EqualRun run;

    // The period rule on n.
    static std::expected<ExactSma, IndicatorError> create(uint64_t n) {
        auto sma = SmaState::create(n);
        if (!sma) return std::unexpected(sma.error());
        return ExactSma{std::move(*sma), EqualRun{}};
    }
};

// One value: the mean of the last n once n finite values have arrived. A value that is not
// finite changes nothing.
inline std::optional<double> exact_sma_update(ExactSma& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    s.run.push(x);
    const auto mean = sma_update(s.sma, x);
    if (!mean) return std::nullopt;
    return s.run.covers(s.sma.n) ? s.run.value() : *mean;
}

// The mean of a window formed anew: its values oldest first from -0.0, over how many it holds; a
// window of one finite value reads that value.
inline double window_mean(const Ring<double>& window) {
    const double first = window.front();
    bool flat = std::isfinite(first);
    double sum = -0.0;
    window.for_each([&](double v) {
        flat = flat && v == first;
        sum += v;
    });
    // Zeros add exactly, and keep the sign their sum from -0.0 gives them.
    if (flat && first != 0.0) return first;
    return sum / static_cast<double>(window.size());
}

}  // namespace tarvex::indicators
