#pragma once
// A long/short stop that only tightens on its side and flips when a close crosses it strictly.
// A flip places a fresh stop on the new side without comparing it with the old one. The max and
// min ignore a NaN operand.
#include <cmath>

namespace tarvex::indicators {

struct FlippingStop {
    double direction = 0.0;  // 0 before the first stop, then +1 long or -1 short
    double stop = 0.0;

    bool started() const { return direction != 0.0; }
    void start(double side, double level) {
        direction = side;
        stop = level;
    }
    // `long_level` is where a long stop stands on this candle, `short_level` a short one: the stop
    // of the current side moves to its level if that is tighter, then the close is tested.
    void step(double close, double long_level, double short_level) {
        if (direction > 0.0) {
            stop = std::fmax(stop, long_level);
            if (close < stop) start(-1.0, short_level);
        } else {
            stop = std::fmin(stop, short_level);
            if (close > stop) start(1.0, long_level);
        }
    }
};

}  // namespace tarvex::indicators
