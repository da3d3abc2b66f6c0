#pragma once
// Where a candle closes within its range, weighted by its volume, and its typical price: shared by
// the accumulation lines, the money-flow oscillators and the volume-weighted prices.
#include <optional>

#include "tarvex/model/candle.hpp"

namespace tarvex::indicators {

// volume * ((close - low) - (high - close)) / (high - low); 0 for a candle without range.
inline double money_flow_volume(const model::Candle& c) {
    const double range = c.high - c.low;
    if (range == 0.0) return 0.0;
    return c.volume * (((c.close - c.low) - (c.high - c.close)) / range);
}

// ((high + low) + close) / 3, divided rather than multiplied by a third.
inline double typical_price(const model::Candle& c) { return ((c.high + c.low) + c.close) / 3.0; }

// Volume-weighted typical price since the first candle: nothing while no volume has traded.
struct CumulativeVwap {
    double sum_pv = 0.0;
    double sum_v = 0.0;

    std::optional<double> add(const model::Candle& c) {
        sum_pv = sum_pv + c.volume * typical_price(c);
        sum_v = sum_v + c.volume;
        if (sum_v == 0.0) return std::nullopt;
        return sum_pv / sum_v;
    }
};

}  // namespace tarvex::indicators
