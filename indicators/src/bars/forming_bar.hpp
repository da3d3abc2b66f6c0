#pragma once
// The bar that the activity builders (dollar, volume, tick, imbalance and run bars) fold whole
// candles into until their threshold is met; a candle never straddles two bars.
#include <cmath>
#include <cstdint>
#include <optional>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/model/candle.hpp"

namespace tarvex::indicators::bars {

struct FormingBar {
    uint64_t count = 0;  // candles folded in; 0 means the next candle opens a bar
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;

    // The first candle opens the bar and restarts its volume; later ones widen it, a NaN
    // extreme ignored. Volume is the kind's to add.
    void fold(const model::Candle& candle) {
        if (count == 0) {
            open = candle.open;
            high = candle.high;
            low = candle.low;
            volume = 0.0;
        } else {
            high = std::fmax(high, candle.high);
            low = std::fmin(low, candle.low);
        }
        close = candle.close;
        ++count;
    }

    int8_t direction_by_close() const { return close >= open ? 1 : -1; }

    // The completed bar; the next candle opens a new one.
    Bar finish(std::optional<double> bar_volume, int8_t direction) {
        count = 0;
        return Bar{bar_volume, open, high, low, close, direction};
    }
};

}  // namespace tarvex::indicators::bars
