// ClosingMarubozu: a body of at least 70% of the range without a shadow at its close.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"

namespace tarvex::indicators {

// One candle is classified at a time, without memory: 1 for a bullish match, -1 for a bearish one,
// 0 otherwise. Only the shadow beyond the close is limited; the one at the open may take what the
// body leaves.
class ClosingMarubozu final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<ClosingMarubozu, IndicatorError> create() { return ClosingMarubozu{}; }

    static double pattern(const CandleAnatomy& k) {
        // Written as a negation so that a NaN body or range also gives 0.
        if (!(k.body_size >= 0.7 * k.range)) return 0.0;
        // For a low of 100 and a high of 110, the body must be at least 7 and the close at least
        // 109.5.
        if (k.high - k.close <= 0.05 * k.range && k.bullish()) return 1.0;
        if (k.close - k.low <= 0.05 * k.range && k.bearish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return single_candle_step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ClosingMarubozu)
