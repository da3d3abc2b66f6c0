// MatHold: a long bullish candle, three small ones held above its lower part, a new high.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Looks at five consecutive candles and gives 1.0 when they form the pattern, otherwise 0.0; there
// is no bearish counterpart. The tests run in candle order, and the first one that fails settles
// the answer.
class MatHold final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<5> recent;
    double hold = 0.5;  // how much of candle 1's body the pause may give back

    static std::expected<MatHold, IndicatorError> create() { return MatHold{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3, const CandleAnatomy& k4,
                   const CandleAnatomy& k5) const {
        // The signed body makes this a test of colour as well as length: a falling first candle
        // fails it.
        if (!(k1.range > 0.0 && (k1.close - k1.open) >= 0.5 * k1.range)) return 0.0;
        const double small = (k1.close - k1.open) * 0.5;
        if (!(k2.body_size <= small && k3.body_size <= small && k4.body_size <= small)) return 0.0;
        // Only the second candle has to open the pause with its whole body above the first close;
        // the next two are bound by size and by their lows.
        if (!(k2.body_bottom > k1.close)) return 0.0;
        double lowest = INFINITY;
        for (const double low : {k2.low, k3.low, k4.low}) lowest = min_ignoring_nan(lowest, low);
        // If candle 1 runs from 100 to 110, the three lows must stay above 110 - 10 * 0.5 = 105. A
        // low of exactly 105 fails.
        if (!(lowest > k1.close - (k1.close - k1.open) * hold)) return 0.0;
        double highest = -INFINITY;
        for (const double high : {k1.high, k2.high, k3.high, k4.high}) highest = max_ignoring_nan(highest, high);
        return k5.bullish() && k5.close > highest ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MatHold)
