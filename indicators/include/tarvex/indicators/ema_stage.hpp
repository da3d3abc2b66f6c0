#pragma once
// One exponential average stage: seeded with the mean of its first n inputs, then stepped with
// value = fma(alpha, x, (1 - alpha) * value). Ema is one stage; many kinds chain several.
#include <cmath>
#include <cstdint>
#include <optional>

namespace tarvex::indicators {

struct EmaStage {
    uint64_t n = 0;
    double alpha = 0.0;            // 2 / (n + 1)
    double one_minus_alpha = 0.0;  // 1 - alpha
    double value = 0.0;
    double seed_sum = -0.0;
    uint64_t count = 0;            // inputs summed into the seed so far
    bool seeded = false;

    // The stage of period n with the factor 2 / (n + 1); the caller has applied the period rule.
    static EmaStage with_period(uint64_t n) {
        const double alpha = 2.0 / (static_cast<double>(n) + 1.0);
        return with_factor(n, alpha, 1.0 - alpha);
    }
    // A stage with a fixed factor and complement (the fixed MACD stages use 0.15 and 0.075).
    static EmaStage with_factor(uint64_t n, double alpha, double one_minus_alpha) {
        EmaStage s;
        s.n = n;
        s.alpha = alpha;
        s.one_minus_alpha = one_minus_alpha;
        return s;
    }
};

// Steps the stage with x; its value from the n-th input on, whether finite or not (callers
// decide what a non-finite value means). The input is not tested here.
inline std::optional<double> ema_update(EmaStage& s, double x) {
    if (s.seeded) {
        s.value = std::fma(s.alpha, x, s.one_minus_alpha * s.value);
        return s.value;
    }
    s.seed_sum = s.seed_sum + x;
    if (++s.count < s.n) return std::nullopt;
    s.value = s.seed_sum / static_cast<double>(s.count);
    s.seeded = true;
    return s.value;
}

}  // namespace tarvex::indicators
