// HikkakeModified: two nested inside candles, then a break out of the inner one.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Tests the last four candles, k1 the oldest, for two inside steps followed by a move of k4 beyond
// k3. The window in recent feeds the stateless test, which answers 1, -1 or 0.
class HikkakeModified final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<4> recent;

    static std::expected<HikkakeModified, IndicatorError> create() { return HikkakeModified{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4) {
        if (!(candle_shapes::inside(k1, k2) && candle_shapes::inside(k2, k3))) return 0.0;
        // With k2 low 10 and range 5, k2 must close at or below 11; k4 then needs both a lower
        // high and a lower low than k3.
        if (k2.close <= k2.low + k2.range * 0.2 && k4.high < k3.high && k4.low < k3.low) return 1.0;
        // Mirror case; k4 cannot meet both, so their order is free.
        if (k2.close >= k2.high - k2.range * 0.2 && k4.high > k3.high && k4.low > k3.low) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HikkakeModified)
