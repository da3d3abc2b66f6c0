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

// One link of a chain: the stage's value when it has one and it is finite.
inline std::optional<double> chain_step(EmaStage& stage, double x) {
    const auto value = ema_update(stage, x);
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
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

    // Steps the chain with x; the value of every stage, or none when a stage ends the chain.
    std::optional<std::array<double, K>> step(double x) {
        std::array<double, K> values{};
        double feed = x;
        for (size_t i = 0; i < K; ++i) {
            const auto value = chain_step(stages[i], feed);
            if (!value) return std::nullopt;
            values[i] = feed = *value;
        }
        return values;
    }
};

using DemaState = EmaChain<2>;
using TemaState = EmaChain<3>;

// The double exponential average, (e1 + e1) - e2, finite or not. A value that is not finite
// changes nothing.
inline std::optional<double> dema_update(DemaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const auto e = s.step(x);
    if (!e) return std::nullopt;
    return ((*e)[0] + (*e)[0]) - (*e)[1];
}

// The triple exponential average, (e1 * 3 - e2 * 3) + e3, finite or not (callers apply their
// own test). A value that is not finite changes nothing.
inline std::optional<double> tema_update(TemaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const auto e = s.step(x);
    if (!e) return std::nullopt;
    return ((*e)[0] * 3 - (*e)[1] * 3) + (*e)[2];
}

}  // namespace tarvex::indicators
