// LadderBottom: three falling bearish candles, a fourth with an upper shadow, a bullish breakout.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Recognises a five-candle bullish reversal and returns 1.0 for it, otherwise 0.0; there is no
// bearish score. update passes each input to recent.step together with pattern, which tests the
// fall, the fourth candle and the breakout separately and needs all three.
class LadderBottom final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<5> recent;

    static std::expected<LadderBottom, IndicatorError> create() { return LadderBottom{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4, const CandleAnatomy& k5) {
        // Opens and closes must both fall strictly, so an equal open or close breaks the ladder.
        const bool ladder = k1.bearish() && k2.bearish() && k3.bearish() && k2.open < k1.open && k3.open < k2.open &&
                            k2.close < k1.close && k3.close < k2.close;
        const bool fourth = k4.bearish() && k4.high > k4.open;
        // With k4 opening at 10 and reaching 11, a k5 that opens at 10.5 and closes at 11.5
        // passes; a close at 11 does not.
        const bool fifth = k5.bullish() && k5.open > k4.open && k5.close > k4.high;
        return ladder && fourth && fifth ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LadderBottom)
