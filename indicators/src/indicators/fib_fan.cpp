// FibFan: lines from a pivot through the retracement levels of the next, carried to the current candle.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibFan final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 3> NAMES{"fan_382", "fan_500", "fan_618"};
    SwingLevels<3> swing{2, 2, NAMES};

    static std::expected<FibFan, IndicatorError> create() { return FibFan{}; }

    // Each line starts at A and passes, at B's candle, through the retracement of its name.
    static std::array<double, 3> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        const SwingPivot& a = p[0];
        const SwingPivot& b = p[1];
        const double move = b.price - a.price;
        const double f = bars_between(a.bar, tracker.now()) / bars_between(a.bar, b.bar);
        return {a.price + (0.618 * move) * f, a.price + (0.5 * move) * f, a.price + (0.382 * move) * f};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibFan)
