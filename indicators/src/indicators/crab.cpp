// Crab: the harmonic XABCD pattern with the longest CD leg, D at 155 to 165 % of XA.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Crab final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    // |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA|.
    static constexpr XabcdWindows WINDOWS{{0.382, 0.618}, {0.382, 0.886}, {2.24, 3.618}, {1.55, 1.65}};

    static std::expected<Crab, IndicatorError> create() { return Crab{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return xabcd_signal(p, WINDOWS); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Crab)
