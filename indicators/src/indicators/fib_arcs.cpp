// FibArcs: arcs around the newest pivot at the retracement levels of the latest swing.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibArcs final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 3> NAMES{"arc_382", "arc_500", "arc_618"};
    SwingLevels<3> swing{2, 2, NAMES};

    static std::expected<FibArcs, IndicatorError> create() { return FibArcs{}; }

    // The arcs start at the retracements on B's candle and close in on B's price, reaching it
    // once as many candles have passed as the swing lasted.
    static std::array<double, 3> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        const SwingPivot& a = p[0];
        const SwingPivot& b = p[1];
        const double u = bars_between(b.bar, tracker.now()) / bars_between(a.bar, b.bar);
        const double h = std::sqrt(std::fmax(1.0 - u * u, 0.0));
        const double back = a.price - b.price;
        return {b.price + (0.382 * back) * h, b.price + (0.5 * back) * h, b.price + (0.618 * back) * h};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibArcs)
