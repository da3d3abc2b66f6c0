// TdRangeProjection: DeMark's expected high and low of the next candle, from the sum X of this one.
#include "kind.hpp"
#include "tarvex/indicators/demark_sum.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Projects two levels from a single candle, with no history, so the first candle already has an
// answer. The latest pair is kept just for outputs() and is cleared when an input brings no
// candle.
class TdRangeProjection final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 2> NAMES{"high", "low"};
    NamedOutputs<2> latest{NAMES};

    static std::expected<TdRangeProjection, IndicatorError> create() { return TdRangeProjection{}; }

    static std::array<double, 2> levels_of(const model::Candle& c) {
        const double half = demark_sum(c) * 0.5;
        // Subtracting the low gives the projected high, and the high the projected low, in the
        // order of NAMES. A sum of 46 with a high of 12 and a low of 10 gives 13 and 11; the
        // projected range is as wide as the candle's own.
        return {half - c.low, half - c.high};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            latest.clear();
            return std::nullopt;
        }
        return publish_if_finite(latest, levels_of(*input.candle));
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdRangeProjection)
