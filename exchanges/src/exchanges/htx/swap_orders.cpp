// Linear-swap orders on the venue's V5 interfaces: placing (with the position side of the
// account's position mode), cancelling as far as the venue confirms it, querying, and the open
// orders read page by page until the venue has no more.
#include <unordered_set>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::OrderType;
using Kind = model::BufferedValue::Kind;

std::string_view swap_venue() { return htx_venue().display_name; }

// The most rows the venue answers a page of open orders with, and the most pages read: a venue
// that kept answering full pages of new orders would otherwise hold the caller for ever.
constexpr size_t swap_page_limit = 100;
constexpr size_t swap_most_pages = 1'000;

// The refusal of a stop order, which no V5 linear-swap interface at hand takes.
std::expected<void, model::ExchangeError> swap_no_stop(const OrderRequest& request) {
    if (request.order_type != OrderType::StopMarket && request.order_type != OrderType::StopLimit) return {};
    return std::unexpected(unsupported_feature(
        swap_venue(), request.order_type == OrderType::StopMarket ? "a stop market order" : "a stop limit order",
        "HTX's V5 linear-swap trading offers no conditional orders"));
}

// The venue's order type of a market or limit order, or the refusal of a request that its one
// `type` field cannot carry.
std::expected<std::string_view, model::ExchangeError> swap_order_type(const OrderRequest& request) {
    if (request.order_type == OrderType::Market) {
        if (request.post_only)
            return std::unexpected(unsupported_feature(swap_venue(), "post_only on a market order",
                                                       "HTX's post-only is the `post_only` type, a limit order"));
        return "market";
    }
    if (!request.post_only) return "limit";
    if (request.time_in_force != TimeInForce::Gtc)
        return std::unexpected(unsupported_feature(swap_venue(), "post_only together with a non-GTC time-in-force",
                                                   "a post-only order rests on the book, which an IOC or FOK order never does"));
    return "post_only";
}

// The venue's client id is a number from 1 to 2^63 - 1; any other text is left out rather than
// refused.
std::optional<uint64_t> swap_client_id(const std::optional<std::string>& given) {
    if (!given) return std::nullopt;
    auto number = parse_u64_text(*given);
    if (!number || *number == 0 || *number > uint64_t{INT64_MAX}) return std::nullopt;
    return *number;
}

// The position an order opens or closes. One-way: "both", a close marked by "reduce_only".
// Hedge: a buy opens long and a sell short; a reduce-only order closes the position its side
// closes (a sell the long one, a buy the short one).
void swap_position(JsonBody& body, const OrderRequest& request, PositionMode mode) {
    if (mode == PositionMode::OneWay) {
        body.text("position_side", "both").integer("reduce_only", request.reduce_only ? 1 : 0);
        return;
    }
    const bool buy = request.side == model::Side::Buy;
    body.text("position_side", buy != request.reduce_only ? "long" : "short");
}

// The order id a reply's "data" names.
std::optional<std::string> swap_reply_id(const BufferedValue* data) {
    return data != nullptr ? htx_id_member(*data, "order_id") : std::nullopt;
}

std::expected<void, model::ExchangeError> swap_usable_id(std::string_view order_id) {
    // An empty id names no order; the venue could read the request as one for every order.
    if (order_id.empty()) return std::unexpected(model::ExchangeError::invalid_order("order id is empty"));
    return {};
}

}  // namespace

std::expected<model::Order, model::ExchangeError> HtxAdapter::place_swap(const OrderRequest& request) {
    if (auto no_stop = swap_no_stop(request); !no_stop) return std::unexpected(std::move(no_stop.error()));
    auto volume = htx_contract_volume(request);
    if (!volume) return std::unexpected(std::move(volume.error()));
    auto type = swap_order_type(request);
    if (!type) return std::unexpected(std::move(type.error()));
    JsonBody body;
    body.text("contract_code", htx_contract_code(request.symbol))
        .text("margin_mode", "cross")
        .text("side", htx_side_text(request.side))
        .text("type", *type)
        .integer("volume", *volume);
    // A market order carries no price, even when the request holds one.
    if (request.order_type == OrderType::Limit) body.text("price", decimal_to_plain_text(*request.price));
    // GTC is the venue's default; the other two are written as its replies and examples write them.
    if (request.time_in_force == TimeInForce::Ioc) body.text("time_in_force", "ioc");
    if (request.time_in_force == TimeInForce::Fok) body.text("time_in_force", "fok");
    if (auto client = swap_client_id(request.client_order_id)) body.unsigned_integer("client_order_id", *client);
    swap_position(body, request, position_mode_);
    auto document = htx_v5_request(*this, net::HttpMethod::Post, "/v5/trade/order", {}, body.write());
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    if (data == nullptr || data->kind() != Kind::Object) return std::unexpected(missing_order_data_error());
    auto id = swap_reply_id(data);
    if (!id) return std::unexpected(missing_order_id_error());
    return accepted_order(request, std::move(*id), request.client_order_id);
}

std::expected<void, model::ExchangeError> HtxAdapter::cancel_swap(const model::Symbol& symbol, std::string_view order_id) {
    if (auto usable = swap_usable_id(order_id); !usable) return usable;
    JsonBody body;
    body.text("contract_code", htx_contract_code(symbol)).text("order_id", order_id);
    auto document = htx_v5_request(*this, net::HttpMethod::Post, "/v5/trade/cancel_order", {}, body.write());
    if (!document) return std::unexpected(std::move(document.error()));
    // The venue answers with the order it cancelled; anything else confirms nothing.
    if (swap_reply_id(document_member(*document, "data")) != order_id)
        return std::unexpected(cancel_unconfirmed_error(*document));
    return {};
}

std::expected<model::Order, model::ExchangeError> HtxAdapter::query_swap(const model::Symbol& symbol,
                                                                  std::string_view order_id) {
    if (auto usable = swap_usable_id(order_id); !usable) return std::unexpected(std::move(usable.error()));
    auto document = htx_v5_request(*this, net::HttpMethod::Get, "/v5/trade/order",
                                   {{"contract_code", htx_contract_code(symbol)}, {"order_id", std::string(order_id)}}, "");
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    if (data == nullptr || data->kind() == Kind::Null)
        return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    if (data->kind() != Kind::Object) return std::unexpected(missing_order_data_error());
    return htx_swap_order_from_row(symbol, *data);
}

std::expected<std::vector<model::Order>, model::ExchangeError> HtxAdapter::open_swap_orders(
    const std::optional<model::Symbol>& symbol) {
    std::vector<std::pair<std::string, std::string>> first{{"limit", std::to_string(swap_page_limit)}};
    if (symbol) first.emplace_back("contract_code", htx_contract_code(*symbol));
    std::vector<model::Order> orders;
    // Whether a page starts at its `from` row or after it, an order read already is not read twice.
    std::unordered_set<std::string> read;
    std::unordered_set<std::string> cursors;
    std::optional<std::string> from;
    for (size_t page = 0; page < swap_most_pages; ++page) {
        auto params = first;
        if (from) params.insert(params.end(), {{"direct", "next"}, {"from", *from}});
        auto document = htx_v5_request(*this, net::HttpMethod::Get, "/v5/trade/order/opens", params, "");
        if (!document) return std::unexpected(std::move(document.error()));
        const BufferedValue* rows = document_member(*document, "data");
        if (rows == nullptr || rows->kind() != Kind::List)
            return std::unexpected(model::ExchangeError::deserialization("missing orders"));
        for (const BufferedValue& row : rows->as_list()) {
            auto order = htx_swap_order_from_row(symbol, row);
            if (!order) return std::unexpected(std::move(order.error()));
            if (read.insert(order->id).second) orders.push_back(std::move(*order));
        }
        // A page shorter than the limit is the last.
        if (rows->as_list().size() < swap_page_limit) return orders;
        // The next page starts from the last row's "id", its "Query ID". A full page whose last
        // row names none, or one that leads back to a page asked already, leaves the rest of the
        // orders out of reach: the list would not be whole.
        from = htx_id_member(rows->as_list().back(), "id");
        if (!from)
            return std::unexpected(
                model::ExchangeError::deserialization("open orders page ends in an order without an id to page from"));
        if (!cursors.insert(*from).second)
            return std::unexpected(model::ExchangeError::deserialization("open orders pages do not advance past id " +
                                                                         model::quoted_short(*from)));
    }
    return std::unexpected(model::ExchangeError::deserialization("open orders run past " + std::to_string(swap_most_pages) +
                                                                 " pages"));
}

}  // namespace tarvex::exchanges::htx
