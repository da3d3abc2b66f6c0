// OnNeck: a bullish candle below a long bearish one that closes at its low.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Recent candles are kept in pairs and handed to a stateless pattern test, which answers -1.0 for
// a match and 0.0 otherwise.
class OnNeck final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<OnNeck, IndicatorError> create() { return OnNeck{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        if (!candle_shapes::gap_below_long_black(k1, k2)) return 0.0;
        // The tolerance is 5% of the first candle's range, on either side of its low: with low 100
        // and range 10, a second close from 99.5 to 100.5 matches.
        return std::fabs(k2.close - k1.low) <= 0.05 * k1.range ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OnNeck)
