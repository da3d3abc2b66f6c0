// M2Measure: the Sharpe ratio of the last n per-step returns rescaled to a benchmark's deviation
// and shifted by the risk-free return.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Feeds each finite input, read as a return rather than a price, into rolling moments, and answers
// once n of them are held. The mean and sample variance of that window give a Sharpe ratio, which
// is then expressed at the benchmark's level of deviation. A refused input leaves the window
// unchanged.
class M2Measure final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Real>;  // period, risk-free return, benchmark deviation
    ShiftedPowerSums<> moments;
    double risk_free = 0.0;
    double benchmark_stddev = 0.0;

    static std::expected<M2Measure, IndicatorError> create(uint64_t n, double risk_free, double benchmark_stddev) {
        // A sample variance divides by n - 1, which would be zero for a single return.
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("m2 measure needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        // -0.0 passes as a deviation of zero.
        if (!std::isfinite(risk_free) || !std::isfinite(benchmark_stddev) || benchmark_stddev < 0.0)
            return std::unexpected(IndicatorError::invalid_parameter(
                "risk_free must be finite and benchmark_stddev finite and non-negative"));
        M2Measure kind;
        kind.moments = ShiftedPowerSums<>(n);
        kind.risk_free = risk_free;
        kind.benchmark_stddev = benchmark_stddev;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        moments.push(input.price);
        if (!moments.full()) return std::nullopt;
        const double var = moments.sample_variance();
        // Without any spread there is no deviation to divide by. The answer is then plain 0.0, not
        // the risk-free return.
        if (var == 0.0) return 0.0;
        const double sharpe = (moments.mean() - risk_free) / std::sqrt(var);
        // With risk-free 0.01, benchmark deviation 0.2, mean 0.03 and variance 0.01, the ratio is
        // 0.02 / 0.1 = 0.2 and the result 0.01 + 0.2 * 0.2 = 0.05.
        return only_finite(risk_free + benchmark_stddev * sharpe);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(M2Measure)
