// Breakaway: a gap that runs on for three candles and is closed again by the fifth.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Keeps the five newest candles and tests them as one shape, k1 the oldest: a gap between the
// first two bodies, two more candles that push highs and lows further the same way, then a fifth
// that closes back inside the gap. The answer is 1 after a fall, -1 after a rise and 0 otherwise.
class Breakaway final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<5> recent;

    static std::expected<Breakaway, IndicatorError> create() { return Breakaway{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4, const CandleAnatomy& k5) {
        // With k1 closing at 100 and k2 opening at 98, k5 must close strictly between them, say at
        // 99. The colour of k3 is not tested.
        if (k1.bearish() && k2.bearish() && k2.open < k1.close && k3.high < k2.high && k3.low < k2.low &&
            k4.high < k3.high && k4.low < k3.low && k4.bearish() && k5.bullish() && k2.open < k5.close &&
            k5.close < k1.close)
            return 1.0;
        // The mirror case: k1 closes at 100, k2 opens at 102 and k5 closes at 101.
        if (k1.bullish() && k2.bullish() && k2.open > k1.close && k3.high > k2.high && k3.low > k2.low &&
            k4.high > k3.high && k4.low > k3.low && k4.bullish() && k5.bearish() && k1.close < k5.close &&
            k5.close < k2.open)
            return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Breakaway)
