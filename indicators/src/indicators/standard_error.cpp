// StandardError: the standard error of the least-squares line through the last n prices, with
// n - 2 degrees of freedom.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class StandardError final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;
    uint64_t period = 0;
    double sxx_scaled = 0.0;  // n * sum t^2 - (sum t)^2 over t = 0 .. n - 1

    static std::expected<StandardError, IndicatorError> create(uint64_t n) {
        if (n < 3) return std::unexpected(IndicatorError::invalid_period("standard error needs period >= 3"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        StandardError kind;
        kind.window = Ring<double>(n);
        kind.period = n;
        const double nf = static_cast<double>(n);
        const double sum_t = (nf - 1.0) * nf * 0.5;
        kind.sxx_scaled = ((nf - 1.0) * nf) * (2.0 * nf - 1.0) / 6.0 * nf - sum_t * sum_t;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        const double n = static_cast<double>(period);
        const double mean_t = (n - 1.0) * 0.5;
        // Every value enters relative to the oldest, so that prices far from zero keep their
        // small differences.
        const double y0 = window.front();
        double sum = -0.0;
        window.for_each([&](double y) { sum += y - y0; });
        const double mean_y = sum / n;
        double sxy = -0.0;
        double t = 0.0;
        window.for_each([&](double y) {
            sxy += (t - mean_t) * ((y - y0) - mean_y);
            t += 1.0;
        });
        const double b = sxy / (sxx_scaled / n);
        double sse = -0.0;
        t = 0.0;
        window.for_each([&](double y) {
            const double residual = (y - y0) - mean_y - b * (t - mean_t);
            sse += residual * residual;
            t += 1.0;
        });
        return only_finite(std::sqrt(sse / (n - 2.0)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StandardError)
