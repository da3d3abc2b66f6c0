#pragma once
// A venue whose candle widths do not include the interval asked for refuses the request rather
// than answer with candles of another width, which a chart or a backfill would take for the
// interval's own. Nothing is sent.
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"

namespace tarvex::exchanges {

// `Exchange` with code "unsupported": "{display name}: no candle width matches the interval
// {interval}; candles of another width would be taken for it".
model::ExchangeError unmatched_candle_interval(std::string_view display_name, std::string_view interval);

}  // namespace tarvex::exchanges
