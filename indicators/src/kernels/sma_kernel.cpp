/*
 * Prepares a zero-filled ring of n values and re-adds it in ring order from the current position.
 */
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

std::expected<SmaState, IndicatorError> SmaState::create(uint64_t n) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    SmaState s;
    s.values.assign(n, 0.0);
    s.n = n;
    return s;
}

void sma_resum(SmaState& s) {
    // Unlike 0.0, -0.0 keeps a sum of negative zeros negative.
    double sum = -0.0;
    uint64_t at = s.position;
    for (uint64_t i = 0; i < s.n; ++i) {
        sum += s.values[at];
        if (++at == s.n) at = 0;
    }
    s.sum = sum;
    s.pushes = 0;
}

}  // namespace tarvex::indicators
