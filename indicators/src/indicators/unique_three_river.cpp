// UniqueThreeRiver: a long bearish candle, a bearish harami with a lower low, a small bullish candle.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class UniqueThreeRiver final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<UniqueThreeRiver, IndicatorError> create() { return UniqueThreeRiver{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // The strict comparison keeps out a flat candle, whose zero body would pass the size test
        // at zero range. With open 110, close 100 and range 12, the body of 10 passes the floor of
        // 6.
        const bool first = k1.open > k1.close && (k1.open - k1.close) >= 0.5 * k1.range;
        // The body may share an edge with the first body, but the low must be strictly lower.
        const bool second = k2.open > k2.close && k2.open <= k1.open && k2.close >= k1.close && k2.low < k1.low;
        const bool third = k3.bullish() && (k3.close - k3.open) <= 0.3 * k3.range && k3.high <= k2.close;
        return first && second && third ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UniqueThreeRiver)
