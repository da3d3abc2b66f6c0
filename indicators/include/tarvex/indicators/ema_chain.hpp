#pragma once
// Chains of exponential stages, each fed the value of the one before. A stage that has no value
// yet, or whose value is not finite, ends the chain for that input: the later stages are not
// stepped, and the stages already stepped keep their new state. Dema and Tema are the two-
// and three-stage chains; MacdExt's double and triple exponential lines run the same steps.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

// One link of a chain: true, with the stage's value in `value`, when the stage has one and it
// is finite. (A flag and a plain double keep the chain in registers.)
inline bool chain_step(EmaStage& stage, double x, double& value) {
    const auto stepped = ema_update(stage, x);
    if (!stepped || !std::isfinite(*stepped)) return false;
    value = *stepped;
    return true;
}

// K stages of period n, the first fed the input.
template <size_t K>
struct EmaChain {
    std::array<EmaStage, K> stages{};
    uint64_t n = 0;

    // The period rule on n.
    static std::expected<EmaChain, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        EmaChain chain;
        chain.stages.fill(EmaStage::with_period(n));
        chain.n = n;
        return chain;
    }

    // Steps the chain with x; true with the value of every stage in `values`, false when a
    // stage ends the chain.
    bool step(double x, std::array<double, K>& values) {
        double feed = x;
        for (size_t i = 0; i < K; ++i) {
            if (!chain_step(stages[i], feed, values[i])) return false;
            feed = values[i];
        }
        return true;
    }
};

using DemaState = EmaChain<2>;
using TemaState = EmaChain<3>;

// The double exponential average, (e1 + e1) - e2, finite or not. A value that is not finite
// changes nothing.
inline std::optional<double> dema_update(DemaState& s, double x) {
    std::array<double, 2> e;
    if (!std::isfinite(x) || !s.step(x, e)) return std::nullopt;
    return (e[0] + e[0]) - e[1];
}

// The triple exponential average, (e1 * 3 - e2 * 3) + e3, finite or not (callers apply their
// own test). A value that is not finite changes nothing.
inline std::optional<double> tema_update(TemaState& s, double x) {
    std::array<double, 3> e;
    if (!std::isfinite(x) || !s.step(x, e)) return std::nullopt;
    return (e[0] * 3 - e[1] * 3) + e[2];
}

}  // namespace tarvex::indicators
