#pragma once
// The band-pass recurrence around one period, 0 until two earlier prices exist. BandpassFilter
// runs it with its own bandwidth, EmpiricalModeDecomposition with a fixed one.
#include <cmath>
#include <cstdint>

#include "tarvex/indicators/cycle_constants.hpp"

namespace tarvex::indicators {

struct BandpassStage {
    double p1 = 0.0;   // the previous price
    double p2 = 0.0;   // the one before
    uint8_t seen = 0;  // prices so far, counted up to 2
    uint64_t n = 0;
    double beta = 0.0;
    double alpha = 0.0;
    double bp1 = 0.0;  // the last two values
    double bp2 = 0.0;
    // The products of alpha and beta that every step uses, formed once.
    double half_gain = 0.0;  // (1 - alpha) x 0.5
    double feedback = 0.0;   // beta x (1 + alpha)

    // beta = cos(2 pi / n), gamma = 1 / cos(spread / n), alpha = gamma - sqrt(gamma^2 - 1); the
    // spread is the bandwidth times 4 pi. The caller has applied the period rule.
    static BandpassStage with_spread(uint64_t n, double spread) {
        const double nf = static_cast<double>(n);
        BandpassStage s;
        s.n = n;
        s.beta = std::cos(TWO_PI / nf);
        const double gamma = 1.0 / std::cos(spread / nf);
        s.alpha = gamma - std::sqrt(gamma * gamma - 1.0);
        s.half_gain = (1.0 - s.alpha) * 0.5;
        s.feedback = s.beta * (1.0 + s.alpha);
        return s;
    }
};

inline double bandpass_step(BandpassStage& s, double p) {
    double bp = 0.0;
    if (s.seen == 2) {
        bp = s.half_gain * (p - s.p2) + s.feedback * s.bp1 - s.alpha * s.bp2;
    } else {
        ++s.seen;
    }
    s.bp2 = s.bp1;
    s.bp1 = bp;
    s.p2 = s.p1;
    s.p1 = p;
    return bp;
}

}  // namespace tarvex::indicators
