// CalmarRatio: the mean of the last n per-step returns over the deepest fall of the equity curve
// they compound, starting at 1.0.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mean_window.hpp"

namespace tarvex::indicators {

// Takes input.price as a per-step return, not as a price, and holds the last n of them. Once the
// window is full, each update compounds it again from 1.0, since both the peak and the deepest
// fall depend on where the window starts.
class CalmarRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    MeanWindow returns;  // re-summed every n pushes

    static std::expected<CalmarRatio, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("calmar ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        CalmarRatio kind;
        kind.returns = MeanWindow(n, n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        returns.push(input.price);
        if (!returns.full()) return std::nullopt;
        const double mean = returns.mean();
        double equity = 1.0;
        // Starting the peak at 1.0 makes a loss in the very first step count as a fall, and keeps
        // the divisor below at 1 or more.
        double peak = 1.0;
        double deepest = 0.0;
        // The order of the returns matters here. Returns 0.1, -0.2, 0.05 give equity 1.1, 0.88,
        // 0.924 and a deepest fall of 0.2; their mean of -0.01667 then yields about -0.0833.
        returns.terms().for_each([&](double r) {
            equity = equity * (r + 1.0);
            peak = equity > peak ? equity : peak;
            const double dd = (peak - equity) / peak;
            deepest = dd > deepest ? dd : deepest;
        });
        // A window without any fall reads 0, however large its mean.
        if (deepest == 0.0) return 0.0;
        return only_finite(mean / deepest);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CalmarRatio)
