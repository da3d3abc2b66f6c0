#pragma once
// The floor-pivot kinds draw their levels from the candle of the same input alone: no earlier
// candle, no trading day.
#include <array>
#include <cstddef>
#include <optional>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

// ((L + H) + C) / 3, summed in that order.
inline double typical_pivot(const model::Candle& c) { return ((c.low + c.high) + c.close) / 3; }

// The levels of the input's candle, shown when all are finite; an input without a candle shows
// none and answers nothing.
template <size_t N, class Compute>
std::optional<double> publish_candle_levels(NamedOutputs<N>& levels, const IndicatorInput& input, Compute&& compute) {
    if (!input.candle) {
        levels.clear();
        return std::nullopt;
    }
    return publish_if_finite(levels, compute(*input.candle));
}

}  // namespace tarvex::indicators
