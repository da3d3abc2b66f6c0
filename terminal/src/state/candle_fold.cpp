// Candles of the market's timeframe, formed from its trades.
#include <cmath>

#include "tarvex/model/civil_date.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

using model::floor_div;

std::optional<model::Candle> fold_trade_into_candle(std::optional<model::Candle>& forming, int64_t timeframe_ms, double price,
                                             double quantity, int64_t time) {
    if (!std::isfinite(price) || !std::isfinite(quantity) || quantity < 0) return std::nullopt;
    int64_t start = 0;
    if (__builtin_mul_overflow(floor_div(time, timeframe_ms), timeframe_ms, &start)) return std::nullopt;

    const model::Candle opened{price, price, price, price, quantity, start};
    if (!forming) {
        forming = opened;
        return std::nullopt;
    }
    if (start > forming->timestamp) {
        const model::Candle completed = *forming;
        forming = opened;
        return completed;
    }
    // The same bucket, or a late trade of an earlier one: buckets never go back.
    forming->high = std::fmax(forming->high, price);
    forming->low = std::fmin(forming->low, price);
    forming->close = price;
    forming->volume = forming->volume + quantity;
    return std::nullopt;
}

}  // namespace tarvex::terminal
