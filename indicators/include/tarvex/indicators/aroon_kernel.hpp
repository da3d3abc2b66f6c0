#pragma once
// The Aroon step, shared by Aroon and AroonOscillator: over the last n + 1 candles, how recent
// the highest high and the lowest low are, as percentages of n (100 for the newest candle, 0 for
// the oldest). Of equal extremes the latest counts.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <utility>

#include "tarvex/indicators/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

struct AroonState {
    Ring<std::pair<double, double>> window;  // (high, low) of the last n + 1 candles
    uint64_t n = 0;

    // The period rule on n.
    static std::expected<AroonState, IndicatorError> create(uint64_t n) {
        auto window = make_window<std::pair<double, double>>(n, 1);
        if (!window) return std::unexpected(window.error());
        return AroonState{std::move(*window), n};
    }
};

struct AroonReading {
    double up = 0.0;
    double down = 0.0;
};

// One candle: (up, down) once n + 1 candles are held.
inline std::optional<AroonReading> aroon_update(AroonState& s, const Candle& c) {
    s.window.push_evicting({c.high, c.low});
    if (!s.window.full()) return std::nullopt;
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    size_t at_highest = 0;
    size_t at_lowest = 0;
    size_t i = 0;
    s.window.for_each([&](const std::pair<double, double>& bar) {
        if (bar.first >= highest) {
            highest = bar.first;
            at_highest = i;
        }
        if (bar.second <= lowest) {
            lowest = bar.second;
            at_lowest = i;
        }
        ++i;
    });
    const double n = static_cast<double>(s.n);
    return AroonReading{(static_cast<double>(at_highest) * 100.0) / n, (static_cast<double>(at_lowest) * 100.0) / n};
}

}  // namespace tarvex::indicators
