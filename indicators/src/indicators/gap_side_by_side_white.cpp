// GapSideBySideWhite: two like bullish candles side by side, gapped away from the first.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Scores the last three candles as 1, -1 or 0. RecentCandles holds them and calls pattern, which
// first checks that the second and third candles resemble each other and then looks for a gap from
// the first.
class GapSideBySideWhite final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<GapSideBySideWhite, IndicatorError> create() { return GapSideBySideWhite{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        if (!(k2.range > 0.0 && k2.bullish() && k3.bullish())) return 0.0;
        // If the second candle opens at 10, closes at 12 and has a range of 2, the third must open
        // within 0.2 of 10 and have a body from 1 to 4.
        if (!(std::fabs(k3.open - k2.open) <= 0.1 * k2.range)) return 0.0;
        const double body2 = k2.close - k2.open;
        const double body3 = k3.close - k3.open;
        if (!(body2 <= body3 + body3 && body3 <= body2 + body2)) return 0.0;
        // Only bodies are compared, so shadows may overlap; bodies that merely touch are no gap.
        if (k2.body_bottom > k1.body_top) return 1.0;
        if (k2.body_top < k1.body_bottom) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GapSideBySideWhite)
