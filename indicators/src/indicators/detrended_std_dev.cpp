// DetrendedStdDev: the population deviation of the last n prices around their least-squares line.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Keeps the last n finite prices and refits a straight line to the whole window on each new one,
// then takes the root mean square of the residuals. The positions are the same for every window,
// so their part of the fit is formed once in create. No running sums are kept, so rounding errors
// don't build up from one price to the next.
class DetrendedStdDev final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> prices;
    uint64_t n = 0;
    double denominator = 0.0;  // n * sum(i^2) - (sum i)^2 over i = 0 .. n - 1

    static std::expected<DetrendedStdDev, IndicatorError> create(uint64_t n) {
        // One price has no spread of positions, so the denominator would be 0 and the slope
        // undefined.
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("detrended stddev needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        DetrendedStdDev dsd;
        dsd.prices = Ring<double>(n);
        dsd.n = n;
        const double nf = static_cast<double>(n);
        const double p = (nf - 1.0) * nf;
        const double sum_i = p * 0.5;
        const double sum_i2 = p * ((nf + nf) - 1.0) / 6.0;
        // For n = 5 the sums are 10 and 30, giving 150 - 100 = 50.
        dsd.denominator = sum_i2 * nf - sum_i * sum_i;
        return dsd;
    }

    // Zero and negative prices count; the window is walked three times, shifted by its oldest value.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        prices.push_evicting(input.price);
        if (!prices.full()) return std::nullopt;
        const double nf = static_cast<double>(n);
        // Taking a constant off all prices changes neither slope nor residuals, but keeps the
        // summed numbers small when prices are large and close together.
        const double shift = prices.front();
        const double centre = (nf - 1.0) * 0.5;
        double deviation_sum = -0.0;
        prices.for_each([&](double y) { deviation_sum += y - shift; });
        const double a = deviation_sum / nf;
        double cross = -0.0;
        for (size_t i = 0; i < n; ++i) cross += (static_cast<double>(i) - centre) * ((prices[i] - shift) - a);
        // The stored denominator is n times the sum of squared centred positions, hence the
        // division by n: 50 / 5 = 10 = 4 + 1 + 0 + 1 + 4.
        const double b = cross / (denominator / nf);
        double squares = -0.0;
        for (size_t i = 0; i < n; ++i) {
            const double e = ((prices[i] - shift) - a) - b * (static_cast<double>(i) - centre);
            squares += e * e;
        }
        // Prices 10, 12, 11 give slope 0.5, residuals -0.5, 1 and -0.5, and a result of sqrt(1.5 /
        // 3), about 0.707.
        return only_finite(std::sqrt(squares / nf));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DetrendedStdDev)
