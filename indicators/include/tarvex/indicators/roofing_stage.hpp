#pragma once
// The roofing filter: a one-pole high-pass of period hp removes the trend, then a super smoother
// of length lp removes the noise. RoofingFilter is one stage; EhlersStochastic and
// AutocorrelationPeriodogram each own one.
#include <cmath>
#include <cstdint>
#include <optional>

#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/super_smoother.hpp"

namespace tarvex::indicators {

struct RoofingStage {
    double prev_price = 0.0;
    bool has_prev = false;
    SuperSmootherStage smoother;
    uint64_t lp = 0;
    uint64_t hp = 0;
    double alpha = 0.0;
    double hp1 = 0.0;          // the last one-pole value
    double half_gain = 0.0;    // 1 - alpha / 2, formed once
    double decay = 0.0;        // 1 - alpha

    // The one-pole factor for the period hp: ((cos x + sin x) - 1) / cos x with x = 2 pi / hp.
    static double one_pole_alpha(uint64_t hp) {
        const double x = TWO_PI / static_cast<double>(hp);
        const double c = std::cos(x);
        return ((c + std::sin(x)) - 1.0) / c;
    }
    // The caller has checked both periods.
    static RoofingStage with_periods(uint64_t lp, uint64_t hp) {
        return with_parts(SuperSmootherStage::for_length(lp), lp, hp, one_pole_alpha(hp));
    }
    static RoofingStage with_parts(const SuperSmootherStage& smoother, uint64_t lp, uint64_t hp, double alpha) {
        RoofingStage s;
        s.smoother = smoother;
        s.lp = lp;
        s.hp = hp;
        s.alpha = alpha;
        s.half_gain = alpha * (-0.5) + 1.0;
        s.decay = 1.0 - alpha;
        return s;
    }
};

// One price: the smoothed high-pass value. A one-pole value that is not finite stays in the stage
// but is not passed to the smoother; the step then answers none.
inline std::optional<double> roofing_step(RoofingStage& s, double p) {
    const double h = s.has_prev ? s.half_gain * (p - s.prev_price) + s.decay * s.hp1 : 0.0;
    s.hp1 = h;
    s.prev_price = p;
    s.has_prev = true;
    if (!std::isfinite(h)) return std::nullopt;
    return super_smoother_step(s.smoother, h);
}

}  // namespace tarvex::indicators
