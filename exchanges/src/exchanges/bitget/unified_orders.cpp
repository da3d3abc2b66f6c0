// A unified trading account's orders and balances on the v3 paths: ordinary orders and trigger
// strategy orders, which the venue keeps apart, placed with a client id each; cancelling and
// querying an order by its id alone, whichever kind it is and whether the venue named it by its
// order id or by its client id; every page of the open orders of both kinds; the assets.
#include <array>
#include <unordered_set>

#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/symbols.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::ExchangeError;
using model::OrderType;

// The prefix of the client ids the adapter makes; with its counter it stays within the venue's
// pattern.
constexpr std::string_view client_id_prefix = "tvex";
constexpr size_t most_client_id = 32;
// The open orders come at most 100 a page.
constexpr size_t rows_a_page = 100;
// A venue that hands out new cursors without end is not followed past this many pages.
constexpr size_t most_pages = 1'000;

// What both of the venue's patterns of a client id take: letters, digits, "_", "-" and ":", 1 to
// 32 of them.
bool client_id_reads(std::string_view id) {
    return !id.empty() && id.size() <= most_client_id && std::ranges::all_of(id, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == ':';
           });
}

// One place an id is looked up: the ordinary orders or the strategy orders, by the order id or by
// the client id.
struct Lookup {
    bool strategy;
    bool by_client;
};

// Where the venue holds an order this adapter met is asked first; any other id is asked as an
// ordinary order's id first, the way most ids are.
std::array<Lookup, 4> lookups(bool strategy_first, bool client_first) {
    std::array<Lookup, 4> order{};
    size_t at = 0;
    for (bool strategy : {strategy_first, !strategy_first})
        for (bool by_client : {client_first, !client_first}) order[at++] = Lookup{strategy, by_client};
    return order;
}

// The venue's answer that it holds no such order, so another lookup may.
bool unknown_order(const ExchangeError& error) { return error.get_if<ExchangeError::NotFound>() != nullptr; }

std::string_view id_key(const Lookup& lookup) { return lookup.by_client ? "clientOid" : "orderId"; }

}  // namespace

void BitgetAdapter::add_position_members(const OrderRequest& request, JsonBody& body) const {
    if (!futures_form()) return;
    // Hedge mode names the position: a buy opens a long and closes a short, a sell the reverse.
    if (hedge_mode_) {
        const bool long_side = (request.side == model::Side::Buy) != request.reduce_only;
        body.text("posSide", long_side ? "long" : "short");
    } else if (request.reduce_only) {
        body.text("reduceOnly", "yes");
    }
}

std::expected<JsonBody, ExchangeError> BitgetAdapter::unified_order_body(const OrderRequest& request) const {
    if (request.self_trade_prevention != SelfTradePrevention::None)
        return std::unexpected(unsupported_feature(bitget_venue().display_name, "self-trade prevention",
                                                   "the unified account's place-order takes no self-trade mode"));
    auto time_in_force = bitget_time_in_force(request, "timeInForce");
    if (!time_in_force) return std::unexpected(std::move(time_in_force.error()));
    auto spend = spot_spend(request);
    if (!spend) return std::unexpected(std::move(spend.error()));
    const bool limit = request.order_type == OrderType::Limit;
    JsonBody body;
    body.text("category", inst_type_)
        .text("symbol", bitget_inst_id(request.symbol))
        .text("side", bitget_side_text(request.side))
        .text("orderType", limit ? "limit" : "market")
        .text("qty", decimal_to_plain_text(spend->value_or(request.quantity)))
        .text("timeInForce", *time_in_force);
    // The venue reads a price on limit orders only.
    if (limit) body.text("price", decimal_to_plain_text(*request.price));
    add_position_members(request, body);
    return body;
}

std::expected<JsonBody, ExchangeError> BitgetAdapter::unified_strategy_body(const OrderRequest& request) const {
    const bool limit = request.order_type == OrderType::StopLimit;
    JsonBody body;
    body.text("category", inst_type_)
        .text("symbol", bitget_inst_id(request.symbol))
        .text("type", "trigger")
        .text("side", bitget_side_text(request.side))
        // A trigger order's quantity is in the base coin, a spot buy's too.
        .text("qty", decimal_to_plain_text(request.quantity))
        .text("triggerPrice", decimal_to_plain_text(*request.stop_price))
        // As on the classic paths: futures trigger at the mark price, spot at the traded price.
        .text("triggerBy", futures_form() ? "mark" : "market")
        .text("triggerOrderType", limit ? "limit" : "market");
    if (limit) body.text("triggerOrderPrice", decimal_to_plain_text(*request.price));
    add_position_members(request, body);
    return body;
}

std::expected<model::Order, ExchangeError> BitgetAdapter::unified_place_order(const OrderRequest& request) {
    if (auto checked = check_placement(request); !checked) return std::unexpected(std::move(checked.error()));
    if (futures_form() && isolated_margin_)
        return std::unexpected(unsupported_feature(bitget_venue().display_name, "isolated margin",
                                                   "the unified account's place-order takes no margin mode"));
    if (request.client_order_id && !client_id_reads(*request.client_order_id))
        return std::unexpected(ExchangeError::invalid_order(
            "Bitget: the client order id of a unified account's order must be 1 to 32 of A-Z, a-z, 0-9 and _-:"));
    const bool strategy = request.order_type == OrderType::StopMarket || request.order_type == OrderType::StopLimit;
    auto body = strategy ? unified_strategy_body(request) : unified_order_body(request);
    if (!body) return std::unexpected(std::move(body.error()));
    // Every order carries a client id: the venue may name a placed order by it alone.
    const std::string client_id = client_ids_.given_or_take(request.client_order_id, client_id_prefix);
    body->text("clientOid", client_id);

    auto data = bitget_signed_request(
        *this, net::HttpMethod::Post, strategy ? "/api/v3/trade/place-strategy-order" : "/api/v3/trade/place-order", "",
        body->write());
    if (!data) return std::unexpected(std::move(data.error()));
    auto placed = bitget_unified_order_ids(std::move(*data));
    if (!placed) return std::unexpected(std::move(placed.error()));
    std::string client = placed->clientOid.empty() ? client_id : std::move(placed->clientOid);
    // A reduce-only order that replaces an earlier one is answered without an order id: its
    // client id names it from then on.
    std::string id = std::move(placed->orderId);
    if (id.empty()) {
        id = client;
        client_named_ids_.remember(client);
    }
    if (strategy) strategy_ids_.remember(id);
    return accepted_order(request, std::move(id), std::move(client));
}

model::Order BitgetAdapter::named_by_placement(model::Order order) const {
    if (order.client_order_id && client_named_ids_.contains(*order.client_order_id)) order.id = *order.client_order_id;
    return order;
}

std::expected<void, ExchangeError> BitgetAdapter::unified_cancel_order(std::string_view order_id) {
    std::optional<ExchangeError> first_unknown;
    for (const Lookup& lookup : lookups(strategy_ids_.contains(order_id), client_named_ids_.contains(order_id))) {
        JsonBody body;
        body.text(id_key(lookup), order_id);
        auto data = bitget_signed_request(
            *this, net::HttpMethod::Post,
            lookup.strategy ? "/api/v3/trade/cancel-strategy-order" : "/api/v3/trade/cancel-order", "", body.write());
        if (data && lookup.strategy) {
            // The venue confirms a strategy order's cancellation by its code alone (its data is null).
            strategy_ids_.remember(order_id);
            return {};
        }
        if (data) {
            auto cancelled = bitget_unified_order_ids(model::BufferedValue(*data));
            if (!cancelled) return std::unexpected(std::move(cancelled.error()));
            if (cancelled->orderId.empty() && cancelled->clientOid.empty())
                return std::unexpected(bitget_unconfirmed("no cancelled order in the reply", *data));
            return {};
        }
        if (!unknown_order(data.error())) return std::unexpected(std::move(data.error()));
        if (!first_unknown) first_unknown = std::move(data.error());
    }
    return std::unexpected(std::move(*first_unknown));
}

std::expected<model::Order, ExchangeError> BitgetAdapter::unified_query_order(const model::Symbol& symbol,
                                                                       std::string_view order_id) {
    const BitgetLine line = futures_form() ? BitgetLine::Futures : BitgetLine::Spot;
    const ExchangeError not_held = ExchangeError::not_found("order " + std::string(order_id));
    std::optional<ExchangeError> first_unknown;
    bool strategies_read = false;
    for (const Lookup& lookup : lookups(strategy_ids_.contains(order_id), client_named_ids_.contains(order_id))) {
        std::expected<model::Order, ExchangeError> found = std::unexpected(not_held);
        if (!lookup.strategy) {
            const std::string query = std::string(id_key(lookup)) + "=" + bitget_query_value(order_id);
            auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v3/trade/order-info", query, "");
            if (!data) {
                found = std::unexpected(std::move(data.error()));
            } else if (!data->is_null()) {
                auto row = bitget_unified_order_row(std::move(*data));
                if (!row) return std::unexpected(std::move(row.error()));
                auto order = bitget_unified_order_from_row(std::move(*row), symbol, line);
                if (!order) return order;
                return named_by_placement(std::move(*order));
            }
        } else if (!strategies_read) {
            // No query takes a strategy order's id: it stands in its category's unfilled list
            // while it waits for its trigger and in the history once it is done.
            strategies_read = true;
            for (std::string_view path : {"/api/v3/trade/unfilled-strategy-orders", "/api/v3/trade/history-strategy-orders"}) {
                auto data = bitget_signed_request(*this, net::HttpMethod::Get, path,
                                                  "category=" + std::string(inst_type_) + "&type=trigger", "");
                if (!data) return std::unexpected(std::move(data.error()));
                auto rows = bitget_strategy_order_rows(std::move(*data));
                if (!rows) return std::unexpected(std::move(rows.error()));
                for (RawStrategyOrder& row : *rows) {
                    if (row.orderId != order_id && row.clientOid != order_id) continue;
                    auto order = bitget_strategy_order_from_row(std::move(row), symbol);
                    if (!order) return order;
                    strategy_ids_.remember(order->id);
                    return named_by_placement(std::move(*order));
                }
            }
        } else {
            continue;
        }
        if (!unknown_order(found.error())) return found;
        if (!first_unknown) first_unknown = std::move(found.error());
    }
    return std::unexpected(std::move(*first_unknown));
}

std::expected<std::vector<model::Order>, ExchangeError> BitgetAdapter::unified_open_orders(
    const std::optional<model::Symbol>& symbol) {
    const std::string category = "category=" + std::string(inst_type_);
    const std::string inst_id = symbol ? bitget_inst_id(*symbol) : std::string();
    std::string first_query = category;
    if (symbol) first_query.append("&symbol=").append(bitget_query_value(inst_id));
    first_query.append("&limit=").append(std::to_string(rows_a_page));

    std::vector<RawUnifiedOrder> rows;
    std::unordered_set<std::string> cursors;
    std::string query = first_query;
    for (size_t page = 0;; ++page) {
        if (page == most_pages)
            return std::unexpected(ExchangeError::deserialization("the open orders did not end within " +
                                                                  std::to_string(most_pages) + " pages"));
        auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v3/trade/unfilled-orders", query, "");
        if (!data) return std::unexpected(std::move(data.error()));
        auto read = bitget_unified_order_page(std::move(*data));
        if (!read) return std::unexpected(std::move(read.error()));
        const size_t count = read->list.size();
        std::ranges::move(read->list, std::back_inserter(rows));
        // A short page is the last; so is one without a cursor, or with one already followed.
        if (count < rows_a_page || read->cursor.empty() || !cursors.insert(read->cursor).second) break;
        query = first_query + "&cursor=" + bitget_query_value(read->cursor);
    }
    auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v3/trade/unfilled-strategy-orders",
                                      category + "&type=trigger", "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto strategy_rows = bitget_strategy_order_rows(std::move(*data));
    if (!strategy_rows) return std::unexpected(std::move(strategy_rows.error()));

    const BitgetLine line = futures_form() ? BitgetLine::Futures : BitgetLine::Spot;
    const auto market_of = [&](std::string_view text) { return symbol ? *symbol : split_by_quote_suffix(text); };
    std::vector<model::Order> orders;
    orders.reserve(rows.size() + strategy_rows->size());
    for (RawUnifiedOrder& row : rows) {
        model::Symbol market = market_of(row.symbol);
        auto order = bitget_unified_order_from_row(std::move(row), std::move(market), line);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(named_by_placement(std::move(*order)));
    }
    // The strategy list takes no market: a market asked for is picked from it here.
    for (RawStrategyOrder& row : *strategy_rows) {
        if (symbol && row.symbol != inst_id) continue;
        model::Symbol market = market_of(row.symbol);
        auto order = bitget_strategy_order_from_row(std::move(row), std::move(market));
        if (!order) return std::unexpected(std::move(order.error()));
        strategy_ids_.remember(order->id);
        orders.push_back(named_by_placement(std::move(*order)));
    }
    return orders;
}

std::expected<std::vector<model::Balance>, ExchangeError> BitgetAdapter::unified_balances() {
    auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v3/account/assets", "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    return bitget_unified_balances(std::move(*data));
}

}  // namespace tarvex::exchanges::bitget
