// Placing, cancelling, querying and listing orders, with the order rows that replies and the
// private stream share.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bybit {
namespace {

using model::BufferedValue;
using model::FieldSpec;
using model::Presence;
using model::RecordSpec;
namespace fields = model::fields;

// Identity, side, type, status and quantity are required, while the rest may be missing and then
// stay empty texts. All numbers are kept as text here, so bybit_order_from_raw decides which of
// them may fail the order.
constexpr FieldSpec<RawOrder> raw_order_fields[] = {
    {"symbol", Presence::Defaulted, buffered_path_only<RawOrder>, fields::text<&RawOrder::symbol>},
    {"orderId", Presence::Required, buffered_path_only<RawOrder>, fields::text<&RawOrder::orderId>},
    {"orderLinkId", Presence::Defaulted, buffered_path_only<RawOrder>, fields::text<&RawOrder::orderLinkId>},
    {"side", Presence::Required, buffered_path_only<RawOrder>, fields::text<&RawOrder::side>},
    {"orderType", Presence::Required, buffered_path_only<RawOrder>, fields::text<&RawOrder::orderType>},
    {"orderStatus", Presence::Required, buffered_path_only<RawOrder>, fields::text<&RawOrder::orderStatus>},
    {"qty", Presence::Required, buffered_path_only<RawOrder>, fields::text<&RawOrder::qty>},
    {"cumExecQty", Presence::Defaulted, buffered_path_only<RawOrder>, fields::text<&RawOrder::cumExecQty>},
    {"price", Presence::Defaulted, buffered_path_only<RawOrder>, fields::text<&RawOrder::price>},
    {"avgPrice", Presence::Defaulted, buffered_path_only<RawOrder>, fields::text<&RawOrder::avgPrice>},
};
constexpr RecordSpec<RawOrder> raw_order{"struct RawOrder", "struct RawOrder with 10 elements", raw_order_fields};

struct OrderList {
    std::vector<RawOrder> list;
};

constexpr FieldSpec<OrderList> order_list_fields[] = {
    {"list", Presence::Required, buffered_path_only<OrderList>, value_records_field<&OrderList::list, raw_order>},
};
constexpr RecordSpec<OrderList> order_list{"struct OrderList", "struct OrderList with 1 element", order_list_fields};

// Read from the replies to both placing and cancelling.
struct CreateResult {
    std::string orderId;
    std::string orderLinkId;
};

// The order id is required, so a success reply without one counts as an error and not as an
// accepted order. The client id is optional, as an order may have been placed without one.
constexpr FieldSpec<CreateResult> create_fields[] = {
    {"orderId", Presence::Required, buffered_path_only<CreateResult>, fields::text<&CreateResult::orderId>},
    {"orderLinkId", Presence::Defaulted, buffered_path_only<CreateResult>, fields::text<&CreateResult::orderLinkId>},
};
constexpr RecordSpec<CreateResult> create_result{"struct CreateResult", "struct CreateResult with 2 elements",
                                                 create_fields};

model::ExchangeError row_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// Folds nine venue texts into five statuses. A text outside the list is an error, not a default,
// so a status added by the venue can't pass as an open or a finished order.
std::expected<model::OrderStatus, model::ExchangeError> order_status(std::string_view text) {
    using model::OrderStatus;
    // A stop order counts as New both while it waits for its trigger and once it has been
    // triggered.
    if (text == "New" || text == "Untriggered" || text == "Triggered") return OrderStatus::New;
    if (text == "PartiallyFilled") return OrderStatus::PartiallyFilled;
    if (text == "Filled") return OrderStatus::Filled;
    // An order cancelled after a partial fill is Canceled, and its filled quantity tells how much
    // was done. The spellings differ on purpose of the match: "Cancelled" has two l's,
    // "PartiallyFilledCanceled" one.
    if (text == "Cancelled" || text == "Deactivated" || text == "PartiallyFilledCanceled") return OrderStatus::Canceled;
    if (text == "Rejected") return OrderStatus::Rejected;
    return std::unexpected(row_fault("unknown status " + quote_reply(text)));
}

// Post-only shares one venue field with the time in force, so it is tested first and hides the
// other. place_order refuses the pair with anything but Gtc before calling this, so no wish of the
// caller is dropped unnoticed.
std::string_view time_in_force_text(const OrderRequest& request) {
    if (request.post_only) return "PostOnly";
    switch (request.time_in_force) {
        case TimeInForce::Ioc: return "IOC";
        case TimeInForce::Fok: return "FOK";
        case TimeInForce::Gtc: break;
    }
    return "GTC";
}

// None gives an empty text, which is no policy to send; the caller leaves the member out in that
// case.
std::string_view self_trade_text(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "CancelMaker";
        case SelfTradePrevention::CancelTaker: return "CancelTaker";
        case SelfTradePrevention::CancelBoth: return "CancelBoth";
        case SelfTradePrevention::None: break;
    }
    return {};
}

bool stop_type(model::OrderType type) {
    return type == model::OrderType::StopMarket || type == model::OrderType::StopLimit;
}

}  // namespace

// Lets the private stream read its order rows by the same field table as the REST replies, so both
// accept the same rows.
model::JsonResult<RawOrder> read_raw_order(BufferedValue&& value) { return read_value_record(std::move(value), raw_order); }

// Turns one venue row into an order. The symbol comes from the caller, who either asked for that
// market or has split the row's joined text. An unknown side, type or status and an unreadable
// quantity refuse the row; the filled quantity and the two prices never do.
std::expected<model::Order, model::ExchangeError> bybit_order_from_raw(model::Symbol symbol, const RawOrder& raw) {
    model::Order order;
    order.id = raw.orderId;
    // An empty text means the order has no client id, so the member is left unset and doesn't hold
    // an empty string.
    if (!raw.orderLinkId.empty()) order.client_order_id = raw.orderLinkId;
    if (raw.side == "Buy") {
        order.side = model::Side::Buy;
    } else if (raw.side == "Sell") {
        order.side = model::Side::Sell;
    } else {
        return std::unexpected(row_fault("unknown side " + quote_reply(raw.side)));
    }
    // Just the two execution kinds are told apart. An order placed as StopLimit was sent as
    // "Limit" and reads back as Limit.
    if (raw.orderType == "Market") {
        order.order_type = model::OrderType::Market;
    } else if (raw.orderType == "Limit") {
        order.order_type = model::OrderType::Limit;
    } else {
        return std::unexpected(row_fault("unknown order type " + quote_reply(raw.orderType)));
    }
    auto status = order_status(raw.orderStatus);
    if (!status) return std::unexpected(std::move(status.error()));
    order.status = *status;
    auto quantity = parse_decimal(raw.qty);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.quantity = *quantity;
    // These last three values aren't tested for failure, unlike the quantity above, because a row
    // without a fill or a price still describes a usable order.
    order.filled_quantity = parse_decimal_or_null(raw.cumExecQty);
    order.price = positive_decimal(raw.price);
    order.average_price = positive_decimal(raw.avgPrice);
    order.symbol = std::move(symbol);
    return order;
}

std::expected<std::vector<RawOrder>, model::ExchangeError> bybit_order_list(BufferedValue&& result) {
    auto list = read_value_reply(std::move(result), order_list);
    if (!list) return std::unexpected(std::move(list.error()));
    // The list is a member of a local, which a plain return would copy; the explicit move hands
    // the rows over.
    return std::move(list->list);
}

// Refuses what can't be sent, builds the body, sends it signed and reads the ids from the reply.
// All the checks come before the request, so a refused order never reaches the venue.
std::expected<model::Order, model::ExchangeError> BybitAdapter::place_order(const OrderRequest& request) {
    if (request.reduce_only && spot_category())
        return std::unexpected(spot_reduce_only(bybit_venue().display_name));
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    // The venue's one timeInForce field can't carry both wishes. Without this check a post-only
    // Ioc request would go out as plain "PostOnly".
    if (request.post_only && request.time_in_force != TimeInForce::Gtc)
        return std::unexpected(unsupported_feature(bybit_venue().display_name,
                                                   "post_only together with a non-GTC time-in-force",
                                                   "`PostOnly` is one of the values Bybit's `timeInForce` field takes"));
    const bool buy = request.side == model::Side::Buy;
    // A stop order is sent as the kind it becomes once triggered: StopLimit as "Limit" and
    // StopMarket as "Market". The trigger itself is added further down.
    const bool limit_kind =
        request.order_type == model::OrderType::Limit || request.order_type == model::OrderType::StopLimit;
    JsonBody body;
    body.text("category", category_)
        .text("symbol", request.symbol.base + request.symbol.quote)
        .text("side", buy ? "Buy" : "Sell")
        .text("orderType", limit_kind ? "Limit" : "Market")
        .text("qty", decimal_to_plain_text(request.quantity))
        .text("timeInForce", time_in_force_text(request));
    // A post-only market order goes out as asked: the venue judges the combination.
    if (request.price) body.text("price", decimal_to_plain_text(*request.price));
    // Optional members are written when they have something to say and otherwise left out, not
    // sent empty or false.
    if (request.client_order_id) body.text("orderLinkId", *request.client_order_id);
    if (request.reduce_only) body.boolean("reduceOnly", true);
    // In hedge mode the index names the position, not the order's side. Opening with a buy and
    // reducing with a sell both give 1; opening with a sell and reducing with a buy both give 2.
    // Spot has no such positions, so the member is left out there.
    if (!spot_category() && position_mode_ == PositionMode::Hedge)
        body.integer("positionIdx", buy != request.reduce_only ? 1 : 2);
    if (request.self_trade_prevention != SelfTradePrevention::None)
        body.text("smpType", self_trade_text(request.self_trade_prevention));
    if (stop_type(request.order_type)) {
        // Both stop types must have a stop price by this point, as it is read without a test. The
        // direction follows the side: 1 for a buy, 2 for a sell.
        body.text("triggerPrice", decimal_to_plain_text(*request.stop_price)).integer("triggerDirection", buy ? 1 : 2);
        if (spot_category()) body.text("orderFilter", "StopOrder");
    }
    // Spot sizes a market buy in the quote coin unless told otherwise; the request's quantity is
    // always in the base coin.
    if (spot_category() && !limit_kind) body.text("marketUnit", "baseCoin");
    // The query is empty, so the signature covers the body. The body is written out once and the
    // same text is signed and sent.
    auto result = bybit_signed_request(*this, net::HttpMethod::Post, "/v5/order/create", "", body.write());
    if (!result) return std::unexpected(std::move(result.error()));
    auto created = read_value_reply(std::move(*result), create_result);
    if (!created) return std::unexpected(std::move(created.error()));
    // The venue's reply decides the client id, not the request.
    std::optional<std::string> client_order_id;
    if (!created->orderLinkId.empty()) client_order_id = std::move(created->orderLinkId);
    // Just the ids come from the reply; the other details of the returned order are drawn from the
    // request.
    return accepted_order(request, std::move(created->orderId), std::move(client_order_id));
}

std::expected<void, model::ExchangeError> BybitAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    JsonBody body;
    body.text("category", category_).text("orderId", order_id).text("symbol", symbol.base + symbol.quote);
    auto result = bybit_signed_request(*this, net::HttpMethod::Post, "/v5/order/cancel", "", body.write());
    if (!result) return std::unexpected(std::move(result.error()));
    // The venue confirms a cancel with the order's ids, as it confirms a placement; a success
    // envelope without them confirms nothing.
    auto cancelled = read_value_reply(std::move(*result), create_result);
    if (!cancelled) return std::unexpected(std::move(cancelled.error()));
    // The ids serve as proof of the confirmation and aren't handed on.
    return {};
}

// Asks for one order by its id. The id is percent-encoded because it is free text from the caller.
std::expected<model::Order, model::ExchangeError> BybitAdapter::query_order(const model::Symbol& symbol,
                                                                     std::string_view order_id) {
    const std::string query = "category=" + std::string(category_) + "&symbol=" +
                              percent_encode(symbol.base + symbol.quote) + "&orderId=" + percent_encode(order_id);
    auto result = bybit_signed_request(*this, net::HttpMethod::Get, "/v5/order/realtime", query, "");
    if (!result) return std::unexpected(std::move(result.error()));
    auto rows = bybit_order_list(std::move(*result));
    if (!rows) return std::unexpected(std::move(rows.error()));
    // No rows is a valid answer meaning the venue doesn't list the order, so it is reported as not
    // found. Otherwise the first row is taken.
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    return bybit_order_from_raw(symbol, rows->front());
}

// Lists the orders of one market, or of the whole category when no symbol is given. One unreadable
// row fails the call, so a caller never takes a partial list for a full one.
std::expected<std::vector<model::Order>, model::ExchangeError> BybitAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    std::string query = "category=" + std::string(category_);
    if (symbol) query += "&symbol=" + percent_encode(symbol->base + symbol->quote);
    auto result = bybit_signed_request(*this, net::HttpMethod::Get, "/v5/order/realtime", query, "");
    if (!result) return std::unexpected(std::move(result.error()));
    auto rows = bybit_order_list(std::move(*result));
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<model::Order> orders;
    orders.reserve(rows->size());
    for (const RawOrder& row : *rows) {
        // With no symbol asked for, each row may belong to a different market, so the symbol is
        // split out of the row's own joined text.
        auto order = bybit_order_from_raw(symbol ? *symbol : split_by_quote_suffix(row.symbol), row);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::bybit
