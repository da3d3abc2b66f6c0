// AutoFib: the retracement levels of the largest of the recent swings.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class AutoFib final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 7> NAMES{"level_0",   "level_236", "level_382", "level_500",
                                                           "level_618", "level_786", "level_1000"};
    SwingLevels<7> swing{6, 2, NAMES};

    static std::expected<AutoFib, IndicatorError> create() { return AutoFib{}; }

    // Scanning from the oldest pair, a later pair wins unless the best is strictly larger, so
    // ties go to the later swing; a NaN difference ranks above every number.
    static std::array<double, 7> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        size_t best = 0;
        double best_move = std::fabs(p[1].price - p[0].price);
        for (size_t j = 1; j + 1 < p.size(); ++j) {
            const double move = std::fabs(p[j + 1].price - p[j].price);
            if (!ranks_above(best_move, move)) {
                best = j;
                best_move = move;
            }
        }
        return retracement_levels(p[best].price, p[best + 1].price);
    }

    static bool ranks_above(double a, double b) {
        if (std::isnan(a)) return !std::isnan(b);
        return a > b;
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AutoFib)
