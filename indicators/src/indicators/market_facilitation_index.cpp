// MarketFacilitationIndex: the candle's range per unit of volume.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Works from the current candle alone, so no earlier candle affects the value: a high of 105, a
// low of 101 and a volume of 200 give 4 / 200 = 0.02.
class MarketFacilitationIndex final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<MarketFacilitationIndex, IndicatorError> create() { return MarketFacilitationIndex{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        // Zero volume would mean a division by zero; such a candle gives no value instead of a
        // zero.
        if (!input.candle || input.candle->volume == 0.0) return std::nullopt;
        return only_finite((input.candle->high - input.candle->low) / input.candle->volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MarketFacilitationIndex)
