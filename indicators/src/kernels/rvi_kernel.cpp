/*
 * Credits the standard deviation of the last n inputs to the up or the down side, by the direction
 * of the latest change, and answers the up side's share in percent. Each side starts as a plain
 * mean of n deviations and is then smoothed recursively. Filling the window and then the seeds
 * puts the first result at finite input 2n - 1, the 19th for n = 10.
 */
#include "tarvex/indicators/rvi_kernel.hpp"

#include "tarvex/indicators/arithmetic.hpp"

#include <cassert>
#include <cmath>

namespace tarvex::indicators {

std::expected<RviVolatilityState, IndicatorError> RviVolatilityState::create(uint64_t n) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    // With n = 1 the window would be full before a previous input exists.
    if (n == 1) return std::unexpected(IndicatorError::invalid_period("RVI period must be >= 2"));
    RviVolatilityState s;
    s.window = ShiftedPowerSums<2>(n);
    s.up_seeds.reserve(n);
    s.down_seeds.reserve(n);
    s.n = n;
    return s;
}

std::optional<double> rvi_volatility_update(RviVolatilityState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    s.window.push(x);
    if (!s.window.full()) {
        s.previous = x;
        return std::nullopt;
    }

    const double n = static_cast<double>(s.n);
    const double sd = std::sqrt(s.window.population_variance());
    assert(s.previous.has_value());  // set by the n - 1 inputs that filled the window
    const double previous = s.previous.value_or(x);
    // An unchanged input credits neither side.
    const double up = x > previous ? sd : 0.0;
    const double down = x < previous ? sd : 0.0;
    s.previous = x;

    if (s.up_average && s.down_average) {
        const double n_minus_one = static_cast<double>(s.n - 1);
        // With n = 4, an average of 2 and a new 6 give (2*3 + 6) / 4 = 3.
        s.up_average = std::fma(*s.up_average, n_minus_one, up) / n;
        s.down_average = std::fma(*s.down_average, n_minus_one, down) / n;
    } else {
        s.up_seeds.push_back(up);
        s.down_seeds.push_back(down);
        if (s.up_seeds.size() < s.n) return std::nullopt;
        s.up_average = sum_from_negative_zero(s.up_seeds) / n;
        s.down_average = sum_from_negative_zero(s.down_seeds) / n;
    }
    const double total = *s.up_average + *s.down_average;
    // No deviation on either side reads as the middle, which also avoids 0 / 0.
    const double result = total == 0.0 ? 50.0 : 100.0 * *s.up_average / total;
    s.last = result;
    return result;
}

}  // namespace tarvex::indicators
