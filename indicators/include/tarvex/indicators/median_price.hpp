#pragma once
// The median price of a candle, the midpoint of its high and low, which cannot overflow: the
// input of MedianPrice and of the Awesome and Alligator families.
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/model/candle.hpp"

namespace tarvex::indicators {

inline double median_price(const model::Candle& candle) { return midpoint(candle.high, candle.low); }

}  // namespace tarvex::indicators
