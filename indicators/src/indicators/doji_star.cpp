// DojiStar: a doji whose body gaps beyond the close of a long candle.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Holds the last two candles in recent, which hands them to pattern oldest first. The long
// candle's direction decides which side the doji must gap to, and so the sign.
class DojiStar final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<DojiStar, IndicatorError> create() { return DojiStar{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (!k1.long_body() || !k2.doji()) return 0.0;
        // Only the doji's body is compared, so its high and low may reach back over the close.
        // After a bearish close at 100, a body top of 99 gives 1 and one of exactly 100 gives 0.
        if (k1.bearish() && k2.body_top < k1.close) return 1.0;
        if (k1.bullish() && k2.body_bottom > k1.close) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DojiStar)
