// WeightedClose: the close counted twice with the low and the high.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class WeightedClose final : public Indicator {
public:
    using Params = ParamList<>;  // none; any given are ignored
    bool seen_candle = false;

    static std::expected<WeightedClose, IndicatorError> create() { return WeightedClose{}; }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        seen_candle = true;
        const model::Candle& c = *input.candle;
        return only_finite(((c.close + c.close) + (c.low + c.high)) * 0.25);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WeightedClose)
