#pragma once
// The state machine of the DeMark countdown kinds: a setup count on the candle history, the
// direction the last completed setup set, and a countdown in that direction. TdCountdown and
// TdSequential run it with the sequential countdown (closes through the low or high
// countdown-lag candles back, the final count held back until the candle trades through the
// qualifier close); TdCombo with the combo countdown (which also needs the close, and the low or
// high, to pass the previous candle's).
#include <cstdint>
#include <expected>
#include <limits>
#include <utility>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/td_setup.hpp"

namespace tarvex::indicators {

enum class TdDirection : uint8_t { None, Buy, Sell };

enum class CountdownRule : uint8_t { Sequential, Combo };

struct TdSequentialState {
    Ring<model::Candle> history;  // room for span + 1 candles
    uint64_t setup_lag = 0;
    uint64_t setup_length = 0;
    uint64_t countdown_lag = 0;
    uint64_t countdown_length = 0;
    uint64_t span = 0;  // the larger lag: the candles kept before the current one
    SetupCounts setup;
    uint64_t buy_countdown = 0;
    uint64_t sell_countdown = 0;
    TdDirection direction = TdDirection::None;
    // The close of the countdown candle five before the last, once recorded (the sequential rule).
    double qualifier_close = std::numeric_limits<double>::quiet_NaN();

    // A zero in any of the four is refused; there is no other bound (the parameter reader caps
    // each). TdCountdown, TdSequential and TdCombo all build this state.
    static std::expected<TdSequentialState, IndicatorError> create(uint64_t setup_lag, uint64_t setup_length,
                                                                   uint64_t countdown_lag, uint64_t countdown_length);

    // Folds one candle; false (nothing counted) while fewer than `span` candles came before it.
    bool advance(const model::Candle& candle, CountdownRule rule);

    // The countdown as the kinds answer it: + for buy, - for sell, 0 before any setup completed.
    double signed_countdown() const;
    double signed_direction() const;
    // The first answer comes with the candle after `span` candles of history.
    size_t warmup() const { return static_cast<size_t>(span) + 1; }

private:
    // The candle k candles before the current one, while the history holds exactly `span`.
    const model::Candle& back(uint64_t k) const { return history[span - k]; }
    void setup_step(const model::Candle& candle);
    void turn(TdDirection to);
    void sequential_countdown(const model::Candle& candle);
    void combo_countdown(const model::Candle& candle);
};

// A countdown kind built around a fresh state, its member `state`: TdCountdown, TdSequential
// and TdCombo all refuse and build alike.
template <class Kind>
std::expected<Kind, IndicatorError> with_countdown_state(uint64_t setup_lag, uint64_t setup_length,
                                                         uint64_t countdown_lag, uint64_t countdown_length) {
    auto state = TdSequentialState::create(setup_lag, setup_length, countdown_lag, countdown_length);
    if (!state) return std::unexpected(state.error());
    Kind kind;
    kind.state = std::move(*state);
    return kind;
}

}  // namespace tarvex::indicators
