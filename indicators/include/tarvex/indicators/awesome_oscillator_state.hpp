#pragma once
// The awesome oscillator: a fast minus a slow simple mean of the candle's median price. The kind
// AwesomeOscillator is this state; AwesomeOscillatorHistogram and AcceleratorOscillator build on
// it.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/median_price.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

struct AwesomeOscillatorState {
    SmaState fast;
    SmaState slow;

    // f or s of 0 is refused first, then f >= s with the AO text, then f and s in turn take the
    // period rule.
    static std::expected<AwesomeOscillatorState, IndicatorError> create(uint64_t f, uint64_t s) {
        if (f == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("AO fast period must be strictly less than slow"));
        auto fast = SmaState::create(f);
        if (!fast) return std::unexpected(fast.error());
        auto slow = SmaState::create(s);
        if (!slow) return std::unexpected(slow.error());
        return AwesomeOscillatorState{std::move(*fast), std::move(*slow)};
    }
};

// One candle: both means are stepped; fast - slow once both have values. A median that is not
// finite changes nothing.
inline std::optional<double> awesome_update(AwesomeOscillatorState& s, const model::Candle& candle) {
    const double median = median_price(candle);
    const auto fast = sma_update(s.fast, median);
    const auto slow = sma_update(s.slow, median);
    if (!fast || !slow) return std::nullopt;
    return *fast - *slow;
}

}  // namespace tarvex::indicators
