// AvgPrice: the mean of the candle's four prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class AvgPrice final : public Indicator {
public:
    using Params = ParamList<>;  // none; any given are ignored
    bool seen_candle = false;

    static std::expected<AvgPrice, IndicatorError> create() { return AvgPrice{}; }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        seen_candle = true;
        const model::Candle& c = *input.candle;
        return only_finite((((c.high + c.open) + c.low) + c.close) * 0.25);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AvgPrice)
