// Counterattack: two long bodies of opposite colours that close at nearly one price.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class Counterattack final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;
    double ratio = 0.05;  // the largest gap between the closes, as a share of the mean range

    static std::expected<Counterattack, IndicatorError> create() { return Counterattack{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) const {
        if (!(k2.body_size >= 0.5 * k2.range && k1.body_size >= 0.5 * k1.range)) return 0.0;
        if (!(std::fabs(k2.close - k1.close) <= (k2.range + k1.range) * (ratio * 0.5))) return 0.0;
        if (k2.bullish() && k1.bearish()) return 1.0;
        if (k2.bearish() && k1.bullish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Counterattack)
