// FibRetracement: the retracement levels of the latest swing, from its end back to its start.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibRetracement final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 7> NAMES{"level_0",   "level_236", "level_382", "level_500",
                                                           "level_618", "level_786", "level_1000"};
    SwingLevels<7> swing{2, 2, NAMES};

    static std::expected<FibRetracement, IndicatorError> create() { return FibRetracement{}; }

    // S starts the latest swing, E (the newest pivot) ends it.
    static std::array<double, 7> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        return retracement_levels(p[0].price, p[1].price);
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibRetracement)
