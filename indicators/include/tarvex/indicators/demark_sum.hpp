#pragma once
// DeMark's sum X of one candle, from which TdRangeProjection and DemarkPivots project the next
// candle's levels. It weighs the extreme on the side the candle closed towards: the low twice
// for a falling candle, the high twice for a rising one, the close twice for neither.
#include "tarvex/model/candle.hpp"

namespace tarvex::indicators {

// The terms are added in this order; the rounding depends on it.
inline double demark_sum(const model::Candle& k) {
    if (k.close < k.open) return k.close + (k.high + (k.low + k.low));
    if (k.close > k.open) return k.close + ((k.high + k.high) + k.low);
    return (k.high + k.low) + (k.close + k.close);
}

}  // namespace tarvex::indicators
