// FibProjection: the swing A to B projected from the newest pivot C.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

// Turns the three newest swing pivots into four projected price levels. Each input passes through
// swing, which is handed levels_of to compute them, and outputs() reads the levels from that same
// member.
class FibProjection final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 4> NAMES{"level_618", "level_1000", "level_1618", "level_2618"};
    SwingLevels<4> swing{3, 3, NAMES};

    static std::expected<FibProjection, IndicatorError> create() { return FibProjection{}; }

    static std::array<double, 4> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        // Pivots of 100, 120 and 110 give a move of 20 and levels 122.36, 130, 142.36 and 162.36.
        // A falling swing has a negative move, so its levels lie below C.
        const double move = p[1].price - p[0].price, c = p[2].price;
        return {c + 0.618 * move, c + move, c + 1.618 * move, c + 2.618 * move};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibProjection)
