/*
 * Regresses the next spread, or the change to it, on the current spread and returns the
 * least-squares slope.
 */
#include "tarvex/indicators/spread_regression.hpp"

#include "tarvex/indicators/list_mean.hpp"

namespace tarvex::indicators {

double spread_regression_slope(std::span<const double> spreads, std::span<double> responses, SpreadResponse kind) {
    // Needs at least one spread, as 0 - 1 would wrap, and room for m responses, which are
    // overwritten.
    const size_t m = spreads.size() - 1;
    const std::span<const double> x = spreads.first(m);
    const std::span<double> y = responses.first(m);
    for (size_t t = 0; t < m; ++t) y[t] = kind == SpreadResponse::Next ? spreads[t + 1] : spreads[t + 1] - spreads[t];
    const double pairs = static_cast<double>(m);
    const double mx = list_mean(x, 0.0);
    const double my = list_mean(y, 0.0);
    double sxx = 0.0;
    double sxy = 0.0;
    for (size_t t = 0; t < m; ++t) {
        const double dx = x[t] - mx;
        sxx += dx * dx;
        sxy += dx * (y[t] - my);
    }
    const double vx = sxx / pairs;
    // Negated so that NaN, as from 0 / 0 with no pairs, also answers 0.
    if (!(vx > 0.0)) return 0.0;
    return (sxy / pairs) / vx;
}

}  // namespace tarvex::indicators
