// OmegaRatio: the gains of the last n candle-to-candle returns of the close above a threshold over
// their shortfalls below it.
#include "kind.hpp"
#include "tarvex/indicators/close_returns.hpp"
#include "tarvex/indicators/win_loss.hpp"

namespace tarvex::indicators {

// Each candle goes to the return window, and when that accepts it both sums are rebuilt from all
// the returns held. No running totals are kept, so evicted returns need no subtracting.
class OmegaRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, threshold return
    CloseReturnWindow window;
    double threshold = 0.0;

    static std::expected<OmegaRatio, IndicatorError> create(uint64_t n, double threshold) {
        auto window = CloseReturnWindow::create(n);
        if (!window) return std::unexpected(window.error());
        OmegaRatio kind;
        kind.window = std::move(*window);
        kind.threshold = threshold;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!window.push(input)) return std::nullopt;
        double gains = -0.0;
        double losses = -0.0;
        window.returns.for_each([&](double r) {
            const double d = r - threshold;
            // A return equal to the threshold adds zero to the gains, and a NaN fails both tests
            // and is skipped. With threshold 0.01, returns 0.03, 0.00 and -0.01 give gains 0.02
            // and losses 0.01 + 0.02 = 0.03.
            if (d >= 0.0) gains += d;
            else if (d < 0.0) losses += -d;
        });
        return gains_over_losses(gains, losses);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(window.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OmegaRatio)
