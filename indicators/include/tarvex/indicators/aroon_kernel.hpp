#pragma once
// The Aroon step, shared by Aroon and AroonOscillator: over the last n + 1 candles, how recent
// the highest high and the lowest low are, as percentages of n (100 for the newest candle, 0 for
// the oldest). Of equal extremes the latest counts.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"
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
inline std::optional<AroonReading> aroon_update(AroonState& s, const model::Candle& c) {
    s.window.push_evicting({c.high, c.low});
    if (!s.window.full()) return std::nullopt;
    // The scan that takes a high not below the highest so far (and a low not above the lowest)
    // ends at the latest candle that holds the extreme, so the extremes come first, then the
    // latest place of each (the oldest when every value is NaN): fewer data-dependent branches than
    // one scan that moves the places.
    const Extremes extremes = window_extremes(s.window);
    size_t at_highest = s.window.size() - 1;
    while (at_highest > 0 && !(s.window[at_highest].first == extremes.highest)) --at_highest;
    size_t at_lowest = s.window.size() - 1;
    while (at_lowest > 0 && !(s.window[at_lowest].second == extremes.lowest)) --at_lowest;
    const double n = static_cast<double>(s.n);
    return AroonReading{(static_cast<double>(at_highest) * 100.0) / n, (static_cast<double>(at_lowest) * 100.0) / n};
}

}  // namespace tarvex::indicators
