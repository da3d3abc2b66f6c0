// MorningEveningStar: a small body gapped beyond a long one, then a long body back into it.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class MorningEveningStar final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<MorningEveningStar, IndicatorError> create() { return MorningEveningStar{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        if (k1.body == 0.0 || k3.body == 0.0) return 0.0;
        if (!(k1.body_size >= k2.twice_body_size() && k3.body_size >= k2.twice_body_size())) return 0.0;
        // The third candle closes at least 30% of the first body back into it.
        const double reach = k1.body_size * 0.3;
        if (k1.bearish() && k2.body_top < k1.close && k3.bullish() && k3.close > k1.close + reach) return 1.0;
        if (k1.bullish() && k2.body_bottom > k1.close && k3.bearish() && k3.close < k1.close - reach) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MorningEveningStar)
