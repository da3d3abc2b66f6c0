// TrendLabel: the sign of the least-squares slope through the last n prices, +1, -1 or 0.
#include "kind.hpp"
#include "tarvex/indicators/value_window.hpp"

namespace tarvex::indicators {

// Keeps the accepted prices in window and, once a push reports it ready, recomputes the slope's
// numerator from all of them. Only the sign is returned, so the positive divisor of the slope is
// left out.
class TrendLabel final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ValueWindow window;

    static std::expected<TrendLabel, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("trend label needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        TrendLabel kind;
        kind.window = ValueWindow(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Checked before the push, so a NaN or infinite price never enters the window and cannot
        // spoil later results.
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!window.push(input.price)) return std::nullopt;
        const double mean = window.mean();
        // The mean of the positions 0 to size - 1, which is 2 for five prices.
        const double mean_t = (static_cast<double>(window.size()) - 1.0) * 0.5;
        double s = -0.0;
        double t = 0.0;
        window.values().for_each([&](double v) {
            // Positions rise in visiting order, so the sign relies on the oldest price coming
            // first. Prices 1, 2, 4 sum to about 1.33 + 0 + 1.67 = 3, giving 1.
            s += (t - mean_t) * (v - mean);
            t += 1.0;
        });
        if (s > 0.0) return 1.0;
        if (s < 0.0) return -1.0;
        if (s == 0.0) return 0.0;
        return std::nullopt;  // sums that overflowed
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TrendLabel)
