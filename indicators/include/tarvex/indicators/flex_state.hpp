#pragma once
// The state that Reflex and Trendflex share: the price through a super smoother of half their
// period, the last n + 1 smoothed values, and the decaying mean square of the departures that
// normalises them. One constructor builds both; they differ only in how they measure a departure.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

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

    // One finite price: the smoothed values F0 (newest) to Fn once n + 1 have arrived.
    std::optional<std::span<const double>> smooth(double p) {
        window.push(super_smoother_step(smoother, p));
        if (!window.full()) return std::nullopt;
        return window.newest_first();
    }

    // The mean departure over its decaying root mean square, 0 while that is 0.
    double normalise(double sum) {
        const double mean = sum / static_cast<double>(n);
        ms = ms * 0.96 + mean * (mean * 0.04);
        return ms > 0.0 ? mean / std::sqrt(ms) : 0.0;
    }
};

}  // namespace tarvex::indicators
