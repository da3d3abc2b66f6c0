#pragma once
// The MESA adaptive averages: mama follows the price with a factor that grows when the phase of
// the Hilbert chain moves slowly and shrinks to the slow limit when it turns fast; fama follows
// mama at half that factor. Mama reports both, Fama the second.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/hilbert_chain.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct MamaPair {
    double mama;
    double fama;
};

struct MamaState {
    HilbertChain chain;
    double fast_limit = 0.0;
    double slow_limit = 0.0;
    double prev_phase = 0.0;
    double mama = 0.0;
    double fama = 0.0;
    uint64_t count = 0;  // accepted prices

    static std::expected<MamaState, IndicatorError> create(double fast_limit, double slow_limit) {
        if (!(std::isfinite(fast_limit) && fast_limit > 0.0 && std::isfinite(slow_limit) && slow_limit > 0.0 &&
              slow_limit <= fast_limit && fast_limit <= 1.0))
            return std::unexpected(IndicatorError::invalid_period(
                "fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"));
        MamaState s;
        s.fast_limit = fast_limit;
        s.slow_limit = slow_limit;
        return s;
    }
};

// One finite price: the pair from the 33rd accepted price on, finite or not. Both averages start
// from the smoothed prices of the chain's first six smoothing steps.
inline std::optional<MamaPair> mama_update(MamaState& s, double p) {
    ++s.count;
    const HilbertStep step = hilbert_step(s.chain, p);
    if (step.smoothed && !s.chain.smooth.full()) {
        s.mama = step.smooth;
        s.fama = step.smooth;
    }
    if (!step.ready) return std::nullopt;
    const double phase = std::fabs(step.inphase) > 2.220446049250313e-16
                             ? std::atan(step.quadrature / step.inphase) * 57.29577951308232
                             : s.prev_phase;
    double delta = s.prev_phase - phase;
    if (delta < 1.0) delta = 1.0;
    double alpha = s.fast_limit / delta;
    if (alpha < s.slow_limit) alpha = s.slow_limit;
    s.mama = alpha * p + (1.0 - alpha) * s.mama;
    s.prev_phase = phase;
    s.fama = (alpha * 0.5) * s.mama + (1.0 - alpha * 0.5) * s.fama;
    if (s.count < 33) return std::nullopt;
    return MamaPair{s.mama, s.fama};
}

}  // namespace tarvex::indicators
