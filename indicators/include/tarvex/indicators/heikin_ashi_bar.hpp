#pragma once
// The Heikin-Ashi bar of a candle and the bar before it, shared by HeikinAshi,
// SmoothedHeikinAshi (over smoothed fields) and HeikinAshiOscillator.
#include <cmath>
#include <optional>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/named_outputs.hpp"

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

// The components "open", "high", "low", "close" of the Heikin-Ashi kinds.
using HeikinAshiOutputs = NamedOutputs<4>;
inline HeikinAshiOutputs heikin_ashi_outputs() { return HeikinAshiOutputs({"open", "high", "low", "close"}); }

// Publishes a bar whose four values are finite and gives its open, the kinds' value; otherwise
// none (the caller has emptied the outputs).
inline std::optional<double> publish_heikin_ashi(HeikinAshiOutputs& outputs, const HeikinAshiBar& bar) {
    if (!std::isfinite(bar.open) || !std::isfinite(bar.high) || !std::isfinite(bar.low) || !std::isfinite(bar.close))
        return std::nullopt;
    outputs.publish({bar.open, bar.high, bar.low, bar.close});
    return bar.open;
}

}  // namespace tarvex::indicators
