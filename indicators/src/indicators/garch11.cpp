// Garch11: the conditional volatility of a GARCH(1,1) model of the log returns with fixed
// omega, alpha and beta; each step's volatility uses the previous return.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"

namespace tarvex::indicators {

// Runs a variance recursion over log returns and reports its square root. LogReturnSource turns
// prices into returns, and previous carries the last variance and squared return into the next
// step. The parameters are fixed by create(), which also derives the variance that starts the
// recursion.
class Garch11 final : public Indicator {
public:
    using Params = ParamList<Real, Real, Real>;  // omega, alpha, beta
    struct Step {
        double variance = 0.0;
        double squared_return = 0.0;
    };
    LogReturnSource source;
    std::optional<Step> previous;
    double omega = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    double long_run_variance = 0.0;

    static std::expected<Garch11, IndicatorError> create(double omega, double alpha, double beta) {
        if (!(std::isfinite(omega) && std::isfinite(alpha) && std::isfinite(beta)))
            return std::unexpected(IndicatorError::invalid_parameter("GARCH(1,1) parameters must be finite"));
        if (omega <= 0.0) return std::unexpected(IndicatorError::invalid_parameter("GARCH(1,1) omega must be > 0"));
        if (alpha < 0.0 || beta < 0.0)
            return std::unexpected(IndicatorError::invalid_parameter("GARCH(1,1) alpha and beta must be >= 0"));
        // At a sum of 1 or more, the divisor of the long-run variance would be zero or negative.
        if (alpha + beta >= 1.0)
            return std::unexpected(
                IndicatorError::invalid_parameter("GARCH(1,1) requires alpha + beta < 1 (covariance stationarity)"));
        Garch11 garch;
        garch.omega = omega;
        garch.alpha = alpha;
        garch.beta = beta;
        // This is the recursion's fixed point: omega 0.1, alpha 0.1 and beta 0.8 give 1, and a
        // squared return of 1 then keeps the variance at 1.
        garch.long_run_variance = omega / ((1.0 - alpha) - beta);
        return garch;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        // With those parameters, a previous variance of 1 and squared return of 4 give 0.1 + 0.4 +
        // 0.8 = 1.3. The first return has no predecessor and reads the long-run variance.
        const double variance = previous ? (omega + alpha * previous->squared_return) + beta * previous->variance
                                         : long_run_variance;
        // Stored only after the variance is computed, so the current return first counts in the
        // next step.
        previous = Step{variance, *r * *r};
        return only_finite(std::sqrt(variance));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Garch11)
