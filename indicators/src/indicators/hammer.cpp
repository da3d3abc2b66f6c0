// Hammer: a body over a lower shadow of at least twice its size; bullish. No trend context.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class Hammer final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<Hammer, IndicatorError> create() { return Hammer{}; }

    static double pattern(const CandleAnatomy& k) {
        return candle_shapes::hammer(k) ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return single_candle_step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Hammer)
