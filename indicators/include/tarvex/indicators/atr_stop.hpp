#pragma once
// What the average-true-range bands and stops share around their AtrCore: the multipliers are
// checked before the period, and the average advances on every candle before the kind's own step.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <utility>

#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

// Each multiplier must be finite and above zero, then the period rule on n.
inline std::expected<AtrCore, IndicatorError> atr_core_after_multipliers(std::initializer_list<double> multipliers,
                                                                         uint64_t n) {
    for (const double m : multipliers)
        if (auto ok = check_multiplier(m); !ok) return std::unexpected(ok.error());
    return AtrCore::create(n);
}

// A kind whose state is an `atr` of period n and one `multiplier`, the rest in its initial state.
template <class Kind>
std::expected<Kind, IndicatorError> with_atr_and_multiplier(uint64_t n, double multiplier) {
    auto atr = atr_core_after_multipliers({multiplier}, n);
    if (!atr) return std::unexpected(atr.error());
    Kind kind;
    kind.atr = *atr;
    kind.multiplier = multiplier;
    return kind;
}

// The average true range after this input's candle; none without a candle or while it warms up.
inline std::optional<double> atr_of_candle(AtrCore& core, const IndicatorInput& input) {
    if (!input.candle) return std::nullopt;
    return atr_update(core, input.candle->high, input.candle->low, input.candle->close);
}

// The Chandelier stops: the highest high of the last n candles less a multiple of the average
// true range, and the lowest low plus as much. The windows advance on every candle, also while
// the average warms up.
struct ChandelierStage {
    AtrCore atr;
    HighLowWindow extremes;
    double multiplier = 0.0;

    // The multiplier, then the period rule on n.
    static std::expected<ChandelierStage, IndicatorError> create(uint64_t n, double multiplier) {
        auto atr = atr_core_after_multipliers({multiplier}, n);
        if (!atr) return std::unexpected(atr.error());
        return ChandelierStage{*atr, *HighLowWindow::create(n), multiplier};
    }

    struct Stops {
        double high_stop;  // below the highest high
        double low_stop;   // above the lowest low
    };
    // Both stops once the average has a value and the windows are full; none without a candle.
    std::optional<Stops> step(const IndicatorInput& input) {
        const auto range = atr_of_candle(atr, input);
        if (!input.candle) return std::nullopt;
        extremes.push(input.candle->high, input.candle->low);
        if (!range || !extremes.full()) return std::nullopt;
        const double d = *range * multiplier;
        return Stops{extremes.highest_high() - d, extremes.lowest_low() + d};
    }
};

}  // namespace tarvex::indicators
