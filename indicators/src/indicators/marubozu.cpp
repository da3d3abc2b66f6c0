// Marubozu: a candle that is all body, with shadows of at most 5% of its range.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class Marubozu final : public Indicator {
public:
    using Params = ParamList<>;
    double ratio = 0.05;  // the largest shadow, as a share of the range

    static std::expected<Marubozu, IndicatorError> create() { return Marubozu{}; }

    double pattern(const CandleAnatomy& k) const {
        if (k.body == 0.0) return 0.0;
        if (!(k.upper_shadow <= ratio * k.range && k.lower_shadow <= ratio * k.range)) return 0.0;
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

TARVEX_KIND(Marubozu)
