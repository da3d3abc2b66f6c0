#pragma once
// The measures every candlestick kind takes on a candle, and the tests built from them. Each
// is formed once here so that every pattern rounds alike: fractions are multiplied into the
// range (0.1 * range, never body size / range), twice a length is the length added to itself,
// and the max and min ignore a NaN operand.
#include <cmath>
#include <optional>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

// The fraction of the range that a doji's body may reach.
inline constexpr double DOJI_FRACTION = 0.1;
// The fraction of the range that a long body must reach, unless a kind names its own.
inline constexpr double LONG_BODY_FRACTION = 0.5;
// The tolerance of relative equality, held in the state of the kinds that compare prices so.
inline constexpr double EQUALITY_TOLERANCE = 0.001;

struct CandleAnatomy {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double body = 0.0;       // close - open, signed
    double body_size = 0.0;  // |close - open|
    double range = 0.0;      // high - low
    double body_top = 0.0;
    double body_bottom = 0.0;
    double upper_shadow = 0.0;  // high - body top
    double lower_shadow = 0.0;  // body bottom - low

    CandleAnatomy() = default;
    explicit CandleAnatomy(const model::Candle& c) : open(c.open), high(c.high), low(c.low), close(c.close) {
        body = close - open;
        body_size = std::fabs(close - open);
        range = high - low;
        body_top = max_ignoring_nan(open, close);
        body_bottom = min_ignoring_nan(open, close);
        upper_shadow = high - body_top;
        lower_shadow = body_bottom - low;
    }

    // A candle that opens and closes at one price is neither bullish nor bearish.
    bool bullish() const { return close > open; }
    bool bearish() const { return close < open; }
    double body_midpoint() const { return midpoint(open, close); }
    double twice_body_size() const { return body_size + body_size; }

    // A positive range with a body of at most a tenth of it.
    bool doji() const { return range > 0.0 && body_size <= DOJI_FRACTION * range; }
    // A positive range with a body of at least `fraction` of it.
    bool long_body(double fraction = LONG_BODY_FRACTION) const { return range > 0.0 && body_size >= fraction * range; }
    // +1 for a bullish candle, -1 for a bearish one, 0 for neither.
    double colour() const { return bullish() ? 1.0 : bearish() ? -1.0 : 0.0; }
};

// a and b lie within `tolerance` of the larger magnitude of the two.
inline bool relatively_equal(double a, double b, double tolerance) {
    return std::fabs(a - b) <= max_ignoring_nan(std::fabs(a), std::fabs(b)) * tolerance;
}

// The step of every one-candle kind: no candle, no value; a flat candle (range <= 0) is no
// pattern, whatever the kind tests; otherwise the kind's answer on the candle's measures.
template <class Pattern>
std::optional<double> single_candle_step(const IndicatorInput& input, Pattern&& pattern) {
    if (!input.candle) return std::nullopt;
    const CandleAnatomy k(*input.candle);
    if (!(k.range > 0.0)) return 0.0;
    return pattern(k);
}

}  // namespace tarvex::indicators
