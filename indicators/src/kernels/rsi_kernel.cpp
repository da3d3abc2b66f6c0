/*
 * Collects the first n gains and losses and turns them into the two starting averages. The caller
 * feeds rsi_seed until it returns true.
 */
#include "tarvex/indicators/rsi_kernel.hpp"

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

std::expected<RsiState, IndicatorError> RsiState::create(uint64_t n) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    RsiState s;
    s.gain_seeds.reserve(n);
    s.loss_seeds.reserve(n);
    s.n = n;
    s.n_minus_one = static_cast<double>(n - 1);
    s.inverse_n = 1.0 / static_cast<double>(n);
    return s;
}

// Both averages are set only by the nth call. A further call would divide n + 1 seeds by n, so
// seeding must stop at true.
bool rsi_seed(RsiState& s, double gain, double loss) {
    s.gain_seeds.push_back(gain);
    s.loss_seeds.push_back(loss);
    if (s.gain_seeds.size() < s.n) return false;
    const double n = static_cast<double>(s.n);
    s.average_gain = sum_from_negative_zero(s.gain_seeds) / n;
    s.average_loss = sum_from_negative_zero(s.loss_seeds) / n;
    s.seeded = true;
    return true;
}

}  // namespace tarvex::indicators
