// IntradayIntensity: the candle's volume weighted by where the close lies within its range.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Each answer comes from the current candle alone: the class keeps no state between updates, and
// an input without a candle gives no value.
class IntradayIntensity final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<IntradayIntensity, IndicatorError> create() { return IntradayIntensity{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double range = c.high - c.low;
        // Written as a negated test so that a NaN range also answers 0, as does a flat candle,
        // which would divide by zero below.
        if (!(range > 0.0)) return 0.0;
        // With high 12, low 8, close 11 and volume 100 this is 100 x (22 - 12 - 8) / 4 = 50.
        return only_finite((c.volume * ((c.close + c.close - c.high) - c.low)) / range);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(IntradayIntensity)
