#pragma once
// The order an adapter is asked to place, and the checks every adapter makes before anything is
// signed or sent.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/order.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::exchanges {

enum class TimeInForce : uint8_t {
    Gtc,  // good till cancelled
    Ioc,  // immediate or cancel
    Fok,  // fill or kill
};

// What the venue does when the order would trade against another order of the same account.
enum class SelfTradePrevention : uint8_t {
    None,         // no policy is sent
    CancelMaker,  // cancel the resting order
    CancelTaker,  // cancel the incoming order
    CancelBoth,
};

struct OrderRequest {
    model::Symbol symbol;
    std::optional<std::string> client_order_id;  // some adapters make one up when absent
    model::Decimal quantity;                     // in base-asset units
    std::optional<model::Decimal> price;         // the limit price
    std::optional<model::Decimal> stop_price;    // the trigger price of the stop kinds
    model::Side side = model::Side::Buy;
    bool reduce_only = false;
    bool post_only = false;
    TimeInForce time_in_force = TimeInForce::Gtc;
    model::OrderType order_type = model::OrderType::Market;
    SelfTradePrevention self_trade_prevention = SelfTradePrevention::None;
};

// Whether an adapter's venue takes stop orders at all; one that does not (Upbit) skips the stop
// price check.
enum class StopOrders : uint8_t { Placed, NotPlaced };

// The shared refusals, in this order: "quantity must be positive", "limit order requires a
// price", "price must be positive", "stop order requires a stop price" (all `InvalidOrder`).
std::expected<void, model::ExchangeError> check_order(const OrderRequest& request, StopOrders stops = StopOrders::Placed);

// The order as a venue accepted it, before anything is filled: the request's market, side, type,
// quantity and price, status New, the venue's id and the client id the venue's rule gives.
model::Order accepted_order(const OrderRequest& request, std::string id, std::optional<std::string> client_order_id);

}  // namespace tarvex::exchanges
