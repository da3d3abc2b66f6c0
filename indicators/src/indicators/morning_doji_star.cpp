// MorningDojiStar: a doji gapped below a long bearish candle, then a bullish candle back into it.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class MorningDojiStar final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;
    double penetration = 0.3;  // how far into candle 1's body candle 3 must close

    static std::expected<MorningDojiStar, IndicatorError> create() { return MorningDojiStar{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) const {
        const bool first = k1.range > 0.0 && (k1.open - k1.close) >= 0.5 * k1.range;
        const bool star = k2.doji() && k2.body_top < k1.close;
        const bool third = k3.body_bottom > k2.body_top && k3.bullish() &&
                           k3.close > k1.close + (k1.open - k1.close) * penetration;
        return first && star && third ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MorningDojiStar)
