// SharpeRatio: the mean excess of the last n per-step returns over the risk-free return, per
// sample deviation of the returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Reads each finite price input as a per-step return, pushes it into a rolling window of power
// sums and divides the mean excess over the risk-free return by the sample standard deviation.
// Nothing is answered until n returns are held, and a non-finite input returns before it can enter
// the window.
class SharpeRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, risk-free return per step
    ShiftedPowerSums<> moments;
    double risk_free = 0.0;

    static std::expected<SharpeRatio, IndicatorError> create(uint64_t n, double risk_free) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("sharpe ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        SharpeRatio kind;
        kind.moments = ShiftedPowerSums<>(n);
        kind.risk_free = risk_free;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        moments.push(input.price);
        if (!moments.full()) return std::nullopt;
        const double var = moments.sample_variance();
        // Equal returns leave no deviation to divide by, so the answer is 0 whatever their mean.
        // Returns 0.01 and 0.03 with a risk-free 0.01 have variance 0.0002 and give about 0.707.
        if (var == 0.0) return 0.0;
        return only_finite((moments.mean() - risk_free) / std::sqrt(var));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SharpeRatio)
