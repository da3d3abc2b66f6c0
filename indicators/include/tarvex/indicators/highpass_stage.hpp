#pragma once
// The two-pole high-pass filter that HighpassFilter, Decycler and DecyclerOscillator run: the
// price with its trend removed, 0 until two earlier prices exist.
#include <cmath>
#include <cstdint>

#include "tarvex/indicators/cycle_constants.hpp"

namespace tarvex::indicators {

struct HighpassStage {
    double p1 = 0.0;   // the previous price
    double p2 = 0.0;   // the one before
    uint8_t seen = 0;  // prices so far, counted up to 2
    uint64_t n = 0;
    double alpha = 0.0;
    double hp1 = 0.0;  // the last two values
    double hp2 = 0.0;
    // The products of alpha that every step uses, formed once.
    double k_squared = 0.0;           // (1 - alpha / 2)^2
    double twice_decay = 0.0;         // (1 - alpha) x 2
    double decay_squared = 0.0;       // (1 - alpha)^2

    // The caller has applied the period rule.
    static HighpassStage with_period(uint64_t n) {
        const double x = HIGHPASS_ANGLE / static_cast<double>(n);
        const double c = std::cos(x);
        HighpassStage s;
        s.n = n;
        s.alpha = ((c + std::sin(x)) - 1.0) / c;
        const double k = s.alpha * (-0.5) + 1.0;
        s.k_squared = k * k;
        s.twice_decay = (1.0 - s.alpha) * 2.0;
        s.decay_squared = (1.0 - s.alpha) * (1.0 - s.alpha);
        return s;
    }
};

inline double highpass_step(HighpassStage& s, double p) {
    double hp = 0.0;
    if (s.seen == 2) {
        hp = s.k_squared * ((p - (s.p1 + s.p1)) + s.p2) + s.twice_decay * s.hp1 - s.decay_squared * s.hp2;
    } else {
        ++s.seen;
    }
    s.hp2 = s.hp1;
    s.hp1 = hp;
    s.p2 = s.p1;
    s.p1 = p;
    return hp;
}

}  // namespace tarvex::indicators
