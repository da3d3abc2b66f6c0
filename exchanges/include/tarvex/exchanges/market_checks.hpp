#pragma once
// The checks every adapter path makes before it builds a request: that the path serves the
// market asked for, and the refusal of an order whose features the venue path cannot express.
#include <expected>
#include <initializer_list>
#include <span>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/market_kind.hpp"

namespace tarvex::exchanges {

// Passes when `market` is one of `supported`; otherwise `Exchange` with code "unsupported" and a
// message naming the venue (its display name, such as "HTX") and the market refused.
std::expected<void, model::ExchangeError> require_market(std::string_view exchange, model::MarketKind market,
                                                  std::span<const model::MarketKind> supported);
inline std::expected<void, model::ExchangeError> require_market(std::string_view exchange, model::MarketKind market,
                                                         std::initializer_list<model::MarketKind> supported) {
    return require_market(exchange, market, std::span<const model::MarketKind>(supported.begin(), supported.size()));
}

// `Exchange` with code "unsupported" for a request that combines fields the venue path cannot
// express; `feature` names the combination and `reason` the venue's rule.
model::ExchangeError unsupported_feature(std::string_view exchange, std::string_view feature, std::string_view reason);

// The refusal of a reduce-only order on a spot path, which holds balances and no position.
model::ExchangeError spot_reduce_only(std::string_view exchange);

}  // namespace tarvex::exchanges
