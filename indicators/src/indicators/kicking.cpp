// Kicking: two candles that are nearly all body, of opposite colours, with a gap between them.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Scores a two-candle reversal across a full price gap. update passes the input and the pattern
// function to recent.step, and pattern returns 1.0, -1.0 or 0.0 from the two candles alone.
class Kicking final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<Kicking, IndicatorError> create() { return Kicking{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (!candle_shapes::kicking_bodies(k1, k2)) return 0.0;
        // The gap is strict and spans the shadows, not just the bodies: with k1.high at 10, a
        // k2.low of 10 scores 0.0 and 10.5 scores 1.0.
        if (k1.bearish() && k2.bullish() && k2.low > k1.high) return 1.0;
        if (k1.bullish() && k2.bearish() && k2.high < k1.low) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Kicking)
