// RickshawMan: a long-legged doji whose body sits in the middle fifth of the range.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class RickshawMan final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<RickshawMan, IndicatorError> create() { return RickshawMan{}; }

    static double pattern(const CandleAnatomy& k) {
        if (!(k.body_size <= 0.1 * k.range)) return 0.0;
        if (!(k.upper_shadow >= 0.3 * k.range && k.lower_shadow >= 0.3 * k.range)) return 0.0;
        // A ratio, unlike the shares above: where the body's midpoint sits in the range.
        const double p = (k.body_midpoint() - k.low) / k.range;
        return p >= 0.4 && p <= 0.6 ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return single_candle_step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RickshawMan)
