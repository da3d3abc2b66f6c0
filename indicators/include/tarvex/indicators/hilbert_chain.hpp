#pragma once
// The front part of every Hilbert-transform cycle kind: the price smoothed over four prices, a
// detrended series, its in-phase and quadrature components, and the dominant-cycle period that
// the homodyne discriminator reads from them. Each kind owns its chain; none is shared.
#include <cstdint>
#include <optional>

#include "tarvex/indicators/history.hpp"

namespace tarvex::indicators {

struct HilbertChain {
    History<4> prices;
    History<7> smooth;
    History<7> detrender;
    History<7> q1;  // the quadrature component
    History<7> i1;  // the in-phase component
    double i2 = 0.0;
    double q2 = 0.0;
    double re = 0.0;
    double im = 0.0;
    double period = 0.0;  // the current dominant-cycle estimate
};

struct HilbertStep {
    bool smoothed = false;  // a smoothed price was formed (from the 4th price on)
    bool ready = false;     // the whole chain stepped (from the 22nd price on)
    double smooth = 0.0;
    double inphase = 0.0;
    double quadrature = 0.0;
};

// One accepted (finite) price. The chain is first ready with its 22nd price; the period climbs
// from 0 towards 6 to 50, so the early estimates are short.
HilbertStep hilbert_step(HilbertChain& chain, double p);

// The smoothed period that the phase and period kinds read, after a ready step.
inline double smoothed_period(double smooth_period, const HilbertChain& chain) {
    return 0.67 * smooth_period + 0.33 * chain.period;
}

// HilbertDominantCycle, also the state of AdaptiveCycle.
struct DominantCycleState {
    HilbertChain chain;
    double smooth_period = 0.0;
    uint64_t count = 0;  // accepted prices
};

// One finite price: the smoothed period from the 50th accepted price on.
std::optional<double> dominant_cycle_update(DominantCycleState& s, double p);

}  // namespace tarvex::indicators
