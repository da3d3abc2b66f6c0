#pragma once
// What the average-true-range bands and stops share around their AtrCore: the multipliers are
// checked before the period, and the average advances on every candle before the kind's own step.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>

#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

// Each multiplier must be finite and above zero, then the period rule on n.
inline std::expected<AtrCore, IndicatorError> atr_core_after_multipliers(std::initializer_list<double> multipliers,
                                                                         uint64_t n) {
    for (const double m : multipliers)
        if (auto ok = check_multiplier(m); !ok) return std::unexpected(ok.error());
    return AtrCore::create(n);
}

// The average true range after this input's candle; none without a candle or while it warms up.
inline std::optional<double> atr_of_candle(AtrCore& core, const IndicatorInput& input) {
    if (!input.candle) return std::nullopt;
    return atr_update(core, input.candle->high, input.candle->low, input.candle->close);
}

}  // namespace tarvex::indicators
