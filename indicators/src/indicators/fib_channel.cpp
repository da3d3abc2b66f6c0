// FibChannel: a channel along the line through two like pivots, offset by the pivot between them.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibChannel final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 4> NAMES{"base", "level_618", "level_1000", "level_1618"};
    SwingLevels<4> swing{3, 3, NAMES};

    static std::expected<FibChannel, IndicatorError> create() { return FibChannel{}; }

    // A and C are of one direction, B of the other.
    static std::array<double, 4> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        const SwingPivot& a = p[0];
        const SwingPivot& b = p[1];
        const SwingPivot& c = p[2];
        const double slope = (c.price - a.price) / bars_between(a.bar, c.bar);
        const double width = b.price - (a.price + slope * bars_between(a.bar, b.bar));
        const double base = a.price + slope * bars_between(a.bar, tracker.now());
        return {base, base + 0.618 * width, base + width, base + 1.618 * width};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibChannel)
