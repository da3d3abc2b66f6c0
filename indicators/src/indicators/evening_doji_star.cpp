// EveningDojiStar: a doji gapped above a long bullish candle, then a bearish candle back into it.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class EveningDojiStar final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;
    double penetration = 0.3;  // how far into candle 1's body candle 3 must close

    static std::expected<EveningDojiStar, IndicatorError> create() { return EveningDojiStar{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) const {
        const bool first = k1.range > 0.0 && (k1.close - k1.open) >= 0.5 * k1.range;
        const bool star = k2.doji() && k2.body_bottom > k1.close;
        const bool third = k3.body_top < k2.body_bottom && k3.bearish() &&
                           k3.close < k1.close - (k1.close - k1.open) * penetration;
        return first && star && third ? -1.0 : 0.0;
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

TARVEX_KIND(EveningDojiStar)
