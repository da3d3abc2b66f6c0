// DownsideGapThreeMethods: a bullish candle that closes the gap between two falling bearish ones.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Passes the last three candles, oldest first, to one all-or-nothing test that gives -1 or 0.
class DownsideGapThreeMethods final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<DownsideGapThreeMethods, IndicatorError> create() { return DownsideGapThreeMethods{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // The third candle must open inside the second body and close inside the first. Bodies of
        // 110 to 105, 103 to 100 and then 102 to 107 give -1. Each comparison of prices is strict,
        // so a third close of exactly 105 leaves the result at 0.
        const bool pattern = k1.bearish() && k2.bearish() && k2.open < k1.close && k3.bullish() && k2.close < k3.open &&
                             k3.open < k2.open && k1.close < k3.close && k3.close < k1.open;
        return pattern ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DownsideGapThreeMethods)
