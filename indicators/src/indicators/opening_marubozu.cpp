// OpeningMarubozu: a body of at least 70% of the range without a shadow at its open.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

class OpeningMarubozu final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<OpeningMarubozu, IndicatorError> create() { return OpeningMarubozu{}; }

    static double pattern(const CandleAnatomy& k) {
        // Written as a negated >= so that a NaN is rejected as well.
        if (!(k.body_size >= 0.7 * k.range)) return 0.0;
        // Low 100, high 110, open 100.4 and close 108 match: the body 7.6 reaches 7, and the
        // shadow 0.4 is within 0.5.
        if (k.bullish() && k.open - k.low <= 0.05 * k.range) return 1.0;
        if (k.bearish() && k.high - k.open <= 0.05 * k.range) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return single_candle_step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OpeningMarubozu)
