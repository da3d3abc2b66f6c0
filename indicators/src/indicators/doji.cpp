// Doji: a candle whose body is at most a tenth of its range.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class Doji final : public Indicator {
public:
    using Params = ParamList<>;
    double ratio = DOJI_FRACTION;  // the body's largest share of the range

    static std::expected<Doji, IndicatorError> create() { return Doji{}; }

    double pattern(const CandleAnatomy& k) const {
        return k.body_size <= ratio * k.range ? 1.0 : 0.0;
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

TARVEX_KIND(Doji)
