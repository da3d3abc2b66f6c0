// TowerTopBottom: two long bodies of opposite colours around a small one.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Recent takes each input and applies pattern, which first filters three candles by body share and
// only then reads the sign from the colours of the outer two.
class TowerTopBottom final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<TowerTopBottom, IndicatorError> create() { return TowerTopBottom{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // Ratios, unlike the other patterns: the body divided by the range.
        if (!(k1.range > 0.0 && k1.body_size / k1.range >= 0.5)) return 0.0;
        // A middle candle without range counts as small, and testing that first avoids dividing by
        // zero. With a range of 10, a body of 2 passes and one of 4 fails. The negated form also
        // turns a NaN range into 0.
        if (!(k2.range <= 0.0 || k2.body_size / k2.range <= 0.3)) return 0.0;
        if (!(k3.range > 0.0 && k3.body_size / k3.range >= 0.5)) return 0.0;
        if (k1.bearish() && k3.bullish()) return 1.0;
        if (k1.bullish() && k3.bearish()) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TowerTopBottom)
