// AbandonedBaby: a doji by price, gapped away from the candles on both sides.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class AbandonedBaby final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;
    double tolerance = EQUALITY_TOLERANCE;

    static std::expected<AbandonedBaby, IndicatorError> create() { return AbandonedBaby{}; }

    // Returns 1 for the bullish form, -1 for its mirror image and 0 otherwise. The gaps compare
    // whole ranges and are strict, so candles that merely touch do not count.
    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) const {
        if (!relatively_equal(k2.open, k2.close, tolerance)) return 0.0;
        // For example, a bearish k1 with low 10, a doji k2 with high 9.5 and a bullish k3 with low
        // 9.8 give 1; were k3's low 9.5, the result would be 0.
        if (k1.bearish() && k2.high < k1.low && k3.bullish() && k3.low > k2.high) return 1.0;
        if (k1.bullish() && k2.low > k1.high && k3.high < k2.low && k3.bearish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AbandonedBaby)
