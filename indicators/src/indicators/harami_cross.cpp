// HaramiCross: a doji inside the body of a candle that is no doji.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class HaramiCross final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<HaramiCross, IndicatorError> create() { return HaramiCross{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (k1.doji() || !k2.doji()) return 0.0;
        const bool contained = k1.body_bottom <= k2.open && k2.open <= k1.body_top && k1.body_bottom <= k2.close &&
                               k2.close <= k1.body_top;
        if (!contained) return 0.0;
        // A flat candle 1 (high = low, so open = close) fails the doji test and contains a doji at
        // its one price, but it is neither bullish nor bearish and so gives no pattern.
        if (k1.bearish()) return 1.0;
        if (k1.bullish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HaramiCross)
