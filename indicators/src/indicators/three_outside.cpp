// ThreeOutside: an engulfing pair confirmed by a third candle that closes beyond the second.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Recent takes each input and applies pattern, which reads the direction from the sign of the
// engulfing form of k1 and k2 and keeps it only if k3 agrees.
class ThreeOutside final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<ThreeOutside, IndicatorError> create() { return ThreeOutside{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        const double form = candle_shapes::engulfing(k1, k2);
        // The third candle needs both its own colour and a strictly further close. After a bullish
        // pair with k2 closing at 105, a bullish k3 closing at 106 gives 1, but one closing at 105
        // gives 0.
        if (form > 0.0 && k3.bullish() && k3.close > k2.close) return 1.0;
        if (form < 0.0 && k3.bearish() && k3.close < k2.close) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ThreeOutside)
