// ThreeLineStrike: three soldiers (or crows) struck back past their start by a fourth candle.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Passes each input to recent, which applies pattern to four candles, k1 to k4. The sign follows
// the run of the first three candles, not the fourth that strikes against it, so a bearish k4
// after soldiers gives 1.
class ThreeLineStrike final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<4> recent;

    static std::expected<ThreeLineStrike, IndicatorError> create() { return ThreeLineStrike{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4) {
        // The body of k4 must span from above k3's close to below k1's open. With k1 opening at
        // 100 and k3 closing at 106, a k4 from 107 down to 99 gives 1, while one closing at
        // exactly 100 gives 0.
        if (candle_shapes::white_soldiers(k1, k2, k3) && k4.bearish() && k4.open > k3.close && k4.close < k1.open)
            return 1.0;
        if (candle_shapes::black_crows(k1, k2, k3) && k4.bullish() && k4.open < k3.close && k4.close > k1.open)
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

TARVEX_KIND(ThreeLineStrike)
