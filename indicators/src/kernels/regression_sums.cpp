#include "tarvex/indicators/regression_sums.hpp"

#include <utility>

namespace tarvex::indicators {

std::expected<RegressionSums, IndicatorError> RegressionSums::create(uint64_t n, std::string_view too_short_text) {
    auto line = RegressionWindow::create(n, too_short_text);
    if (!line) return std::unexpected(line.error());
    RegressionSums sums;
    sums.line_ = std::move(*line);
    return sums;
}

bool RegressionSums::push(double x) {
    if (line_.window.full()) {
        const double e = line_.window.front() - line_.shift;
        sum_dd_ = sum_dd_ - e * e;
    }
    const bool full = regression_push(line_, x);
    if (line_.pushes == 0) {
        // The kernel has just re-centred on the window mean: the squares are formed anew.
        double sum = 0.0;
        line_.window.for_each([&](double v) {
            const double d = v - line_.shift;
            sum += d * d;
        });
        sum_dd_ = sum;
    } else {
        const double d = x - line_.shift;
        sum_dd_ = sum_dd_ + d * d;
    }
    return full;
}

RegressionLine RegressionSums::line() const { return regression_line(line_); }

double RegressionSums::r_squared() const {
    if (flat()) return 1.0;
    const double n = static_cast<double>(line_.n);
    const double mean_d = line_.deviation_sum / n;
    const double ss_yy = sum_dd_ - mean_d * (mean_d * n);
    // No spread left by the sums reads as a flat window; a NaN (sums that overflowed) answers
    // nothing.
    if (ss_yy <= 0.0) return 1.0;
    const double slope = regression_line(line_).slope;
    const double r2 = ((line_.denominator / n) * (slope * slope)) / ss_yy;
    if (r2 < 0.0) return 0.0;
    if (r2 > 1.0) return 1.0;
    return r2;
}

}  // namespace tarvex::indicators
