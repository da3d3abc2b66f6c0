// Gartley: the harmonic XABCD pattern whose D retraces 74 to 84 % of XA after a 55 to 70 % B.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class Gartley final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    // |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA|.
    static constexpr XabcdWindows WINDOWS{{0.55, 0.7}, {0.382, 0.886}, {1.13, 1.618}, {0.74, 0.84}};

    static std::expected<Gartley, IndicatorError> create() { return Gartley{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return xabcd_signal(p, WINDOWS); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Gartley)
