// Cfo: the Chande forecast oscillator, the percentage distance of the price from the end of its
// n-price regression line.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/forecast_distance.hpp"
#include "tarvex/indicators/regression_kernel.hpp"

namespace tarvex::indicators {

// Each price passes first through the shared regression window, whose result then goes with the
// same price into the distance stage. The last filter withholds a reading that is not finite. The
// regression window also supplies the length reported as the warmup, so the period is not stored
// again.
class Cfo final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    ForecastDistance distance;
    RegressionWindow regression;

    static std::expected<Cfo, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        // The general period check has already run, so its error wins over this one. The text here
        // covers a period too short to fit a line through.
        auto regression = RegressionWindow::create(n, "linear regression needs period >= 2");
        if (!regression) return std::unexpected(regression.error());
        Cfo cfo;
        cfo.regression = std::move(*regression);
        return cfo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        // The regression takes in the price before the distance is measured, so the current price
        // is part of the line it is compared with.
        return only_finite(distance.step(p, linreg_update(regression, p)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(regression.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Cfo)
