// InNeck: a bullish candle below a long bearish one that closes just into its body.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Tests the last two candles, k1 the older: the shape helper must accept the pair first, then the
// close of k2 is placed against the body of k1. A match gives -1, anything else 0.
class InNeck final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<InNeck, IndicatorError> create() { return InNeck{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (!candle_shapes::gap_below_long_black(k1, k2)) return 0.0;
        // The close may reach a tenth into the body, both ends included: k1 from 20 down to 10
        // allows 10 to 11.
        return k2.close >= k1.close && k2.close <= k1.close + (k1.open - k1.close) * 0.1 ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(InNeck)
