// ConcealingBabySwallow: two bearish marubozu, then a candle engulfed by a fourth bearish one.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// The last four candles are held in a short window, and the pattern test runs on them in order
// from k1 to k4. It answers 1 for a match and 0 otherwise; there is no bearish or negative
// reading.
class ConcealingBabySwallow final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<4> recent;

    static std::expected<ConcealingBabySwallow, IndicatorError> create() { return ConcealingBabySwallow{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4) {
        const auto black_marubozu = [](const CandleAnatomy& k) {
            // The range must be positive, and each shadow may take at most 5% of it: with a range
            // of 10, at most 0.5 above the open and 0.5 below the close.
            return k.range > 0.0 && k.open > k.close && k.high - k.open <= 0.05 * k.range &&
                   k.close - k.low <= 0.05 * k.range;
        };
        if (!(black_marubozu(k1) && black_marubozu(k2))) return 0.0;
        // The third candle opens below the second's close, yet its high reaches back above that
        // close.
        if (!(k3.open > k3.close && k3.open < k2.close && k3.high > k2.close)) return 0.0;
        // The fourth body must cover the third candle's whole range, shadows included, not just
        // its body.
        return k4.open > k4.close && k4.open > k3.high && k4.close < k3.low ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ConcealingBabySwallow)
