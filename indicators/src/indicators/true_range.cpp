// TrueRange: the largest of the candle's range and its distances from the previous close.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Measures each candle against the close kept from the candle before it, the only state here.
// Inputs without a candle leave that close untouched, so the next candle is compared across the
// gap.
class TrueRange final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<double> prev_close;

    static std::expected<TrueRange, IndicatorError> create() { return TrueRange{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double tr = true_range(prev_close, c.high, c.low);
        // Stored only after the range is taken, otherwise the candle would be measured against its
        // own close. With a previous close of 95, a high of 102 and a low of 99, the result is 7,
        // not 3.
        prev_close = c.close;
        return only_finite(tr);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TrueRange)
