#pragma once
// The floor-pivot kinds draw their levels from the candle of the same input alone: no earlier
// candle, no trading day.
#include "tarvex/indicators/candle.hpp"
#include "tarvex/indicators/level_set.hpp"

namespace tarvex::indicators {

// ((L + H) + C) / 3, summed in that order.
inline double typical_pivot(const Candle& c) { return ((c.low + c.high) + c.close) / 3; }

}  // namespace tarvex::indicators
