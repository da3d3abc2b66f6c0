// Wedge: highs and lows moving the same way, one side faster than the other.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Wedge final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<4> pattern;

    static std::expected<Wedge, IndicatorError> create() { return Wedge{}; }

    static double signal(PatternPivots<4> p) {
        const FourPivotSides s = four_pivot_sides(p);
        const double d_high = s.high2 - s.high1;
        const double d_low = s.low2 - s.low1;
        if (d_low > d_high && d_low > 0.0 && d_high > 0.0) return -1.0;  // rising, lows faster
        if (d_high < 0.0 && d_low < 0.0 && d_low > d_high) return 1.0;   // falling, highs faster
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<5>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Wedge)
