// ThreeDrives: three drives of similar length, each extending the correction before it.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

class ThreeDrives final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<7> pattern;

    static std::expected<ThreeDrives, IndicatorError> create() { return ThreeDrives{}; }

    // Legs L0 to L5 between the seven pivots: L0, L2, L4 are the corrections, L1, L3, L5 the drives.
    static bool matches(PatternPivots<7> p) {
        double leg[6];
        for (size_t k = 0; k < 6; ++k) leg[k] = std::fabs(p[k + 1].price - p[k].price);
        return in_window(leg[1] / leg[0], 1.13, 1.75) && in_window(leg[3] / leg[2], 1.13, 1.75) &&
               in_window(leg[5] / leg[4], 1.13, 1.75) && agree_within(leg[1], leg[3], 0.2) &&
               agree_within(leg[3], leg[5], 0.2) && agree_within(leg[0], leg[2], 0.3) &&
               agree_within(leg[2], leg[4], 0.3);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<7> p) { return completion_signal(matches(p), p[6]); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<8>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ThreeDrives)
