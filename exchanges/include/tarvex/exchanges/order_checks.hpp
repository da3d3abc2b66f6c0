#pragma once
// The sizing of a spot market buy at the venues that read such a buy's amount as the quote
// currency to spend. An order's quantity is always in the base asset, so these venues are sent
// quantity x price as the amount; a buy that gives no price cannot be sized and is refused
// before anything is signed or sent. Market sells, and every other order, stay in base units.
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/model/decimal.hpp"

namespace tarvex::exchanges {

// The venues whose spot market buys are sized in the quote currency; each refusal names its own.
enum class QuoteSizedBuys : uint8_t { Bitget, Gate, Htx, Upbit };

// None when `request` is not a market buy (its amount is then its quantity). For a market buy:
// quantity x price, exactly. `InvalidOrder` naming the venue when the request has no price
// ("{venue}: a spot market buy requires a price; the venue spends quantity x price of the quote
// currency"), when its price is not above zero ("{venue}: the price of a spot market buy must be
// positive"), or when the product does not fit a decimal without rounding ("{venue}: quantity x
// price of the spot market buy does not fit a decimal exactly").
std::expected<std::optional<model::Decimal>, model::ExchangeError> market_buy_quote_amount(const OrderRequest& request,
                                                                                    QuoteSizedBuys venue);

}  // namespace tarvex::exchanges
