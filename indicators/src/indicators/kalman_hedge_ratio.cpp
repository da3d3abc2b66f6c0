// KalmanHedgeRatio: the hedge ratio and intercept of the own market's price on the reference
// market's, tracked by a two-state Kalman filter whose coefficients follow a random walk.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/pair_read.hpp"

namespace tarvex::indicators {

class KalmanHedgeRatio final : public Indicator {
public:
    using Params = ParamList<Real, Real>;  // delta, observation_var
    NamedOutputs<3> fields{{"hedge_ratio", "intercept", "spread"}};
    std::string reference;
    double p00 = 0.0;  // covariance of the estimate
    double p01 = 0.0;
    double p10 = 0.0;
    double p11 = 0.0;
    double process_var = 0.0;  // delta / (1 - delta)
    double observation_var = 0.0;
    double beta = 0.0;
    double alpha = 0.0;
    uint64_t steps = 0;

    static std::expected<KalmanHedgeRatio, IndicatorError> create(double delta, double observation_var) {
        if (!(std::isfinite(delta) && delta > 0.0 && delta < 1.0))
            return std::unexpected(IndicatorError::invalid_parameter("kalman hedge ratio needs delta in (0, 1)"));
        if (!(std::isfinite(observation_var) && observation_var > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("kalman hedge ratio needs observation_var > 0"));
        KalmanHedgeRatio kind;
        kind.process_var = delta / (1.0 - delta);
        kind.observation_var = observation_var;
        return kind;
    }

    // One filter step with x = ref, y = own. The first step adds no process noise to a zero
    // covariance, so it leaves the estimate at 0 and answers the own price as its spread. An
    // estimate that overflows is kept; it is only not shown.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference, fields);
        if (!pair) return std::nullopt;
        const double x = pair->reference;
        const double y = pair->own;
        const double r00 = steps == 0 ? p00 : p00 + process_var;
        const double r01 = p01;
        const double r10 = p10;
        const double r11 = steps == 0 ? p11 : p11 + process_var;
        const double q = x * x * r00 + x * (r01 + r10) + r11 + observation_var;
        const double k0 = (x * r00 + r01) / q;
        const double k1 = (x * r10 + r11) / q;
        const double e = y - (x * beta + alpha);
        beta += k0 * e;
        alpha += k1 * e;
        p00 = r00 - k0 * (x * r00 + r10);
        p01 = r01 - k0 * (x * r01 + r11);
        p10 = r10 - k1 * (x * r00 + r10);
        p11 = r11 - k1 * (x * r01 + r11);
        ++steps;
        return publish_if_finite(fields, {beta, alpha, e});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KalmanHedgeRatio)
