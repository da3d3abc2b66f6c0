// Butterfly: the harmonic XABCD pattern whose D extends beyond X, 127 to 161.8 % of XA.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Butterfly final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    // |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA|.
    static constexpr XabcdWindows WINDOWS{{0.74, 0.84}, {0.382, 0.886}, {1.618, 2.618}, {1.27, 1.618}};

    static std::expected<Butterfly, IndicatorError> create() { return Butterfly{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return xabcd_signal(p, WINDOWS); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Butterfly)
