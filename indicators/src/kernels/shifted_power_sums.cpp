/*
 * Re-forms the power sums from the stored values around their current mean, so earlier rounding
 * error is dropped.
 */
#include "tarvex/indicators/shifted_power_sums.hpp"

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

template <unsigned HighestPower>
void ShiftedPowerSums<HighestPower>::reanchor() {
    anchor_ = sum_from_negative_zero(window_) / static_cast<double>(window_.size());
    anchor_set_ = true;
    s1_ = -0.0;
    s2_ = -0.0;
    s3_ = -0.0;
    s4_ = -0.0;
    // The new anchor must be in place before any term is formed.
    window_.for_each([this](double v) { add_terms(v - anchor_); });
    pushes_since_reanchor_ = 0;
}

template class ShiftedPowerSums<2>;
template class ShiftedPowerSums<4>;

}  // namespace tarvex::indicators
