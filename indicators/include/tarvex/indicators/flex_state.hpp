#pragma once
// The state that Reflex and Trendflex share: the price through a super smoother of half their
// period, the last n + 1 smoothed values, and the decaying mean square of the departures that
// normalises them. One constructor builds both; they differ only in how they measure a departure.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/history.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/super_smoother.hpp"

namespace tarvex::indicators {

struct FlexState {
    SuperSmootherStage smoother;  // coefficients for the length n / 2; its length field holds n
    History<> window;             // the last n + 1 smoothed values, newest first
    uint64_t n = 0;
    double ms = 0.0;              // the smoothed mean square

    static std::expected<FlexState, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        FlexState s;
        s.smoother = SuperSmootherStage::for_span(static_cast<double>(n) * 0.5, n);
        s.window = History<>(n + 1);
        s.n = n;
        return s;
    }

    // One price: the departures that `sum_of` totals over the smoothed values F0 (newest) to Fn,
    // their mean over its decaying root mean square, once n + 1 values have arrived. A price that
    // is not finite changes nothing.
    template <class SumOfDepartures>
    std::optional<double> step(double p, SumOfDepartures sum_of) {
        if (!std::isfinite(p)) return std::nullopt;
        window.push(super_smoother_step(smoother, p));
        if (!window.full()) return std::nullopt;
        const double mean = sum_of(window.newest_first(), n) / static_cast<double>(n);
        ms = ms * 0.96 + mean * (mean * 0.04);
        return only_finite(ms > 0.0 ? mean / std::sqrt(ms) : 0.0);
    }
};

}  // namespace tarvex::indicators
