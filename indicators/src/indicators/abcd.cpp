// Abcd: two equal legs AB and CD joined by a 38.2 to 88.6 % correction BC.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Abcd final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<4> pattern;

    static std::expected<Abcd, IndicatorError> create() { return Abcd{}; }

    // The legs are unsigned; the outer two must agree within 10 % of the longer one.
    static bool matches(PatternPivots<4> p) {
        const double ab = std::fabs(p[1].price - p[0].price);
        const double bc = std::fabs(p[2].price - p[1].price);
        const double cd = std::fabs(p[3].price - p[2].price);
        return in_window(bc / ab, 0.382, 0.886) && in_window(cd / bc, 1.13, 2.618) && agree_within(ab, cd, 0.1);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<4> p) { return completion_signal(matches(p), p[3]); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<5>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Abcd)
