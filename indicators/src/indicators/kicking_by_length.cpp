// KickingByLength: a kicking pair that answers the direction of the longer body.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Finds two opposite candles with a gap between them, then signs the result by the colour of the
// longer body, not by the direction of the gap. update hands pattern to recent.step, and pattern
// keeps no state of its own.
class KickingByLength final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<KickingByLength, IndicatorError> create() { return KickingByLength{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (!candle_shapes::kicking_bodies(k1, k2)) return 0.0;
        // On equal bodies the earlier candle decides.
        if (k2.bullish() && k1.bearish() && k2.low > k1.high) return k1.body_size < k2.body_size ? 1.0 : -1.0;
        // A bullish k1 with body 5 against a bearish k2 with body 5 gives 1.0, as the tie goes to
        // k1; bodies 4 and 5 give -1.0.
        if (k2.bearish() && k1.bullish() && k2.high < k1.low) return k1.body_size >= k2.body_size ? 1.0 : -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KickingByLength)
