// CupAndHandle: level rims around a cup, and a handle that pulls back without reaching the cup.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class CupAndHandle final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<4> pattern;

    static std::expected<CupAndHandle, IndicatorError> create() { return CupAndHandle{}; }

    // Rims P0 and P2, cup P1, handle P3.
    static double signal(PatternPivots<4> p) {
        const double cup = p[1].price, rim = p[2].price, handle = p[3].price;
        if (!near_level(p[0].price, rim)) return 0.0;
        if (p[3].direction < 0) return cup < handle && handle < rim ? 1.0 : 0.0;
        return rim < handle && handle < cup ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<5>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CupAndHandle)
