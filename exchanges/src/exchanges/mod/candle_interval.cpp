/*
 * Builds the "unsupported" error for an interval that no candle width matches, naming both the
 * exchange and the interval, so that no other width is silently substituted.
 */
#include "tarvex/exchanges/candle_interval.hpp"

#include <string>

namespace tarvex::exchanges {

model::ExchangeError unmatched_candle_interval(std::string_view display_name, std::string_view interval) {
    std::string message(display_name);
    message.append(": no candle width matches the interval ")
        .append(interval)
        .append("; candles of another width would be taken for it");
    return model::ExchangeError::exchange("unsupported", std::move(message));
}

}  // namespace tarvex::exchanges
