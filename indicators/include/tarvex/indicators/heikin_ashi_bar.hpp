#pragma once
// The Heikin-Ashi bar of a candle and the bar before it, shared by HeikinAshi,
// SmoothedHeikinAshi (over smoothed fields) and HeikinAshiOscillator.
#include <cmath>
#include <optional>

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

struct HeikinAshiBar {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
};

// The close is the four fields' mean in this order; the open the midpoint of the previous bar's
// open and close (of the candle's own open and close for the first bar); high and low take the
// extremes, ignoring a NaN operand.
inline HeikinAshiBar heikin_ashi_bar(double open, double high, double low, double close,
                                     const std::optional<HeikinAshiBar>& previous) {
    HeikinAshiBar bar;
    bar.close = (((open + high) + low) + close) * 0.25;
    bar.open = previous ? midpoint(previous->open, previous->close) : midpoint(open, close);
    bar.high = std::fmax(std::fmax(high, bar.open), bar.close);
    bar.low = std::fmin(std::fmin(low, bar.open), bar.close);
    return bar;
}

}  // namespace tarvex::indicators
