// CentralPivotRange: the typical pivot between a top and a bottom central value.
#include "kind.hpp"
#include "tarvex/indicators/floor_pivots.hpp"

namespace tarvex::indicators {

class CentralPivotRange final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 3> NAMES{"pivot", "tc", "bc"};
    NamedOutputs<3> levels{NAMES};

    static std::expected<CentralPivotRange, IndicatorError> create() { return CentralPivotRange{}; }

    // The bottom central value is the candle's midpoint; the top one mirrors it around the pivot.
    static std::array<double, 3> levels_of(const model::Candle& c) {
        const double p = typical_pivot(c);
        const double b = midpoint(c.low, c.high);
        const double t = (p + p) - b;
        return {p, std::fmax(t, b), std::fmin(t, b)};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return publish_candle_levels(levels, input, &levels_of);
    }
    IndicatorOutputs outputs() const override { return levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CentralPivotRange)
