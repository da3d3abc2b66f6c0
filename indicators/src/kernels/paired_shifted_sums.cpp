/*
 * Recomputes the sums of a window of pairs around its current means, which keeps the shifted terms
 * small. The window must not be empty, as the means divide by its size.
 */
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

void PairedShiftedSums::reanchor() {
    double sum_x = -0.0;
    double sum_y = -0.0;
    window_.for_each([&](Pair p) {
        sum_x += p.x;
        sum_y += p.y;
    });
    const double count = static_cast<double>(window_.size());
    anchor_x_ = sum_x / count;
    anchor_y_ = sum_y / count;
    anchor_set_ = true;
    sx_ = sy_ = sxx_ = syy_ = sxy_ = -0.0;
    window_.for_each([this](Pair p) { add_terms(p.x - anchor_x_, p.y - anchor_y_); });
    pushes_since_reanchor_ = 0;
}

}  // namespace tarvex::indicators
