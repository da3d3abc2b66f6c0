// Shark: the harmonic XABCD pattern whose B overshoots A and whose C extends BC beyond B.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Shark final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    // |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA|.
    static constexpr XabcdWindows WINDOWS{{1.13, 1.618}, {1.618, 2.24}, {0.382, 0.886}, {0.886, 1.13}};

    static std::expected<Shark, IndicatorError> create() { return Shark{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return xabcd_signal(p, WINDOWS); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Shark)
