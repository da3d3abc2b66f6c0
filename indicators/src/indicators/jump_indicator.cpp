// JumpIndicator: +1 or -1 when a log return lies further from the mean of the n returns before
// it than `threshold` sample deviations, else 0.
#include "kind.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class JumpIndicator final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, threshold in deviations
    LogReturnSource source;
    ShiftedPowerSums<> returns;
    double threshold = 0.0;

    static std::expected<JumpIndicator, IndicatorError> create(uint64_t n, double threshold) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("jump indicator needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (!(std::isfinite(threshold) && threshold > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("jump indicator threshold must be finite and positive"));
        JumpIndicator jump;
        jump.returns = ShiftedPowerSums<>(n);
        jump.threshold = threshold;
        return jump;
    }

    // Each return is judged against the n returns before it, never itself. The window fills
    // without re-anchoring, so its first re-anchoring comes with the first judged return.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        if (!returns.full()) {
            returns.fill(*r);
            return std::nullopt;
        }
        double flag = 0.0;
        const double v = returns.sample_variance();
        if (v != 0.0) {
            const double distance = *r - returns.mean();
            const double sd = std::sqrt(v);
            if (distance > sd * threshold) {
                flag = 1.0;
            } else if (distance < -(threshold * sd)) {
                flag = -1.0;
            }
        }
        returns.push(*r);
        return flag;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(returns.period()) + 2; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(JumpIndicator)
