#pragma once
// The rounded turns of DumplingTop and FryPanBottom: the extreme close of a window lies in its
// middle, and the current close has fallen back (or risen back) below (or above) both that
// extreme and the window's first close.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class RoundedTurn {
public:
    enum class Shape : uint8_t { Top, Bottom };

    // A window shorter than 5 (0 included) is refused with `too_short`, then the bound.
    static std::expected<RoundedTurn, IndicatorError> create(uint64_t period, std::string_view too_short) {
        if (period < 5) return std::unexpected(IndicatorError::invalid_period(too_short));
        if (period > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        RoundedTurn turn;
        turn.closes_ = Ring<double>(period);
        turn.period_ = period;
        return turn;
    }

    // Adds the close; once the window is full, whether it shows the turn.
    std::optional<bool> push(double close, Shape shape) {
        closes_.push_evicting(close);
        if (!closes_.full()) return std::nullopt;
        // The first occurrence of the extreme counts: only a strictly further value moves it.
        const bool top = shape == Shape::Top;
        double extreme = top ? -INFINITY : INFINITY;
        uint64_t at = 0;
        for (uint64_t i = 0; i < period_; ++i) {
            const double v = closes_[i];
            if (top ? v > extreme : v < extreme) {
                extreme = v;
                at = i;
            }
        }
        const uint64_t q = period_ / 4;
        const bool middle = q <= at && at < period_ - q;
        const double first = closes_.front();
        if (top) return close < extreme && middle && close < first;
        return close > extreme && middle && close > first;
    }

    uint64_t period() const { return period_; }

private:
    Ring<double> closes_;
    uint64_t period_ = 0;
};

}  // namespace tarvex::indicators
