// PiercingDarkCloud: a gap beyond the previous extreme that closes past the middle of its body.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Judges the newest candle against the one before it and answers 1, -1 or 0. The candle history
// lives in recent, which is handed the stateless pattern function on each update.
class PiercingDarkCloud final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<PiercingDarkCloud, IndicatorError> create() { return PiercingDarkCloud{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // With k1 opening at 110, closing at 100 and reaching a low of 98, a k2 that opens at 97
        // and closes at 107 passes the midpoint of 105 and gives 1. A close exactly on the
        // midpoint or on k1's open gives 0.
        if (k2.open < k1.low && k2.bullish() && k1.bearish() && k2.close < k1.open && k2.close > k1.body_midpoint())
            return 1.0;
        if (k2.open > k1.high && k2.bearish() && k1.bullish() && k2.close > k1.open && k2.close < k1.body_midpoint())
            return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PiercingDarkCloud)
