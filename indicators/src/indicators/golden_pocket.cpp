// GoldenPocket: the zone between the 61.8 % and 65 % retracements of the latest swing.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

// Turns the two pivots of the tracked swing into a price band, with its middle, measured back from
// the swing's end towards its start. The swing helper drives the work: update hands it each input
// together with levels_of, and outputs reads the levels it holds.
class GoldenPocket final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 3> NAMES{"low", "mid", "high"};
    SwingLevels<3> swing{2, 2, NAMES};

    static std::expected<GoldenPocket, IndicatorError> create() { return GoldenPocket{}; }

    static std::array<double, 3> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        // back is signed and points from the end to the start, so one formula serves both
        // directions. A rise from 100 to 200 gives back = -100, e1 = 138.2 and e2 = 135.
        const double end = p[1].price, back = p[0].price - p[1].price;
        const double e1 = end + 0.618 * back;
        const double e2 = end + 0.65 * back;
        // Which edge is lower depends on the swing's direction: after a fall from 200 to 100 they
        // are 161.8 and 165, the other way round.
        const double low = std::fmin(e1, e2);
        const double high = std::fmax(e1, e2);
        return {low, midpoint(low, high), high};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GoldenPocket)
