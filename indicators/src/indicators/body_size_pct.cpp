// BodySizePct: the body's share of the candle's range, a fraction from 0 to 1 (not a percentage).
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Divides the candle's body by its range, without keeping any state between updates, so the first
// candle already gives a value and an input without a candle gives none.
class BodySizePct final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<BodySizePct, IndicatorError> create() { return BodySizePct{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const CandleAnatomy k(*input.candle);
        // A candle without range would be 0 / 0, so it reads 0. A body of 3 in a range of 5 reads
        // 0.6.
        return only_finite(k.range == 0.0 ? 0.0 : k.body_size / k.range);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BodySizePct)
