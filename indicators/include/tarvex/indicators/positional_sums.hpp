#pragma once
// The two sums a least-squares slope over a window is read from, with the values taken from a
// centre: sum(v - centre) and sum(t * (v - centre)), t = 0 for the oldest value, both from +0.0.
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct PositionalSums {
    double sum = 0.0;           // of v - centre
    double weighted_sum = 0.0;  // of t * (v - centre)
};

inline PositionalSums centred_positional_sums(const Ring<double>& window, double centre) {
    PositionalSums out;
    double t = 0.0;
    window.for_each([&](double v) {
        const double d = v - centre;
        out.sum += d;
        out.weighted_sum += t * d;
        t += 1.0;
    });
    return out;
}

}  // namespace tarvex::indicators
