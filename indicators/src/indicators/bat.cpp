// Bat: the harmonic XABCD pattern whose D retraces 84 to 93 % of XA after a shallow B.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Bat final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    // |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA|.
    static constexpr XabcdWindows WINDOWS{{0.382, 0.5}, {0.382, 0.886}, {1.618, 2.618}, {0.84, 0.93}};

    static std::expected<Bat, IndicatorError> create() { return Bat{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return xabcd_signal(p, WINDOWS); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Bat)
