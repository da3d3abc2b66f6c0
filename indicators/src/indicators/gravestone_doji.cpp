// GravestoneDoji: a doji with its shadow above: at least half the range over the body.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

// Tests each candle by itself, with no memory of earlier ones, and answers -1 for a match and 0
// otherwise. The limits are fractions of the candle's own range, so the price scale does not
// matter.
class GravestoneDoji final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<GravestoneDoji, IndicatorError> create() { return GravestoneDoji{}; }

    static double pattern(const CandleAnatomy& k) {
        if (!(k.body_size <= 0.1 * k.range)) return 0.0;
        // With a range of 10, a body of 1, an upper shadow of 8 and a lower one of 1 give -1; a
        // lower shadow of 2 gives 0.
        return k.upper_shadow >= 0.5 * k.range && k.lower_shadow <= 0.1 * k.range ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return single_candle_step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GravestoneDoji)
