#include "tarvex/indicators/shifted_power_sums.hpp"

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

template <unsigned HighestPower>
void ShiftedPowerSums<HighestPower>::reanchor() {
    anchor_ = sum_from_negative_zero(window_) / static_cast<double>(window_.size());
    anchor_set_ = true;
    double s1 = -0.0;
    double s2 = -0.0;
    double s3 = -0.0;
    double s4 = -0.0;
    window_.for_each([&](double v) {
        const double d = v - anchor_;
        const double d2 = d * d;
        s1 += d;
        s2 += d2;
        if constexpr (HighestPower == 4) {
            s3 += d * d2;
            s4 += d2 * d2;
        }
    });
    s1_ = s1;
    s2_ = s2;
    if constexpr (HighestPower == 4) {
        s3_ = s3;
        s4_ = s4;
    }
    pushes_since_reanchor_ = 0;
}

template class ShiftedPowerSums<2>;
template class ShiftedPowerSums<4>;

}  // namespace tarvex::indicators
