// TdDifferential: two falling (rising) closes while the buying (selling) pressure grows.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Looks for two closes in a row in one direction while the pressure against that move strengthens
// and the pressure behind it weakens. Three candles are needed because the middle one's pressures
// are measured from the close of the first.
class TdDifferential final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<TdDifferential, IndicatorError> create() { return TdDifferential{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // Pressures against the close of the candle before each.
        const double bp2 = k2.close - min_ignoring_nan(k2.low, k1.close);
        // Taking the larger of the high and the previous close counts a gap down as selling
        // pressure.
        const double sp2 = max_ignoring_nan(k2.high, k1.close) - k2.close;
        const double bp3 = k3.close - min_ignoring_nan(k3.low, k2.close);
        const double sp3 = max_ignoring_nan(k3.high, k2.close) - k3.close;
        // Closes of 10, 9 and 8.5 with lows of 8 and 6 and highs of 10.5 and 9 on the last two
        // candles raise buying pressure from 1 to 2.5 and cut selling pressure from 1.5 to 0.5,
        // giving 1.0.
        if (k2.close < k1.close && k3.close < k2.close && bp3 > bp2 && sp3 < sp2) return 1.0;
        if (k2.close > k1.close && k3.close > k2.close && sp3 > sp2 && bp3 < bp2) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdDifferential)
