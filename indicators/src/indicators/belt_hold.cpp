// BeltHold: a long body that opens at its extreme: at the low for a rise, at the high for a fall.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class BeltHold final : public Indicator {
public:
    using Params = ParamList<>;
    double ratio = 0.05;  // the largest distance of the open from its extreme, as a share of the range

    static std::expected<BeltHold, IndicatorError> create() { return BeltHold{}; }

    double pattern(const CandleAnatomy& k) const {
        if (!(k.body_size >= 0.5 * k.range)) return 0.0;
        if (k.bullish() && k.open - k.low <= ratio * k.range) return 1.0;
        if (k.bearish() && k.high - k.open <= ratio * k.range) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return single_candle_step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BeltHold)
