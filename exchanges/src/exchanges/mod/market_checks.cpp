/*
 * Builds the "unsupported" errors for a market or order feature that a client cannot express, each
 * starting with the exchange's name.
 */
#include "tarvex/exchanges/market_checks.hpp"

#include <algorithm>
#include <string>

namespace tarvex::exchanges {

// Succeeds when market is in supported, so an empty list refuses every market.
std::expected<void, model::ExchangeError> require_market(std::string_view exchange, model::MarketKind market,
                                                  std::span<const model::MarketKind> supported) {
    if (std::find(supported.begin(), supported.end(), market) != supported.end()) return {};
    // The run of blanks is part of the message as users have always seen it.
    std::string message(exchange);
    message.append(": ")
        .append(model::market_kind_description(market))
        .append(" is not routed by this client; the request would reach                  a different market than "
                "the one asked for");
    return std::unexpected(model::ExchangeError::exchange("unsupported", std::move(message)));
}

// Only builds the error; the caller has to return it in place of sending the order. The feature
// opens the sentence and the reason goes inside the brackets, so both should be phrases without a
// full stop.
model::ExchangeError unsupported_feature(std::string_view exchange, std::string_view feature, std::string_view reason) {
    std::string message(exchange);
    message.append(": ")
        .append(feature)
        .append(" cannot be expressed on this order path (")
        .append(reason)
        .append(");                  sending the order without it would place a different order than requested");
    return model::ExchangeError::exchange("unsupported", std::move(message));
}

model::ExchangeError spot_reduce_only(std::string_view exchange) {
    return unsupported_feature(exchange, "reduce_only on a spot order",
                               "spot holds balances, not positions, and has none to reduce");
}

}  // namespace tarvex::exchanges
