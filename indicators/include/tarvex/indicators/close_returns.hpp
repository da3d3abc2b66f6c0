#pragma once
// The returns of the candle's close from one candle to the next, as the candle ratio kinds read
// them: every candle's close replaces the previous one, and a return counts only when there was
// a previous close, that close is a normal number (not zero, subnormal, infinite or NaN), and the
// return c / p - 1 is finite.
#include <cmath>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

struct CloseReturnSource {
    std::optional<double> previous_close;

    std::optional<double> next(const IndicatorInput& input) {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const std::optional<double> p = std::exchange(previous_close, c);
        if (!p || !std::isnormal(*p)) return std::nullopt;
        const double r = c / *p - 1.0;
        if (!std::isfinite(r)) return std::nullopt;
        return r;
    }
};

}  // namespace tarvex::indicators
