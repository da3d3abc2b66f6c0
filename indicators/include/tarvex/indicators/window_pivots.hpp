#pragma once
// Pivots of a full window of candles: a candle whose high is strictly above every other high of
// the window, or whose low is strictly below every other low. A NaN on either side of a
// comparison makes it fail.
#include <cstddef>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct WindowPivot {
    bool high = false;
    bool low = false;
};

inline WindowPivot window_pivot(const Ring<model::Candle>& window, size_t at) {
    const model::Candle& c = window[at];
    WindowPivot pivot{true, true};
    for (size_t i = 0; i < window.size() && (pivot.high || pivot.low); ++i) {
        if (i == at) continue;
        pivot.high = pivot.high && c.high > window[i].high;
        pivot.low = pivot.low && c.low < window[i].low;
    }
    return pivot;
}

}  // namespace tarvex::indicators
