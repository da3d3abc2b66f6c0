// Triangle: converging highs and lows: ascending, descending or symmetric.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

// Turns four swing pivots into one of three chart shapes. Each update goes to the pattern member,
// which holds the only state and is given signal to call; signal splits the pivots into two highs
// and two lows, compares each pair by ratio, and lets the first matching shape set the sign.
class Triangle final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<4> pattern;

    static std::expected<Triangle, IndicatorError> create() { return Triangle{}; }

    static double signal(PatternPivots<4> p) {
        const FourPivotSides s = four_pivot_sides(p);
        const bool flat_top = near_level(s.high1, s.high2);
        const bool flat_bottom = near_level(s.low1, s.low2);
        const bool rising_lows = s.low2 > 1.03 * s.low1;
        const bool falling_highs = s.high2 < 0.97 * s.high1;
        if (flat_top && rising_lows) return 1.0;                                    // ascending
        if (falling_highs && flat_bottom) return -1.0;                              // descending
        // Neither side is level here, so the shape favours no direction and the last pivot, p[3],
        // decides the sign. Lows of 100 and 104 with highs of 120 and 115 pass both slope tests:
        // 104 > 103 and 115 < 116.4.
        if (!flat_top && falling_highs && rising_lows) return top_or_bottom(p[3]);  // symmetric
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<5>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Triangle)
