// CoefficientOfVariation: the population deviation of the last n prices over their mean.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class CoefficientOfVariation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ShiftedPowerSums<> moments;

    static std::expected<CoefficientOfVariation, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        CoefficientOfVariation kind;
        kind.moments = ShiftedPowerSums<>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        moments.push(x);
        if (!moments.full()) return std::nullopt;
        // A zero mean is tested before the spread, so a window of zeros reads 0.
        const double mean = moments.mean();
        if (mean == 0.0) return 0.0;
        return only_finite(std::sqrt(moments.population_variance()) / mean);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CoefficientOfVariation)
