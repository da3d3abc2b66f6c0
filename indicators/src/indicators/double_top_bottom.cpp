// DoubleTopBottom: two level tops or bottoms around one swing.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

// Feeds each input to a three-pivot swing tracker, which scores its pivots through signal.
class DoubleTopBottom final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<3> pattern;

    static std::expected<DoubleTopBottom, IndicatorError> create() { return DoubleTopBottom{}; }

    // Only the two outer pivots are compared, and the swing between them can have any depth. When
    // their prices are near enough, the newest pivot decides the sign; otherwise the result is 0.
    static double signal(PatternPivots<3> p) { return near_level(p[0].price, p[2].price) ? top_or_bottom(p[2]) : 0.0; }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<4>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DoubleTopBottom)
