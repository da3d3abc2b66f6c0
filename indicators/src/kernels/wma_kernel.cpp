/*
 * Prepares a ring of n values for a linearly weighted mean and recomputes its plain and weighted
 * sums from scratch.
 */
#include "tarvex/indicators/wma_kernel.hpp"

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

std::expected<WmaState, IndicatorError> WmaState::create(uint64_t n) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    WmaState s;
    s.ring.assign(n, 0.0);
    s.n = n;
    const double nd = static_cast<double>(n);
    // The sum of the weights 1 to n: for n = 4, 5*4*0.5 = 10.
    s.denominator = ((nd + 1.0) * nd) * 0.5;
    return s;
}

double wma_weighted_sum(const WmaState& s) {
    double sum = -0.0;
    // The value at head weighs 1: ring 30, 10, 20 with head 1 gives 10*1 + 20*2 + 30*3 = 140.
    uint64_t at = s.head;
    for (uint64_t j = 0; j < s.n; ++j) {
        sum += s.ring[at] * static_cast<double>(j + 1);
        if (++at == s.n) at = 0;
    }
    return sum;
}

void wma_resum(WmaState& s) {
    s.plain_sum = sum_from_negative_zero(s.ring);
    s.weighted_sum = wma_weighted_sum(s);
    s.wraps = 0;
}

}  // namespace tarvex::indicators
