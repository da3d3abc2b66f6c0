// Skewness: the population skewness of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Keeps rolling sums of the first powers of the price deviations, and from a full window derives
// the third central moment, which it divides by the variance to the power 1.5. Non-finite prices
// never enter the sums.
class Skewness final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ShiftedPowerSums<4> moments;

    static std::expected<Skewness, IndicatorError> create(uint64_t n) {
        // Two values always lie symmetrically about their mean, so a window needs three before
        // skewness can differ from 0.
        if (n < 3) return std::unexpected(IndicatorError::invalid_period("skewness needs period >= 3"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        Skewness kind;
        kind.moments = ShiftedPowerSums<4>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        moments.push(input.price);
        if (!moments.full()) return std::nullopt;
        const double var = moments.population_variance();
        // Equal prices would make the final division 0 / 0, so they answer 0.
        if (var == 0.0) return 0.0;
        // The central moment from the raw moments of the deviations, in exactly this association.
        const double n = static_cast<double>(moments.period());
        const double m1 = moments.s1() / n;
        const double m2 = moments.s2() / n;
        // This is s3/n - 3*m1*m2 + 2*m1^3, in which a shift common to all deviations cancels.
        // Deviations 0, 0, 3 give m1 = 1, m2 = 3 and m3 = 2 + (9 - 9) = 2; with variance 2 the
        // skewness is about 0.707.
        const double m3 = m1 * (m1 * (m1 + m1)) + (moments.s3() / n + m2 * (m1 * -3.0));
        return only_finite(m3 / (var * std::sqrt(var)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Skewness)
