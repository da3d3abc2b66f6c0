// Variance: the population variance of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Feeds finite prices into a moving window of n and reports the mean squared distance from their
// mean once the window is full. The sums live in moments, which also supplies the period for
// warmup, so create must size it before the first update.
class Variance final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ShiftedPowerSums<> moments;

    static std::expected<Variance, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Variance kind;
        kind.moments = ShiftedPowerSums<>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        // Leaving before the push keeps a NaN or infinite price out of the sums; the window stays
        // as it was and this step has no value.
        if (!std::isfinite(x)) return std::nullopt;
        moments.push(x);
        if (!moments.full()) return std::nullopt;
        return only_finite(moments.population_variance());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Variance)
