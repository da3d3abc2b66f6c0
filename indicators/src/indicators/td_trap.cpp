// TdTrap: an inside candle, then a close beyond it.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Each update passes the input to recent together with pattern, which judges three candles, k1 to
// k3, and answers 1, -1 or 0.
class TdTrap final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<TdTrap, IndicatorError> create() { return TdTrap{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        if (!candle_shapes::inside(k1, k2)) return 0.0;
        // Both comparisons are strict and measure against k2, not k1. With k2 spanning 98 to 102,
        // a k3 close of 103 gives 1, 97 gives -1, and exactly 102 gives 0.
        if (k3.close > k2.high) return 1.0;
        if (k3.close < k2.low) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdTrap)
