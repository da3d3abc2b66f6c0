// AtrBands: the close itself with bands a multiple of the average true range away.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/band_lines.hpp"

namespace tarvex::indicators {

// Turns each candle into three lines, its close and one band on either side, and publishes them as
// named outputs. The bands widen and narrow with the average true range held in the core.
class AtrBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    AtrCore atr;
    double multiplier = 0.0;

    static std::expected<AtrBands, IndicatorError> create(uint64_t n, double multiplier) {
        return with_atr_and_multiplier<AtrBands>(n, multiplier);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing comes first so that an input giving no range doesn't leave the previous bands
        // on show.
        latest.clear();
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        // The candle is read unchecked, which relies on a range existing only when the input has
        // one. Close 100, range 2 and multiplier 1.5 put the bands at 103 and 97.
        return publish_band(latest, input.candle->close, *range * multiplier);
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AtrBands)
