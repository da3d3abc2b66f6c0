// RectangleRange: level highs and level lows: price moving sideways in a box.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

// Hands each input to a four-pivot SwingPattern along with signal, the rule that judges the
// pivots. The object's state sits in pattern; signal is static and depends on its argument alone.
class RectangleRange final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<4> pattern;

    static std::expected<RectangleRange, IndicatorError> create() { return RectangleRange{}; }

    static double signal(PatternPivots<4> p) {
        const FourPivotSides s = four_pivot_sides(p);
        // Both pairs must be level: two matching highs over unequal lows still read 0.0. When both
        // match, the last pivot, p[3], alone decides the answer.
        return near_level(s.high1, s.high2) && near_level(s.low1, s.low2) ? top_or_bottom(p[3]) : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<5>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RectangleRange)
