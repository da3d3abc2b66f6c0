// FibExtension: extensions of the latest swing beyond its end, measured from its start.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

// Projects the move between two pivots past its end. The swing member tracks pivots and calls
// levels_of for the five prices, which depend on pivot prices alone and not on the current candle.
class FibExtension final : public Indicator {
public:
    using Params = ParamList<>;
    // Same order as the values levels_of returns; change both together.
    static constexpr std::array<std::string_view, 5> NAMES{"level_1272", "level_1414", "level_1618", "level_2000",
                                                           "level_2618"};
    SwingLevels<5> swing{2, 2, NAMES};

    static std::expected<FibExtension, IndicatorError> create() { return FibExtension{}; }

    static std::array<double, 5> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        // The move is signed, so one formula serves both directions: a swing from 100 to 110 puts
        // the first level at 112.72, one from 110 to 100 at 97.28.
        const double start = p[0].price, move = p[1].price - p[0].price;
        return {start + 1.272 * move, start + 1.414 * move, start + 1.618 * move, start + 2.0 * move,
                start + 2.618 * move};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibExtension)
