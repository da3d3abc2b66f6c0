// AdvanceBlock: three white soldiers whose bodies shrink while the upper shadows grow.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Looks for a bearish signal in three successive candles. The recent window takes each input and
// is handed pattern, which reads the candles from oldest k1 to newest k3 and answers -1 for a
// match or 0 for none.
class AdvanceBlock final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<AdvanceBlock, IndicatorError> create() { return AdvanceBlock{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        if (!candle_shapes::white_soldiers(k1, k2, k3)) return 0.0;
        const double body1 = k1.close - k1.open;
        const double body2 = k2.close - k2.open;
        const double body3 = k3.close - k3.open;
        const bool shrinking = body2 < body1 && body3 < body2;
        // Only the last two upper wicks are compared, and equal ones pass if above zero. Bodies of
        // 5, 4 and 3 with last wicks of 1 and 2 give -1.
        const bool wicks = (k3.high - k3.close) >= (k2.high - k2.close) && (k3.high - k3.close) > 0.0;
        return shrinking && wicks ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdvanceBlock)
