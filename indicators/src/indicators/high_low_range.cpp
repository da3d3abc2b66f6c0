// HighLowRange: the candle's range as a fraction of its close.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Answers each candle on its own by dividing high minus low by the close, so a candle from 95 to
// 105 closing at 100 reads 0.1.
class HighLowRange final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<HighLowRange, IndicatorError> create() { return HighLowRange{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // A zero close of either sign would divide by zero, so it is answered with 0 instead of
        // with nothing.
        if (c.close == 0.0) return 0.0;
        return only_finite((c.high - c.low) / c.close);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HighLowRange)
