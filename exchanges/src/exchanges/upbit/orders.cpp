// Orders: placing with the venue's refusals and the body's members in the venue's order,
// cancelling and querying by uuid, each taken only on the venue's order object, the open orders
// page by page, and the reading of the venue's order rows.
#include <unordered_set>

#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::upbit {
namespace {

using model::BufferedValue;
using model::OrderType;

// The most orders one answer of the open orders holds, which each request asks for.
constexpr size_t open_orders_page = 100;

// Exactly as the venue's rule reads: 18 blanks after "path;" and after "immediately".
constexpr std::string_view stop_refusal =
    ": trigger (stop) orders are not implemented on this path;                  sending one without its trigger "
    "price would execute immediately                  instead of resting";
static_assert(stop_refusal.size() == 174);

// The text of `key`, or `fallback` when it is missing or no text.
std::string_view order_text(const BufferedValue& value, std::string_view key, std::string_view fallback) {
    const std::string* text = optional_stream_text(value, key);
    return text != nullptr ? std::string_view(*text) : fallback;
}

model::Decimal order_decimal_or_zero(const BufferedValue& value, std::string_view key) {
    return upbit_decimal_field(value, key).value_or(model::Decimal{});
}

// The venue's time-in-force parameter, none for GTC, or the refusal of FOK on a market order.
std::expected<std::optional<std::string_view>, model::ExchangeError> order_time_in_force(const OrderRequest& request) {
    const bool limit = request.order_type == OrderType::Limit;
    switch (request.time_in_force) {
        case TimeInForce::Gtc: return std::nullopt;
        case TimeInForce::Ioc: return limit ? std::optional<std::string_view>("ioc") : std::nullopt;
        case TimeInForce::Fok: break;
    }
    if (limit) return std::optional<std::string_view>("fok");
    return std::unexpected(unsupported_feature(upbit_venue().display_name, "a FOK time-in-force on a market order",
                                               "Upbit accepts time_in_force only on a limit order"));
}

// The checks in their order; nothing is signed or sent before all of them pass.
std::expected<std::optional<std::string_view>, model::ExchangeError> order_checks(const OrderRequest& request) {
    const std::string_view venue = upbit_venue().display_name;
    if (request.order_type == OrderType::StopMarket || request.order_type == OrderType::StopLimit)
        return std::unexpected(model::ExchangeError::exchange("unsupported", std::string(venue).append(stop_refusal)));
    if (auto checked = check_order(request, StopOrders::NotPlaced); !checked) return std::unexpected(checked.error());
    if (request.post_only)
        return std::unexpected(unsupported_feature(venue, "post_only", "Upbit's order API carries no post-only flag"));
    if (request.self_trade_prevention != SelfTradePrevention::None)
        return std::unexpected(unsupported_feature(venue, "a self-trade-prevention policy",
                                                   "Upbit's order API carries no STP field"));
    if (request.reduce_only)
        return std::unexpected(
            unsupported_feature(venue, "reduce_only", "Upbit is spot-only and has no positions to reduce"));
    return order_time_in_force(request);
}

// The text of a reply as an error quotes it.
std::string order_reply_quote(const BufferedValue& reply) { return " (body: " + quote_reply(reply) + ")"; }

// A placement or a query is answered with the order object, which names its order by "uuid"; a
// reply naming no order confirms none.
std::expected<void, model::ExchangeError> order_names_an_order(const BufferedValue& reply) {
    const std::string* uuid = optional_stream_text(reply, "uuid");
    if (uuid == nullptr || uuid->empty())
        return std::unexpected(model::ExchangeError::deserialization("missing order uuid" + order_reply_quote(reply)));
    return {};
}

}  // namespace

std::expected<model::Order, model::ExchangeError> upbit_parse_order(const BufferedValue& value, model::Symbol symbol) {
    const std::string_view side = order_text(value, "side", "");
    model::Order order;
    if (side == "bid") order.side = model::Side::Buy;
    else if (side == "ask") order.side = model::Side::Sell;
    else return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(side)));
    const std::string_view state = order_text(value, "state", "wait");
    if (state == "wait" || state == "watch") order.status = model::OrderStatus::New;
    else if (state == "done") order.status = model::OrderStatus::Filled;
    else if (state == "cancel") order.status = model::OrderStatus::Canceled;
    else return std::unexpected(model::ExchangeError::deserialization("unknown state " + model::quoted_short(state)));
    const std::string_view type = order_text(value, "ord_type", "limit");
    order.order_type = type == "market" || type == "price" ? OrderType::Market : OrderType::Limit;
    order.id = std::string(order_text(value, "uuid", ""));
    if (const std::string_view identifier = order_text(value, "identifier", ""); !identifier.empty())
        order.client_order_id = std::string(identifier);
    order.symbol = std::move(symbol);
    order.quantity = order_decimal_or_zero(value, "volume");
    order.filled_quantity = order_decimal_or_zero(value, "executed_volume");
    if (auto price = upbit_decimal_field(value, "price"); price && *price > model::Decimal{}) order.price = *price;
    return order;
}

std::expected<model::Order, model::ExchangeError> upbit_open_order_row(const BufferedValue& value,
                                                                const std::optional<model::Symbol>& symbol) {
    if (symbol) return upbit_parse_order(value, *symbol);
    return upbit_parse_order(value, upbit_market_symbol(order_text(value, "market", "")));
}

std::expected<model::Order, model::ExchangeError> UpbitAdapter::place_order(const OrderRequest& request) {
    auto time_in_force = order_checks(request);
    if (!time_in_force) return std::unexpected(std::move(time_in_force.error()));
    auto spend = market_buy_quote_amount(request, QuoteSizedBuys::Upbit);
    if (!spend) return std::unexpected(std::move(spend.error()));
    const bool buy = request.side == model::Side::Buy;
    const std::string market = upbit_market_code(request.symbol);
    QueryParams params{{"market", market},
                       {"side", buy ? "bid" : "ask"},
                       {"ord_type", request.order_type == OrderType::Limit ? "limit" : buy ? "price" : "market"}};
    // A market buy ("price") names the total to spend as its price and has no volume.
    const std::string volume = decimal_to_plain_text(request.quantity);
    const std::string price = *spend ? decimal_to_plain_text(**spend)
                              : request.price ? decimal_to_plain_text(*request.price)
                                              : std::string();
    if (!*spend) params.emplace_back("volume", volume);
    if (*spend || request.price) params.emplace_back("price", price);
    if (*time_in_force) params.emplace_back("time_in_force", **time_in_force);
    if (request.client_order_id) params.emplace_back("identifier", *request.client_order_id);
    auto reply = upbit_signed_request(*this, net::HttpMethod::Post, "/v1/orders", params);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (auto named = order_names_an_order(*reply); !named) return std::unexpected(std::move(named.error()));
    return upbit_parse_order(*reply, request.symbol);
}

std::expected<void, model::ExchangeError> UpbitAdapter::cancel_order(const model::Symbol&, std::string_view order_id) {
    auto reply = upbit_signed_request(*this, net::HttpMethod::Delete, "/v1/order", {{"uuid", order_id}});
    if (!reply) return std::unexpected(std::move(reply.error()));
    // The venue answers a cancel with the order it cancels; nothing else confirms it.
    const std::string* uuid = optional_stream_text(*reply, "uuid");
    if (uuid == nullptr || *uuid != order_id)
        return std::unexpected(model::ExchangeError::deserialization("cancel not confirmed" + order_reply_quote(*reply)));
    return {};
}

std::expected<model::Order, model::ExchangeError> UpbitAdapter::query_order(const model::Symbol& symbol,
                                                                     std::string_view order_id) {
    auto reply = upbit_signed_request(*this, net::HttpMethod::Get, "/v1/order", {{"uuid", order_id}});
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (auto named = order_names_an_order(*reply); !named) return std::unexpected(std::move(named.error()));
    return upbit_parse_order(*reply, symbol);
}

std::expected<std::vector<model::Order>, model::ExchangeError> UpbitAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    const std::string market = symbol ? upbit_market_code(*symbol) : std::string();
    const std::string limit = std::to_string(open_orders_page);
    std::vector<model::Order> orders;
    std::unordered_set<std::string> listed;
    // Page after page until one holds less than a whole page: the venue answers at most
    // `open_orders_page` orders at a time, and an account may have more open.
    for (uint64_t page = 1;; ++page) {
        const std::string page_text = std::to_string(page);
        QueryParams params;
        if (symbol) params.emplace_back("market", market);
        // Both open states: an order waiting to be filled and a reserved one waiting for its trigger.
        params.insert(params.end(), {{"states[]", "wait"}, {"states[]", "watch"}, {"page", page_text},
                                     {"limit", limit}});
        auto reply = upbit_signed_request(*this, net::HttpMethod::Get, "/v1/orders/open", params);
        if (!reply) return std::unexpected(std::move(reply.error()));
        if (reply->kind() != BufferedValue::Kind::List)
            return std::unexpected(model::ExchangeError::deserialization("missing orders"));
        auto rows = convert_rows<model::Order>(reply->as_list(),
                                               [&](const BufferedValue& row) { return upbit_open_order_row(row, symbol); });
        if (!rows) return std::unexpected(std::move(rows.error()));
        // An order that moved to a later page while the pages were read (a newer one came before
        // it) is listed once.
        bool new_order = false;
        for (model::Order& order : *rows) {
            if (!order.id.empty() && !listed.insert(order.id).second) continue;
            new_order = new_order || !order.id.empty();
            orders.push_back(std::move(order));
        }
        if (rows->size() < open_orders_page) return orders;
        // A whole page of orders already listed: the venue is not paging, and reading on would
        // never end.
        if (!new_order)
            return std::unexpected(model::ExchangeError::deserialization("open orders page " + page_text +
                                                                         " holds no order not listed before"));
    }
}

}  // namespace tarvex::exchanges::upbit
