// SortinoRatio: the mean excess of the last n per-step returns over a target, per root mean
// square of the shortfalls below it.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mean_window.hpp"

namespace tarvex::indicators {

class SortinoRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, target return
    MeanWindow returns;  // re-summed every n pushes
    double target = 0.0;

    static std::expected<SortinoRatio, IndicatorError> create(uint64_t n, double target) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("sortino ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        SortinoRatio kind;
        kind.returns = MeanWindow(n, n);
        kind.target = target;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        returns.push(input.price);
        if (!returns.full()) return std::nullopt;
        // Every return counts in n; only those below the target add to the shortfall.
        double shortfall = -0.0;
        returns.terms().for_each([&](double r) {
            if (r < target) shortfall += (r - target) * (r - target);
        });
        const double downside = shortfall / static_cast<double>(returns.capacity());
        if (downside == 0.0) return 0.0;
        return only_finite((returns.mean() - target) / std::sqrt(downside));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SortinoRatio)
