// StepTrailingStop: a stop on a fixed price grid, at least one step away from the price that set it.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/price_trail.hpp"

namespace tarvex::indicators {

// Turns each finite price into two candidate stops, one on the grid below it and one above, and
// lets the trail choose and carry the stop from price to price. A non-finite price leaves the
// trail as it was.
class StepTrailingStop final : public Indicator {
public:
    using Params = ParamList<Real>;  // step
    PriceTrail trail;
    double step = 0.0;

    static std::expected<StepTrailingStop, IndicatorError> create(double step) {
        if (auto ok = check_multiplier(step); !ok) return std::unexpected(ok.error());
        StepTrailingStop kind;
        kind.step = step;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double s = step;
        // The step is taken off before rounding down, which keeps the distance from one step to
        // just under two. With step 0.5, 10.7 gives 10.0 below and 11.5 above, while 10.0 gives
        // 9.5 and 10.5.
        const auto grid_below = [s](double x) { return s * std::floor((x - s) / s); };
        const auto grid_above = [s](double x) { return s * std::ceil((x + s) / s); };
        return only_finite(trail.step(p, grid_below, grid_above));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StepTrailingStop)
