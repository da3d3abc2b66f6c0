#pragma once
// The Fisher transform, 0.5 x ln((1 + x) / (1 - x)), which stretches the ends of a reading in
// (-1, 1). Its input is held within 0.999 of the ends, so a single transform stays within
// 0.5 x ln(1999) of 0.
#include <cmath>

namespace tarvex::indicators {

inline double clamp_to_fisher_range(double x) {
    if (x < -0.999) return -0.999;
    if (x > 0.999) return 0.999;
    return x;
}

inline double fisher_transform(double x) { return 0.5 * std::log((1.0 + x) / (1.0 - x)); }

}  // namespace tarvex::indicators
