#pragma once
// The window states that many kinds' constructors build alike: the period rule on the window
// length n, then an empty ring reserved at its full capacity and zeroed running sums.
#include <cstdint>
#include <expected>
#include <utility>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// The period rule on n, then a ring with room for n + extra values (a difference over n steps
// keeps n + 1).
template <class T>
std::expected<Ring<T>, IndicatorError> make_window(uint64_t n, uint64_t extra = 0) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    return Ring<T>(n + extra);
}

// The last n whole candles.
struct CandleWindow {
    Ring<model::Candle> candles;
    uint64_t n = 0;

    static std::expected<CandleWindow, IndicatorError> create(uint64_t n) {
        auto ring = make_window<model::Candle>(n);
        if (!ring) return std::unexpected(ring.error());
        return CandleWindow{std::move(*ring), n};
    }
};

// The last n pairs of values with a running sum of each side.
struct PairWindow {
    Ring<std::pair<double, double>> pairs;
    uint64_t n = 0;
    double first_sum = 0.0;
    double second_sum = 0.0;

    static std::expected<PairWindow, IndicatorError> create(uint64_t n) {
        auto ring = make_window<std::pair<double, double>>(n);
        if (!ring) return std::unexpected(ring.error());
        return PairWindow{std::move(*ring), n};
    }
};

}  // namespace tarvex::indicators
