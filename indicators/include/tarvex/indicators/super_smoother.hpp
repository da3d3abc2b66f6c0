#pragma once
// The two-pole super smoother of the cycle filters: f = c1 * mid(x, previous x) + c2 * f1 + c3 * f2
// once two earlier inputs exist, the input itself before. SuperSmoother is one stage; the roofing
// stage, the cycle oscillators and the cycle stochastics each own a copy.
#include <cmath>
#include <cstdint>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/cycle_constants.hpp"

namespace tarvex::indicators {

struct SuperSmootherStage {
    double prev_input = 0.0;
    double filt1 = 0.0;  // the last result
    double filt2 = 0.0;  // the one before
    uint8_t seen = 0;    // inputs so far, counted up to 2: the three memories exist from then on
    uint64_t length = 0; // the period the stage was built from, kept for reference
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;

    // The coefficients of a smoother of length `span` (which Reflex and Trendflex set to half
    // their period); `length` is the period kept beside them.
    static SuperSmootherStage for_span(double span, uint64_t length) {
        const double x = SQRT2_PI / span;
        const double a1 = std::exp(-x);
        const double c2 = std::cos(x) * (a1 + a1);
        const double c3 = -(a1 * a1);
        return with_coefficients(length, (1.0 - c2) - c3, c2, c3);
    }
    static SuperSmootherStage for_length(uint64_t length) {
        return for_span(static_cast<double>(length), length);
    }
    // A stage whose coefficients the caller stores as constants.
    static SuperSmootherStage with_coefficients(uint64_t length, double c1, double c2, double c3) {
        SuperSmootherStage s;
        s.length = length;
        s.c1 = c1;
        s.c2 = c2;
        s.c3 = c3;
        return s;
    }
};

// One input, used as it comes. The coefficients sum to 1, so an input equal to the previous input
// and to both previous results is the filter's exact value; the rounded sum of the three products
// would make a constant series flicker in the last bit, which the normalising oscillators would
// read as a full cycle.
inline double super_smoother_step(SuperSmootherStage& s, double x) {
    double f = x;
    if (s.seen == 2) {
        if (!(x == s.prev_input && x == s.filt1 && x == s.filt2))
            f = s.c1 * midpoint(x, s.prev_input) + s.c2 * s.filt1 + s.c3 * s.filt2;
    } else {
        ++s.seen;
    }
    s.filt2 = s.filt1;
    s.filt1 = f;
    s.prev_input = x;
    return f;
}

}  // namespace tarvex::indicators
