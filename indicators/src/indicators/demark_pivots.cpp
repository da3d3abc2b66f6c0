// DemarkPivots: DeMark's pivot of the next candle with one resistance and one support, from
// the sum X of this one.
#include "kind.hpp"
#include "tarvex/indicators/demark_sum.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Turns each candle into three levels with no memory of earlier candles and publishes them
// together under fixed names, the latest set staying readable through outputs.
class DemarkPivots final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 3> NAMES{"pp", "r1", "s1"};
    NamedOutputs<3> latest{NAMES};

    static std::expected<DemarkPivots, IndicatorError> create() { return DemarkPivots{}; }

    static std::array<double, 3> levels_of(const model::Candle& c) {
        const double x = demark_sum(c);
        // The order must match NAMES. For X 410, high 110 and low 90, the levels are 102.5, 115
        // and 95.
        return {x * 0.25, x * 0.5 - c.low, x * 0.5 - c.high};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            // An input without a candle wipes the named levels, so the outputs don't show an older
            // candle's levels beside an empty result.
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

TARVEX_KIND(DemarkPivots)
