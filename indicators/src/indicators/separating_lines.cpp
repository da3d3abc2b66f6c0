// SeparatingLines: a long candle that opens where the previous one of the other colour opened.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Keeps the last two candles and scores them with a stateless pattern function: 1 for a bullish
// match, -1 for a bearish one, 0 for none.
class SeparatingLines final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<SeparatingLines, IndicatorError> create() { return SeparatingLines{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // The limits below are fractions of these ranges, so a candle without range would reduce
        // them to 0.
        if (!(k2.range > 0.0 && k1.range > 0.0)) return 0.0;
        // With a range of 10 in k1 the opens may lie up to 0.5 apart; with a range of 8 in k2 its
        // body must be at least 4.
        if (!(std::fabs(k2.open - k1.open) <= 0.05 * k1.range && k2.body_size >= 0.5 * k2.range)) return 0.0;
        // The long candle must also start at its own extreme: a bullish one with range 8 opens at
        // most 0.4 above its low.
        if (k2.open - k2.low <= 0.05 * k2.range && k2.bullish() && k1.bearish()) return 1.0;
        if (k2.high - k2.open <= 0.05 * k2.range && k2.bearish() && k1.bullish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SeparatingLines)
