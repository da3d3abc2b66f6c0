/*
 * Computes projection bands: past highs and lows are carried forward along their own regression
 * slopes, and the outermost results form the bands. projection_band_core fills both rings, takes a
 * slope for each through projection_slope and then scans the window. The sums over positions
 * depend on n alone, so create works them out once.
 */
#include "tarvex/indicators/projection_kernel.hpp"

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/positional_sums.hpp"

#include <cmath>
#include <limits>

namespace tarvex::indicators {

std::expected<ProjectionBandsState, IndicatorError> ProjectionBandsState::create(uint64_t n) {
    // With one value the denominator of the slope would be 0.
    if (n < 2) return std::unexpected(IndicatorError::invalid_period("projection bands need period >= 2"));
    if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    ProjectionBandsState s;
    s.highs = Ring<double>(n);
    s.lows = Ring<double>(n);
    s.n = n;
    const double nf = static_cast<double>(n);
    // Sums of the positions 0 to n - 1 and of their squares, in closed form: 10 and 30 for n = 5.
    s.sx = nf * (nf - 1.0) / 2.0;
    s.sxx = nf * (nf - 1.0) * (2.0 * nf - 1.0) / 6.0;
    return s;
}

double projection_slope(const ProjectionBandsState& s, const Ring<double>& window) {
    const double n = static_cast<double>(s.n);
    const double mean = sum_from_negative_zero(window) / n;
    // Subtracting the mean leaves the slope as it is but keeps the sums small, which limits
    // rounding error.
    const PositionalSums d = centred_positional_sums(window, mean);
    return (n * d.weighted_sum - s.sx * d.sum) / (n * s.sxx - s.sx * s.sx);
}

std::optional<ProjectionBand> projection_band_core(ProjectionBandsState& s, double high, double low) {
    if (s.highs.size() == s.n) {
        s.highs.pop();
        if (!s.lows.empty()) s.lows.pop();
    }
    s.highs.push(high);
    s.lows.push(low);
    if (s.highs.size() < s.n) return std::nullopt;

    const double high_slope = projection_slope(s, s.highs);
    const double low_slope = projection_slope(s, s.lows);
    double upper = -std::numeric_limits<double>::infinity();
    double lower = std::numeric_limits<double>::infinity();
    for (uint64_t i = 0; i < s.n; ++i) {
        // Steps from entry i to the newest one. With n = 5 and slope 2, an oldest high of 10 is
        // projected to 10 + 2 * 4 = 18; the newest high is taken unchanged.
        const double k = static_cast<double>((s.n - 1) - i);
        const double projected_high = s.highs[i] + high_slope * k;
        const double projected_low = s.lows[i] + low_slope * k;
        if (projected_high > upper) upper = projected_high;
        if (projected_low < lower) lower = projected_low;
    }
    return ProjectionBand{upper, midpoint(upper, lower), lower};
}

}  // namespace tarvex::indicators
