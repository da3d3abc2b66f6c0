/*
 * Counts setups and countdowns over a stream of candles. Each candle first goes through the setup
 * count, where a completed setup picks the direction, and then through the sequential or the combo
 * countdown for that direction. Both steps compare it with earlier candles in a shared history, so
 * nothing is counted until that history reaches the longer lag. The signed readers give the state
 * as one number, positive for buy and negative for sell.
 */
#include "tarvex/indicators/td_sequential.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex::indicators {

std::expected<TdSequentialState, IndicatorError> TdSequentialState::create(uint64_t setup_lag, uint64_t setup_length,
                                                                            uint64_t countdown_lag,
                                                                            uint64_t countdown_length) {
    if (setup_lag == 0 || setup_length == 0 || countdown_lag == 0 || countdown_length == 0)
        return std::unexpected(IndicatorError::zero_period());
    TdSequentialState s;
    s.span = std::max(setup_lag, countdown_lag);
    s.history = Ring<model::Candle>(s.span + 1);
    s.setup_lag = setup_lag;
    s.setup_length = setup_length;
    s.countdown_lag = countdown_lag;
    s.countdown_length = countdown_length;
    return s;
}

bool TdSequentialState::advance(const model::Candle& candle, CountdownRule rule) {
    // Leaves exactly span earlier candles for the lookbacks. With lags 4 and 2, span is 4 and the
    // fifth candle is the first to be counted.
    if (history.size() == span + 1) history.pop();
    if (history.size() < span) {
        history.push(candle);
        return false;
    }
    // The setup first, so that the candle completing a setup can already be countdown candle 1.
    setup_step(candle);
    if (rule == CountdownRule::Sequential) {
        sequential_countdown(candle);
    } else {
        combo_countdown(candle);
    }
    // Stored only after both steps, so that back(1) in them is the previous candle and not this
    // one.
    history.push(candle);
    return true;
}

void TdSequentialState::setup_step(const model::Candle& candle) {
    switch (setup.count(candle.close, back(setup_lag).close, setup_length)) {
        case SetupSide::Buy:
            if (setup.buy == setup_length) turn(TdDirection::Buy);
            break;
        case SetupSide::Sell:
            if (setup.sell == setup_length) turn(TdDirection::Sell);
            break;
        case SetupSide::None: break;
    }
}

// A completed setup in the active direction leaves the countdown running; only one in the
// opposite direction (or the first) starts it over.
void TdSequentialState::turn(TdDirection to) {
    if (direction != to) {
        buy_countdown = 0;
        sell_countdown = 0;
        // NaN means no qualifier yet; a close left from the opposite direction must not hold back
        // the new final count.
        qualifier_close = std::numeric_limits<double>::quiet_NaN();
    }
    direction = to;
}

// Qualifying candles need not be consecutive: one that fails the comparison leaves the count as it
// is.
void TdSequentialState::sequential_countdown(const model::Candle& candle) {
    const model::Candle& compared = back(countdown_lag);
    uint64_t* count = nullptr;
    bool held_back = false;
    if (direction == TdDirection::Buy) {
        if (!(candle.close <= compared.low)) return;
        count = &buy_countdown;
        // The final count needs the candle's low at or below the qualifier close.
        held_back = !std::isnan(qualifier_close) && candle.low > qualifier_close;
    } else if (direction == TdDirection::Sell) {
        if (!(candle.close >= compared.high)) return;
        count = &sell_countdown;
        held_back = !std::isnan(qualifier_close) && candle.high < qualifier_close;
    } else {
        return;
    }
    // A finished countdown stays at its full length until a setup in the opposite direction resets
    // it.
    if (*count >= countdown_length) return;
    const uint64_t next = *count + 1;
    // With a length of 13, count 8 records the qualifier, and the count waits at 12 until a candle
    // meets it.
    if (next >= countdown_length && held_back) return;
    *count = next;
    // Written as a sum: with a countdown length below 6 no count records a qualifier.
    if (next + 5 == countdown_length) qualifier_close = candle.close;
}

void TdSequentialState::combo_countdown(const model::Candle& candle) {
    const model::Candle& compared = back(countdown_lag);
    const model::Candle& previous = back(1);
    if (direction == TdDirection::Buy) {
        // All three price conditions must hold on the same candle; no qualifier is used here.
        if (candle.close < previous.close && candle.close <= compared.low && candle.low <= previous.low &&
            buy_countdown < countdown_length)
            ++buy_countdown;
    } else if (direction == TdDirection::Sell) {
        if (candle.close > previous.close && candle.close >= compared.high && candle.high >= previous.high &&
            sell_countdown < countdown_length)
            ++sell_countdown;
    }
}

double TdSequentialState::signed_countdown() const {
    switch (direction) {
        case TdDirection::Buy: return static_cast<double>(buy_countdown);
        // A sell countdown of 9 reads as -9, and one of 0 as -0.0, which compares equal to 0.0.
        case TdDirection::Sell: return -static_cast<double>(sell_countdown);
        case TdDirection::None: break;
    }
    return 0.0;
}

double TdSequentialState::signed_direction() const {
    switch (direction) {
        case TdDirection::Buy: return 1.0;
        case TdDirection::Sell: return -1.0;
        case TdDirection::None: break;
    }
    return 0.0;
}

}  // namespace tarvex::indicators
