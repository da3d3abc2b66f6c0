// FlagPennant: a pole followed by a pull-back of less than half its length.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class FlagPennant final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<3> pattern;

    static std::expected<FlagPennant, IndicatorError> create() { return FlagPennant{}; }

    // The pole runs from P0 to P1, the pull-back from P1 to P2.
    static double signal(PatternPivots<3> p) {
        const double pole = p[1].price - p[0].price;
        if (pole == 0.0 || std::isnan(pole)) return 0.0;
        if (!(std::fabs(p[2].price - p[1].price) < 0.5 * std::fabs(pole))) return 0.0;
        return p[1].direction > 0 ? 1.0 : -1.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<4>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FlagPennant)
