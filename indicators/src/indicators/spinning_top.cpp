// SpinningTop: a small body with shadows of at least twice its size on both sides.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class SpinningTop final : public Indicator {
public:
    using Params = ParamList<>;
    double ratio = 0.3;  // the body's largest share of the range

    static std::expected<SpinningTop, IndicatorError> create() { return SpinningTop{}; }

    double pattern(const CandleAnatomy& k) const {
        if (k.body == 0.0 || !(k.body_size <= ratio * k.range)) return 0.0;
        if (!(k.upper_shadow >= k.twice_body_size() && k.lower_shadow >= k.twice_body_size())) return 0.0;
        return k.body > 0.0 ? 1.0 : -1.0;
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

TARVEX_KIND(SpinningTop)
