#pragma once
// The highest high and lowest low of the first n candles an indicator sees, held for the rest of
// its life: the levels of InitialBalance and OpeningRange.
#include <cstdint>
#include <limits>

#include "tarvex/model/candle.hpp"

namespace tarvex::indicators {

struct OpeningExtremes {
    uint64_t period = 0;
    uint64_t counted = 0;
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    bool complete = false;

    // Widens the levels with c until n candles have been counted.
    void update(const model::Candle& c) {
        if (complete) return;
        if (c.high > high) high = c.high;
        if (c.low < low) low = c.low;
        complete = ++counted == period;
    }
};

}  // namespace tarvex::indicators
