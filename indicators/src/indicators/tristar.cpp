// Tristar: three dojis, the middle one gapped beyond the other two.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Keeps the last three candles in recent and hands them, oldest first, to pattern, which demands
// three dojis before it looks at where their bodies lie. The result is 1, -1 or 0.
class Tristar final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<Tristar, IndicatorError> create() { return Tristar{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        if (!(k1.doji() && k2.doji() && k3.doji())) return 0.0;
        // The third body need only have its bottom above the second's. Bodies of 100 to 100.1, 98
        // to 98.1 and 99 to 99.1 pass: 98.1 < 100 and 99 > 98.
        if (k2.body_top < k1.body_bottom && k3.body_bottom > k2.body_bottom) return 1.0;
        if (k2.body_bottom > k1.body_top && k3.body_top < k2.body_top) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tristar)
