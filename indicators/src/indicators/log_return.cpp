// LogReturn: the logarithmic return of the price over n steps.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Compares the newest price with the oldest one in a window that holds one price more than the
// period. Refused prices never enter the window, so the n steps count accepted prices, not ticks.
class LogReturn final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;              // the newest n + 1 prices
    uint64_t period = 0;

    static std::expected<LogReturn, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n, 1);
        if (!window) return std::unexpected(window.error());
        LogReturn kind;
        kind.window = std::move(*window);
        kind.period = n;
        return kind;
    }

    // Only finite prices above zero count.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!(std::isfinite(x) && x > 0.0)) return std::nullopt;
        // The push must come before the read, so that x is the newest entry and the front is n
        // steps older. With period 2, prices 100, 105 and 110 fill the window and give ln(110 /
        // 100), about 0.0953.
        window.push_evicting(x);
        if (!window.full()) return std::nullopt;
        return only_finite(std::log(x / window.front()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LogReturn)
