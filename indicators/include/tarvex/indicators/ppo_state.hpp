#pragma once
// The percentage price oscillator: 100 * (fast - slow) / slow over a fast and a slow exponential
// average, 0 while the slow one is 0. Ppo is this state; PpoHistogram smooths it with a signal.
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct PpoState {
    EmaStage fast;
    EmaStage slow;
    std::optional<double> last;

    // f or s of 0 is refused first, then f >= s, then s above MAX_PERIOD.
    static std::expected<PpoState, IndicatorError> create(uint64_t f, uint64_t s) {
        if (f == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("PPO fast period must be < slow period"));
        if (auto ok = check_period(s); !ok) return std::unexpected(ok.error());
        return PpoState{EmaStage::with_period(f), EmaStage::with_period(s), std::nullopt};
    }
};

// One finite price: both averages are stepped; the oscillator once both have values, finite or
// not.
inline std::optional<double> ppo_update(PpoState& s, double x) {
    const auto fast = ema_update(s.fast, x);
    const auto slow = ema_update(s.slow, x);
    if (!fast || !slow) return std::nullopt;
    const double ppo = *slow == 0.0 ? 0.0 : ((*fast - *slow) * 100) / *slow;
    s.last = ppo;
    return ppo;
}

}  // namespace tarvex::indicators
