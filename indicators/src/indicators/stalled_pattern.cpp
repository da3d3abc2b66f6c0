// StalledPattern: two long rising bullish candles, then a small one that opens near the last close.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Reads the last three candles and gives -1.0 when they form the pattern and 0.0 when they don't.
// Each update goes to recent, which holds the candles and is handed pattern as the test to run on
// them.
class StalledPattern final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<StalledPattern, IndicatorError> create() { return StalledPattern{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // The test is negated so that a NaN range also ends here with 0.0, as a zero range does.
        if (!(k1.range > 0.0 && k2.range > 0.0 && k3.range > 0.0)) return 0.0;
        if (!(k1.bullish() && k2.bullish() && k3.bullish() && k2.close > k1.close && k3.close > k2.close)) return 0.0;
        const bool long_first = (k1.close - k1.open) >= 0.5 * k1.range && (k2.close - k2.open) >= 0.5 * k2.range;
        // With a second candle of range 10 closing at 110, the third must open at 109 or higher,
        // and its body may take up at most 0.3 of its own range.
        const bool stalled = (k3.close - k3.open) <= 0.3 * k3.range && k3.open >= k2.close + k2.range * (-0.1);
        return long_first && stalled ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StalledPattern)
