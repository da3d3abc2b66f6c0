// TsfOscillator: the percentage distance of the price from its regression line's forecast one
// step ahead.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/forecast_distance.hpp"
#include "tarvex/indicators/regression_kernel.hpp"

namespace tarvex::indicators {

// Chains two stateful parts: the regression window takes in the price and yields a forecast, and
// the distance part sets the price against it. Both run on every input, with no early return here,
// so neither can fall behind the other.
class TsfOscillator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    ForecastDistance distance;
    RegressionWindow regression;

    static std::expected<TsfOscillator, IndicatorError> create(uint64_t n) {
        // The text is passed in for the window to report, since the period is checked there and
        // not in this class.
        auto regression = RegressionWindow::create(n, "TSF oscillator needs period >= 2");
        if (!regression) return std::unexpected(regression.error());
        TsfOscillator tsf;
        tsf.regression = std::move(*regression);
        return tsf;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        // The push is an argument of step, so it runs first and the window already contains p when
        // step is called.
        return only_finite(distance.step(p, tsf_push(regression, p)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(regression.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TsfOscillator)
