// HeadAndShoulders: a head beyond two level shoulders, with a level neckline.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class HeadAndShoulders final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    static std::expected<HeadAndShoulders, IndicatorError> create() { return HeadAndShoulders{}; }

    // Shoulders P0 and P4, neckline P1 and P3, head P2; the head comparisons are strict.
    static double signal(PatternPivots<5> p) {
        if (!near_level(p[0].price, p[4].price) || !near_level(p[1].price, p[3].price)) return 0.0;
        const double head = p[2].price;
        if (p[4].direction > 0) return head > p[0].price && head > p[4].price ? -1.0 : 0.0;
        return head < p[0].price && head < p[4].price ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HeadAndShoulders)
