#pragma once
// The indicators fold the model's candles; the name stays valid here.
#include "tarvex/model/candle.hpp"

namespace tarvex::indicators {
using model::Candle;
}  // namespace tarvex::indicators
