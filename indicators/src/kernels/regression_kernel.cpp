/*
 * Fits a least-squares line to the last n values, with positions 0 to n-1 counted from the oldest.
 * Sums are kept of deviations from a shift, not of the raw values, so each push updates them in
 * constant time; after n pushes they are re-formed from the window around its mean.
 * regression_line turns the sums into slope and intercept, and the two update functions read that
 * line at different positions.
 */
#include "tarvex/indicators/regression_kernel.hpp"

#include "tarvex/indicators/arithmetic.hpp"

#include <cmath>

namespace tarvex::indicators {
namespace {

void recentre(RegressionWindow& w) {
    w.shift = sum_from_positive_zero(w.window) / static_cast<double>(w.window.size());
    double d_sum = 0.0;
    double id_sum = 0.0;
    double i = 0.0;
    w.window.for_each([&](double v) {
        const double d = v - w.shift;
        d_sum += d;
        id_sum += i * d;
        i += 1.0;
    });
    w.deviation_sum = d_sum;
    w.weighted_deviation_sum = id_sum;
    w.pushes = 0;
}

}  // namespace

bool regression_push(RegressionWindow& w, double y) {
    if (w.window.full()) {
        const double d = w.window.pop() - w.shift;
        // Dropping the oldest moves each remaining value down one position, which takes their
        // plain sum off the weighted one. Deviations 1, 2, 3 have sums 6 and 8; without the 1, 1 +
        // (8 - 6) = 3 = 0*2 + 1*3.
        w.weighted_deviation_sum = d + (w.weighted_deviation_sum - w.deviation_sum);
        w.deviation_sum = w.deviation_sum - d;
    }
    const double position = static_cast<double>(w.window.size());
    w.window.push(y);
    w.run.push(y);
    if (!w.has_shift) {
        w.shift = y;
        w.has_shift = true;
    }
    const double d = y - w.shift;
    w.deviation_sum = w.deviation_sum + d;
    w.weighted_deviation_sum = w.weighted_deviation_sum + position * d;
    // Rounding error from the running updates lasts at most n pushes, as recentre starts from the
    // stored values.
    if (++w.pushes >= w.n) recentre(w);
    return w.window.full();
}

RegressionLine regression_line(const RegressionWindow& w) {
    if (regression_flat(w)) return RegressionLine{0.0, w.run.value()};
    // This is the period, not the current size, so the line is right only once regression_push has
    // returned true.
    const double n = static_cast<double>(w.n);
    const double slope = (n * w.weighted_deviation_sum - w.sx * w.deviation_sum) / w.denominator;
    const double intercept = w.shift + (w.deviation_sum - w.sx * slope) / n;
    return RegressionLine{slope, intercept};
}

std::expected<RegressionWindow, IndicatorError> RegressionWindow::create(uint64_t n,
                                                                         std::string_view too_short_text) {
    // One point gives a zero denominator; n = 3 gives 3*5 - 3*3 = 6.
    if (n < 2) return std::unexpected(IndicatorError::invalid_period(too_short_text));
    if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    RegressionWindow w;
    w.window = Ring<double>(n);
    w.n = n;
    const double nf = static_cast<double>(n);
    w.sx = nf * (nf - 1.0) / 2.0;
    const double sxx = nf * (nf - 1.0) * (2.0 * nf - 1.0) / 6.0;
    w.denominator = nf * sxx - w.sx * w.sx;
    return w;
}

std::optional<double> linreg_update(RegressionWindow& w, double y) {
    if (!std::isfinite(y) || !regression_push(w, y)) return std::nullopt;
    const RegressionLine line = regression_line(w);
    // The line at n - 1, the newest value's own position.
    return (static_cast<double>(w.n) - 1.0) * line.slope + line.intercept;
}

std::optional<double> tsf_push(RegressionWindow& w, double y) {
    if (!std::isfinite(y) || !regression_push(w, y)) return std::nullopt;
    const RegressionLine line = regression_line(w);
    // One position past the newest value.
    return line.slope * static_cast<double>(w.n) + line.intercept;
}

}  // namespace tarvex::indicators
