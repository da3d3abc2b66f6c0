#pragma once
// Candle shapes that several patterns are built from: a pattern that extends another (three
// outside extends the engulfing pair, the advance block the three white soldiers) asks the same
// test, so that the two agree on every candle.
#include <initializer_list>

#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators::candle_shapes {

// A body with a lower shadow of at least twice its size and an upper shadow of at most its size
// (the hammer and the hanging man).
inline bool hammer(const CandleAnatomy& k) {
    return k.body != 0.0 && k.lower_shadow >= k.twice_body_size() && k.upper_shadow <= k.body_size;
}

// The mirror image: the long shadow above (the inverted hammer and the shooting star).
inline bool inverted_hammer(const CandleAnatomy& k) {
    return k.body != 0.0 && k.upper_shadow >= k.twice_body_size() && k.lower_shadow <= k.body_size;
}

// Candle 2's body, strictly longer, covers candle 1's body of the other colour (touching ends
// count): +1 bullish, -1 bearish, else 0.
inline double engulfing(const CandleAnatomy& k1, const CandleAnatomy& k2) {
    if (k1.body == 0.0 || !(k2.body_size > k1.body_size)) return 0.0;
    if (k1.bearish() && k2.bullish() && k2.open <= k1.close && k2.close >= k1.open) return 1.0;
    if (k1.bullish() && k2.bearish() && k2.open >= k1.close && k2.close <= k1.open) return -1.0;
    return 0.0;
}

// Candle 2's body, strictly shorter and of the other colour, lies within candle 1's body
// (touching ends count): +1 bullish, -1 bearish, else 0.
inline double harami(const CandleAnatomy& k1, const CandleAnatomy& k2) {
    if (k1.body == 0.0 || k2.body == 0.0 || !(k2.body_size < k1.body_size)) return 0.0;
    if (k1.bearish() && k2.bullish() && k2.open >= k1.close && k2.close <= k1.open) return 1.0;
    if (k1.bullish() && k2.bearish() && k2.open <= k1.close && k2.close >= k1.open) return -1.0;
    return 0.0;
}

// Three bullish candles with rising closes, each opening within the body before it.
inline bool white_soldiers(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
    return k1.bullish() && k2.bullish() && k3.bullish() && k2.close > k1.close && k3.close > k2.close &&
           k1.open <= k2.open && k2.open <= k1.close && k2.open <= k3.open && k3.open <= k2.close;
}

// Three bearish candles with falling closes, each opening within the body before it.
inline bool black_crows(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
    return k1.bearish() && k2.bearish() && k3.bearish() && k2.close < k1.close && k3.close < k2.close &&
           k1.close <= k2.open && k2.open <= k1.open && k2.close <= k3.open && k3.open <= k2.open;
}

// Both candles are nearly all body: at least 0.95 of a positive range.
inline bool kicking_bodies(const CandleAnatomy& k1, const CandleAnatomy& k2) {
    return k1.long_body(0.95) && k2.long_body(0.95);
}

// `inner` trades strictly within `outer`: a lower high and a higher low.
inline bool inside(const CandleAnatomy& outer, const CandleAnatomy& inner) {
    return inner.high < outer.high && inner.low > outer.low;
}

// A long bearish candle (body at least half of a positive range), then a bullish candle that
// opens below its low: the start of the in-neck, on-neck and thrusting lines.
inline bool gap_below_long_black(const CandleAnatomy& k1, const CandleAnatomy& k2) {
    return k1.range > 0.0 && k1.bearish() && (k1.open - k1.close) >= 0.5 * k1.range && k2.bullish() &&
           k2.open < k1.low;
}

// The rising (true) or falling three methods: a long candle in the trend, three short
// counter-trend candles inside its range with closes stepping back, and a long candle in the
// trend that opens beyond the third's close and closes beyond the first.
inline bool three_methods(bool rising, const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4, const CandleAnatomy& k5) {
    // The body measured in the trend's direction and against it.
    const auto with_trend = [rising](const CandleAnatomy& k) { return rising ? k.close - k.open : k.open - k.close; };
    const auto against = [rising](const CandleAnatomy& k) { return rising ? k.open - k.close : k.close - k.open; };
    const double first = with_trend(k1);
    if (!(k1.range > 0.0 && first >= 0.5 * k1.range)) return false;
    for (const CandleAnatomy* k : {&k2, &k3, &k4}) {
        const double counter = against(*k);
        if (!(k->body_top > k1.low && k->body_bottom < k1.high && counter > 0.0 && counter <= first * 0.5))
            return false;
    }
    const bool stepping = rising ? (k3.close < k2.close && k4.close < k3.close)
                                 : (k3.close > k2.close && k4.close > k3.close);
    if (!stepping) return false;
    const double last = with_trend(k5);
    if (!(last > 0.0 && last >= 0.5 * k5.range)) return false;
    return rising ? (k5.close > k1.close && k5.open > k4.close) : (k5.close < k1.close && k5.open < k4.close);
}

}  // namespace tarvex::indicators::candle_shapes
