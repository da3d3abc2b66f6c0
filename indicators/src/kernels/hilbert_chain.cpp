/*
 * Estimates the length of the dominant price cycle with a chain of Hilbert filters. hilbert_step
 * smooths the price, removes its trend, splits it into in-phase and quadrature parts and reads the
 * period from the turn between successive phasors. A stage gets its first value only when the
 * history before it is full, so early steps return partly filled. dominant_cycle_update smooths
 * that period and holds it back until the 50th price.
 */
#include "tarvex/indicators/hilbert_chain.hpp"

#include <cmath>

#include "tarvex/indicators/candle_anatomy.hpp"
#include "tarvex/indicators/cycle_constants.hpp"

namespace tarvex::indicators {
namespace hilbert_chain {

constexpr double EPSILON = 2.220446049250313e-16;

// The Hilbert transform of seven values, newest first.
double transform(const History<7>& h) {
    // The weights cancel out, so a constant input gives 0 up to rounding.
    return ((0.0962 * h[0] + 0.5769 * h[2]) - 0.5769 * h[4]) - 0.0962 * h[6];
}

}  // namespace hilbert_chain

HilbertStep hilbert_step(HilbertChain& c, double p) {
    using hilbert_chain::transform;
    HilbertStep step;
    c.prices.push(p);
    if (!c.prices.full()) return step;

    const History<4>& pr = c.prices;
    // Weights 4, 3, 2, 1 from the newest price back, which add up to 10.
    step.smooth = (pr[3] + ((4.0 * p + 3.0 * pr[1]) + (pr[2] + pr[2]))) / 10.0;
    step.smoothed = true;
    c.smooth.push(step.smooth);
    if (!c.smooth.full()) return step;

    // The gain follows the period of the step before, held in 6 to 50: it runs from 0.99 to 4.29.
    const double adj = 0.075 * min_ignoring_nan(max_ignoring_nan(c.period, 6.0), 50.0) + 0.54;
    c.detrender.push(adj * transform(c.smooth));
    if (!c.detrender.full()) return step;

    const double q = adj * transform(c.detrender);
    // The middle of the seven values, so that it lines up in time with q.
    const double i = c.detrender[3];
    c.q1.push(q);
    c.i1.push(i);
    if (!c.q1.full()) return step;

    const double ji = adj * transform(c.i1);
    const double jq = adj * transform(c.q1);
    // Kept before the overwrite, because re and im compare the new phasor with the previous one.
    const double i2p = c.i2;
    const double q2p = c.q2;
    c.i2 = 0.8 * i2p + 0.2 * (i - jq);
    c.q2 = 0.2 * (q + ji) + 0.8 * q2p;
    c.re = 0.8 * c.re + 0.2 * (c.q2 * q2p + c.i2 * i2p);
    c.im = 0.8 * c.im + 0.2 * (c.i2 * q2p - c.q2 * i2p);

    const double period = c.period;
    double candidate = period;
    if (std::fabs(c.im) > hilbert_chain::EPSILON && std::fabs(c.re) > hilbert_chain::EPSILON)
        candidate = TWO_PI / std::atan2(c.im, c.re);
    // From a period of 20 the candidate may lie only between 13.4 and 30; a raw 40 becomes 30, and
    // the new period is 0.8 * 20 + 0.2 * 30 = 22.
    candidate = min_ignoring_nan(candidate, 1.5 * period);  // a NaN candidate gives 1.5 x period
    candidate = max_ignoring_nan(candidate, 0.67 * period);
    if (candidate < 6.0) candidate = 6.0;
    if (candidate > 50.0) candidate = 50.0;
    c.period = 0.8 * period + 0.2 * candidate;

    step.ready = true;
    step.inphase = i;
    step.quadrature = q;
    return step;
}

std::optional<double> dominant_cycle_update(DominantCycleState& s, double p) {
    ++s.count;
    if (!hilbert_step(s.chain, p).ready) return std::nullopt;
    s.smooth_period = smoothed_period(s.smooth_period, s.chain);
    if (s.count < 50) return std::nullopt;
    return s.smooth_period;
}

}  // namespace tarvex::indicators
