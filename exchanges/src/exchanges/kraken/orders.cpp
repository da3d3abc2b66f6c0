// Orders: placing on the spot form (AddOrder) and the Futures form (sendorder) with the refusals
// of what neither can express, querying, cancelling, the open orders, and both order readers.
#include <algorithm>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::OrderStatus;
using model::OrderType;
using Kind = model::BufferedValue::Kind;

std::string_view order_venue() { return kraken_venue().display_name; }
std::string_view order_side_text(model::Side side) { return side == model::Side::Buy ? "buy" : "sell"; }
bool order_stop_kind(OrderType type) { return type == OrderType::StopMarket || type == OrderType::StopLimit; }
bool order_limit_kind(OrderType type) { return type == OrderType::Limit || type == OrderType::StopLimit; }

model::ExchangeError order_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// An absent text and an empty one look the same to the caller. The view points at the string found
// in the reply, so it must not outlive that document.
std::string_view order_text_or_empty(const BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

// For figures an order can be read without: a failure becomes "no value" here, whereas a required
// figure such as the spot "vol" goes through kraken_decimal_field directly so that its error
// reaches the caller.
std::optional<Decimal> order_readable(const BufferedValue& object, std::string_view key) {
    auto value = kraken_decimal_field(object, key);
    return value ? std::optional<Decimal>(*value) : std::nullopt;
}

// Turns zero and negative values into no value, so a price given as 0 is reported as absent and
// not as a price of zero.
std::optional<Decimal> order_positive(std::optional<Decimal> value) {
    return value && *value > Decimal{} ? value : std::nullopt;
}

// An empty id is treated as no client id at all.
std::optional<std::string> order_client_id(const BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

// The match is exact and in lower case. A side that is absent arrives as an empty text and is
// refused like an unknown word, so an order is never read with a guessed side.
std::expected<model::Side, model::ExchangeError> order_side(std::string_view text) {
    if (text == "buy") return model::Side::Buy;
    if (text == "sell") return model::Side::Sell;
    return std::unexpected(order_fault("unknown side " + model::quoted_short(text)));
}

// The Futures status words, tried in order: the first part the lower-cased text holds decides.
OrderStatus futures_status(std::string_view text) {
    // The order of the tests matters: "partiallyFilled" also contains "filled", so the partial
    // test has to come before the filled one, and a cancelled order whose text also mentions a
    // fill is still Canceled. A text that matches no part, the empty one included, falls through
    // to New.
    const std::string lower = ascii_lowercase(text);
    const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    if (has("cancel") || has("expired")) return OrderStatus::Canceled;
    if (has("reject")) return OrderStatus::Rejected;
    if (has("partial")) return OrderStatus::PartiallyFilled;
    if (has("fully") || has("filled") || has("executed")) return OrderStatus::Filled;
    return OrderStatus::New;
}

// The Futures "orderType" of a request, or the refusal of what it cannot express.
std::expected<std::string_view, model::ExchangeError> futures_order_type(const OrderRequest& request) {
    // Good-till-cancelled and immediate-or-cancel pass; another time in force is refused here,
    // before a form is built, and not silently sent as something else.
    if (request.time_in_force != TimeInForce::Gtc && request.time_in_force != TimeInForce::Ioc)
        return std::unexpected(unsupported_feature(order_venue(), "a FOK time-in-force",
                                                   "Kraken Futures orderType is mkt, lmt, post or ioc"));
    const bool ioc = request.time_in_force == TimeInForce::Ioc;
    // "ioc" and "post" are both values of the one orderType field, so a limit order asking for
    // both cannot be written. This check also makes the order of the conditions in the Limit case
    // below harmless.
    if (order_limit_kind(request.order_type) && ioc && request.post_only)
        return std::unexpected(unsupported_feature(order_venue(), "post_only together with an IOC time-in-force",
                                                   "both are Kraken Futures order types and only one is sent"));
    switch (request.order_type) {
        case OrderType::Market: return "mkt";
        case OrderType::Limit: return ioc ? "ioc" : request.post_only ? "post" : "lmt";
        // Both stop kinds share this word. What tells them apart in the form is the limitPrice
        // that kraken_place_order adds when the request has a price.
        default: return "stp";
    }
}

std::string plain(const Decimal& value) { return decimal_to_plain_text(value); }

// The spot "ordertype" words the venue lists: the triggered kinds are stop orders, executed at
// market or at a limit once triggered; settling a position is done at market.
std::optional<OrderType> spot_order_type(std::string_view text) {
    constexpr std::pair<std::string_view, OrderType> types[] = {
        {"market", OrderType::Market},
        {"limit", OrderType::Limit},
        {"stop-loss", OrderType::StopMarket},
        {"take-profit", OrderType::StopMarket},
        {"trailing-stop", OrderType::StopMarket},
        {"stop-loss-limit", OrderType::StopLimit},
        {"take-profit-limit", OrderType::StopLimit},
        {"trailing-stop-limit", OrderType::StopLimit},
        {"settle-position", OrderType::Market},
    };
    // An unknown word gives no type rather than a default, which leaves kraken_read_spot_order to
    // report it by name.
    for (const auto& [word, type] : types)
        if (word == text) return type;
    return std::nullopt;
}

// The limit price a spot order's description states: "price" for the plain kinds; for a
// triggered kind "price" is the trigger, so a stop that executes at a limit has it in "price2"
// and one that executes at market has none. A price may be stated relative to the market or the
// trigger ("+50.0000%", "#5.0", "+1.0"): no price of its own, as any text that does not read.
std::expected<std::optional<Decimal>, model::ExchangeError> spot_limit_price(const BufferedValue& descr,
                                                                      std::optional<OrderType> type) {
    // With type unset, for a word outside the table, the plain "price" is still tried; the caller
    // refuses the order afterwards.
    if (type == OrderType::StopMarket) return std::nullopt;
    const BufferedValue* price = document_member(descr, type == OrderType::StopLimit ? "price2" : "price");
    if (price == nullptr) return std::nullopt;
    if (price->kind() == Kind::Text) {
        // Tested before parsing because "+1.0" is an offset that looks like a number and must not
        // be taken for a price of 1.0.
        if (price->as_text().starts_with('+')) return std::nullopt;
        return positive_decimal(price->as_text());
    }
    // A price sent as something other than text has to convert, or the order fails to read. A zero
    // is returned as it is; kraken_read_spot_order drops it through order_positive.
    auto value = json_decimal(*price);
    if (!value) return std::unexpected(std::move(value.error()));
    return *value;
}

// What the order readers read of their replies; nothing else of them is built.
constexpr model::KeptMember description_members[] = {{"price"}, {"price2"}, {"type"}, {"ordertype"}, {"pair"}};
constexpr model::KeptValue description{description_members, nullptr, true, false};
// Two different figures are called "price": the one inside "descr" is the order's stated price,
// and the one kept here at the order's own level becomes the average price.
constexpr model::KeptMember spot_order_members[] = {{"descr", &description}, {"status"}, {"vol"}, {"vol_exec"},
                                                    {"price"}, {"cl_ord_id"}};
constexpr model::KeptValue spot_order{spot_order_members, nullptr, true, false};
// Queried orders stand under their ids.
constexpr model::KeptValue spot_orders_by_id{{}, &spot_order, false};
// Open orders have the same shape as queried ones, one level deeper under "open", so both replies
// are read through the same entry description. A field added to kraken_read_spot_order has to be
// listed there, or it will not be in the document.
constexpr model::KeptMember spot_open_members[] = {{"open", &spot_orders_by_id}};
constexpr model::KeptValue spot_open{spot_open_members};
constexpr model::KeptMember spot_placed_members[] = {{"txid"}};
constexpr model::KeptValue spot_placed{spot_placed_members};

// These fields are repeated in futures_order_members, because kraken_read_futures_order takes them
// from whichever level holds them. A field added for the reader belongs in both lists.
constexpr model::KeptMember futures_nested_members[] = {{"filled"},   {"filledSize"}, {"quantity"},  {"unfilledSize"},
                                                        {"side"},     {"cliOrdId"},   {"orderType"}, {"limitPrice"}};
constexpr model::KeptValue futures_nested{futures_nested_members, nullptr, true, false};
// A listed order holds its fields in "order" or beside its status.
constexpr model::KeptMember futures_order_members[] = {
    {"order", &futures_nested}, {"status"},   {"symbol"},    {"order_id"},  {"filled"},     {"filledSize"},
    {"quantity"},               {"unfilledSize"}, {"side"},  {"cliOrdId"},  {"orderType"},  {"limitPrice"}};
constexpr model::KeptValue futures_order{futures_order_members};
constexpr model::KeptMember futures_status_members[] = {{"orders", &futures_order}};
constexpr model::KeptValue futures_status_reply{futures_status_members};
constexpr model::KeptMember futures_open_members[] = {{"openOrders", &futures_order}};
constexpr model::KeptValue futures_open{futures_open_members};
constexpr model::KeptMember sent_members[] = {{"order_id"}, {"status"}};
constexpr model::KeptValue sent{sent_members};
constexpr model::KeptMember futures_sent_members[] = {{"sendStatus", &sent}};
constexpr model::KeptValue futures_sent{futures_sent_members};

// A reply the venue did not confirm with: what is missing, and the reply quoted short.
model::ExchangeError order_unconfirmed(std::string_view missing, const BufferedValue& reply) {
    return order_fault(std::string(missing) + " (reply: " + quote_reply(reply) + ")");
}

// The spot cancellation's result counts the orders it cancelled, or says they are pending.
std::expected<void, model::ExchangeError> spot_cancel_confirmed(const BufferedValue& result) {
    // Either sign is enough: a count of 1 confirms, and so does "pending" set to true with a count
    // of 0. A count of 0 without it is an error that quotes the reply. The kinds are checked
    // before the values are taken, so a count of another kind does not confirm.
    const BufferedValue* count = document_member(result, "count");
    const BufferedValue* pending = document_member(result, "pending");
    if (count != nullptr && count->kind() == Kind::Unsigned && count->as_unsigned() > 0) return {};
    if (pending != nullptr && pending->kind() == Kind::Bool && pending->as_bool()) return {};
    return std::unexpected(order_unconfirmed("no order cancelled", result));
}

// The Futures cancellation states its outcome in "cancelStatus": "cancelled", or why not.
std::expected<void, model::ExchangeError> futures_cancel_confirmed(const BufferedValue& reply, std::string_view order_id) {
    // The steps run from no outcome to a known one: a missing status is a malformed reply,
    // "cancelled" succeeds, and "notFound" becomes a not-found error naming the order. The
    // remaining words are reported as a rejection with the venue's word, shortened, as the reason.
    const BufferedValue* outcome = document_member(reply, "cancelStatus");
    const std::string* status = outcome != nullptr ? optional_stream_text(*outcome, "status") : nullptr;
    if (status == nullptr) return std::unexpected(order_unconfirmed("missing cancelStatus", reply));
    if (*status == "cancelled") return {};
    if (*status == "notFound") return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    return std::unexpected(model::ExchangeError::order_rejected(model::short_text(*status), std::string()));
}

}  // namespace

// Matches parts of the lower-cased text, so "LMT", "limit" and "post" count as limit orders while
// "mkt" does not. Post counts because a post-only order is sent as a type of its own and still
// carries a limit price.
bool kraken_futures_is_limit(std::string_view order_type) {
    const std::string lower = ascii_lowercase(order_type);
    return lower.find("lmt") != std::string::npos || lower.find("limit") != std::string::npos ||
           lower.find("post") != std::string::npos;
}

// Builds the order from two levels: side, type and limit price come from "descr", while status,
// quantities and average price come from the entry itself. An unknown side, type or status fails
// the read; the filled quantity and the prices may be absent.
std::expected<model::Order, model::ExchangeError> kraken_read_spot_order(const model::Symbol& symbol, std::string_view id,
                                                                  const BufferedValue& order) {
    // Stands in for an absent "descr" so that the reads below need no null checks. Its side text
    // is empty, so such an order ends as an unknown side.
    static const BufferedValue no_description;
    const BufferedValue* found = document_member(order, "descr");
    const BufferedValue& descr = found != nullptr ? *found : no_description;
    const std::string_view type_text = order_text_or_empty(descr, "ordertype");
    const std::optional<OrderType> order_type = spot_order_type(type_text);
    auto limit = spot_limit_price(descr, order_type);
    if (!limit) return std::unexpected(std::move(limit.error()));
    auto side = order_side(order_text_or_empty(descr, "type"));
    if (!side) return std::unexpected(std::move(side.error()));
    if (!order_type) return std::unexpected(order_fault("unknown order type " + model::quoted_short(type_text)));
    const std::string_view status_text = order_text_or_empty(order, "status");
    OrderStatus status;
    // A partly filled order stays New here and shows its progress in filled_quantity alone: "open"
    // with vol 2 and vol_exec 0.5 is read as New with 0.5 filled.
    if (status_text == "pending" || status_text == "open") status = OrderStatus::New;
    else if (status_text == "closed") status = OrderStatus::Filled;
    else if (status_text == "canceled") status = OrderStatus::Canceled;
    else if (status_text == "expired") status = OrderStatus::Expired;
    else return std::unexpected(order_fault("unknown status " + model::quoted_short(status_text)));
    // The one figure that must be readable; without it the order is refused with the field's own
    // error.
    auto quantity = kraken_decimal_field(order, "vol");
    if (!quantity) return std::unexpected(std::move(quantity.error()));

    model::Order read;
    read.id = std::string(id);
    if (const std::string* client = optional_stream_text(order, "cl_ord_id")) read.client_order_id = *client;
    read.symbol = symbol;
    read.side = *side;
    read.order_type = *order_type;
    read.status = status;
    read.quantity = *quantity;
    read.filled_quantity = order_readable(order, "vol_exec").value_or(Decimal{});
    // The limit comes from the description and the average from the entry's own "price". Either is
    // left unset when it is zero, as the average is before a fill.
    read.price = order_positive(*limit);
    read.average_price = order_positive(order_readable(order, "price"));
    return read;
}

// Shared by query_order and open_orders, whose replies differ in shape. The id is the caller's, so
// it is not looked for in the element here.
std::expected<model::Order, model::ExchangeError> kraken_read_futures_order(const model::Symbol& symbol, std::string_view id,
                                                                     const BufferedValue& element) {
    const BufferedValue* nested = document_member(element, "order");
    // The fields are taken from the nested "order" when there is one and from the element itself
    // otherwise. The status is the exception: it is read from the element in both shapes.
    const BufferedValue& o = nested != nullptr ? *nested : element;
    const std::optional<Decimal> filled = order_readable(o, "filled");
    // "filled" wins when it can be read, "filledSize" is the fallback, and with neither the order
    // counts as unfilled.
    const Decimal filled_quantity = filled ? *filled : order_readable(o, "filledSize").value_or(Decimal{});
    Decimal quantity;
    if (auto stated = order_readable(o, "quantity")) {
        quantity = *stated;
    } else {
        // Without a stated total, the quantity is what is filled plus what is left: 3 filled and
        // an unfilledSize of 7 make 10. A sum that does not fit is an error rather than a wrapped
        // figure.
        auto sum = model::checked_add(filled_quantity, order_readable(o, "unfilledSize").value_or(Decimal{}));
        if (!sum) return std::unexpected(order_fault("order quantity out of range"));
        quantity = *sum;
    }
    auto side = order_side(order_text_or_empty(o, "side"));
    if (!side) return std::unexpected(std::move(side.error()));

    model::Order read;
    read.id = std::string(id);
    read.client_order_id = order_client_id(o, "cliOrdId");
    read.symbol = symbol;
    read.side = *side;
    read.order_type = kraken_futures_is_limit(order_text_or_empty(o, "orderType")) ? OrderType::Limit : OrderType::Market;
    // Read from the element and not from the nested order, where the keep list does not even name
    // a status.
    read.status = futures_status(order_text_or_empty(element, "status"));
    read.quantity = quantity;
    read.filled_quantity = filled_quantity;
    read.price = order_positive(order_readable(o, "limitPrice"));
    return read;
}

// Refuses what the interface cannot express before a request goes out, then hands over to the form
// of the market. Reduce-only is refused on spot, hedge mode on Futures, and self-trade prevention
// on both. The time-in-force refusals are left to the two form builders, since they differ between
// them.
std::expected<model::Order, model::ExchangeError> KrakenAdapter::place_order(const OrderRequest& request) {
    if (request.reduce_only && !futures())
        return std::unexpected(spot_reduce_only(order_venue()));
    if (futures() && hedge_)
        return std::unexpected(model::ExchangeError::exchange(
            "unsupported", "Kraken Futures is one-way only; PositionMode::Hedge cannot be                           "
                           "expressed on its orders"));
    // The form builders dereference stop_price for stop orders without testing it, so they rely on
    // this check having run first and must not be called around it.
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    if (request.self_trade_prevention != SelfTradePrevention::None)
        return std::unexpected(unsupported_feature(order_venue(), "a self-trade-prevention policy",
                                                   "Kraken's order APIs carry no STP field"));
    return futures() ? kraken_place_order(request) : place_spot(request);
}

std::expected<model::Order, model::ExchangeError> KrakenAdapter::place_spot(const OrderRequest& request) {
    // Indexed by the numeric value of OrderType, so the words have to stay in the order of that
    // enum; a new or moved enumerator needs the same change here.
    constexpr std::string_view order_types[] = {"market", "limit", "stop-loss", "stop-loss-limit"};
    FormFields fields{{"pair", kraken_spot_pair(request.symbol)},
                      {"type", std::string(order_side_text(request.side))},
                      {"ordertype", std::string(order_types[static_cast<size_t>(request.order_type)])},
                      {"volume", plain(request.quantity)}};
    // A stop order's trigger goes as "price" and its limit, when there is one, as "price2".
    if (order_stop_kind(request.order_type)) {
        // A stop-limit with trigger 100 and limit 99 is sent as price=100 and price2=99, the
        // layout spot_limit_price expects when it reads the order back. For a plain limit order
        // "price" is the limit itself.
        fields.emplace_back("price", plain(*request.stop_price));
        if (request.price) fields.emplace_back("price2", plain(*request.price));
    } else if (request.price) {
        fields.emplace_back("price", plain(*request.price));
    }
    if (request.post_only) fields.emplace_back("oflags", "post");
    // Good-till-cancelled adds no field. Fill-or-kill is refused at this point, with the form
    // begun but nothing sent.
    if (request.time_in_force == TimeInForce::Ioc) {
        fields.emplace_back("timeinforce", "IOC");
    } else if (request.time_in_force != TimeInForce::Gtc) {
        return std::unexpected(
            unsupported_feature(order_venue(), "a FOK time-in-force", "Kraken's timeinforce is GTC, IOC or GTD"));
    }
    if (request.client_order_id) fields.emplace_back("cl_ord_id", *request.client_order_id);

    auto result = kraken_signed_request(*this, "/0/private/AddOrder", fields, &spot_placed);
    if (!result) return std::unexpected(std::move(result.error()));
    const BufferedValue* txid = document_member(*result, "txid");
    // The tests run left to right, each one allowing the next: front() is reached only for a list
    // that is not empty. The reply has to give a text id, because the order could not be queried
    // or cancelled without it.
    if (txid == nullptr || txid->kind() != Kind::List || txid->as_list().empty() ||
        txid->as_list().front().kind() != Kind::Text)
        return std::unexpected(order_fault("missing txid"));
    // The returned order is made from the request and the venue's id; the order is not queried
    // again, so fills that happened at once are not read here.
    return accepted_order(request, txid->as_list().front().as_text(), request.client_order_id);
}

// The Futures counterpart of place_spot. The type is settled first, so a combination that cannot
// be expressed returns before the form is built.
std::expected<model::Order, model::ExchangeError> KrakenAdapter::kraken_place_order(const OrderRequest& request) {
    auto order_type = futures_order_type(request);
    if (!order_type) return std::unexpected(std::move(order_type.error()));
    // reduceOnly is written out in both cases, as "true" or "false"; on spot the flag never gets
    // this far because place_order refuses it.
    FormFields fields{{"orderType", std::string(*order_type)},
                      {"symbol", kraken_futures_symbol(request.symbol)},
                      {"side", std::string(order_side_text(request.side))},
                      {"size", plain(request.quantity)},
                      {"reduceOnly", request.reduce_only ? "true" : "false"}};
    if (order_stop_kind(request.order_type)) {
        fields.emplace_back("stopPrice", plain(*request.stop_price));
        // Stop orders sent from here are triggered by the mark price; the request has no say in
        // it.
        fields.emplace_back("triggerSignal", "mark");
    }
    // Sent whenever the request has a price, which is also what turns a "stp" order into one with
    // a limit.
    if (request.price) fields.emplace_back("limitPrice", plain(*request.price));
    if (request.client_order_id) fields.emplace_back("cliOrdId", *request.client_order_id);

    auto reply =
        kraken_futures_signed_request(*this, net::HttpMethod::Post, "/derivatives/api/v3/sendorder", fields, &futures_sent);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* status = document_member(*reply, "sendStatus");
    if (status == nullptr) return std::unexpected(order_fault("missing sendStatus"));
    // The venue answers a refused order with the reason as its status, the order's id at times
    // beside it ("postWouldExecute"): only "placed" is a placement.
    if (const std::string* verdict = optional_stream_text(*status, "status"); verdict != nullptr && *verdict != "placed")
        return std::unexpected(model::ExchangeError::order_rejected(model::short_text(*verdict), std::string()));
    // A sendStatus without a status text gets past the check above, so the id is still required:
    // with neither there is no evidence of a placement. The kind is tested first so that a value
    // that is not an object ends in the same error.
    const std::string* id = status->kind() == Kind::Object ? optional_stream_text(*status, "order_id") : nullptr;
    if (id == nullptr) return std::unexpected(order_fault("missing order_id"));
    return accepted_order(request, *id, request.client_order_id);
}

// The symbol is not sent to the venue; it is stamped on the order that is returned. An order the
// reply does not contain is a not-found error on both interfaces, distinct from a failed request.
std::expected<model::Order, model::ExchangeError> KrakenAdapter::query_order(const model::Symbol& symbol,
                                                                      std::string_view order_id) {
    const auto missing = [&] { return model::ExchangeError::not_found("order " + std::string(order_id)); };
    if (futures()) {
        // A JSON list of the one id, itself a form value.
        auto reply = kraken_futures_signed_request(*this, net::HttpMethod::Post, "/derivatives/api/v3/orders/status",
                                                   {{"orderIds", fill_stream_template("[\"{}\"]", {order_id})}},
                                                   &futures_status_reply);
        if (!reply) return std::unexpected(std::move(reply.error()));
        const BufferedValue* orders = document_member(*reply, "orders");
        // An empty list means the venue knows no such order, so it is reported as not found and
        // not as a broken reply.
        if (orders == nullptr || orders->kind() != Kind::List || orders->as_list().empty())
            return std::unexpected(missing());
        // One id was asked for, so the first element is taken as the answer and is given that id.
        return kraken_read_futures_order(symbol, order_id, orders->as_list().front());
    }
    auto result =
        kraken_signed_request(*this, "/0/private/QueryOrders", {{"txid", std::string(order_id)}}, &spot_orders_by_id);
    if (!result) return std::unexpected(std::move(result.error()));
    // The reply is keyed by order id, so the entry is looked up under the very id that was sent.
    const BufferedValue* order = document_member(*result, order_id);
    if (order == nullptr) return std::unexpected(missing());
    return kraken_read_spot_order(symbol, order_id, *order);
}

// The symbol is ignored because both interfaces address an order by its id alone.
std::expected<void, model::ExchangeError> KrakenAdapter::cancel_order(const model::Symbol&, std::string_view order_id) {
    // The reply is read whole: anything short of the venue's confirmation is quoted back.
    if (futures()) {
        // No keep list is passed, unlike in the other order calls, so that the errors of
        // futures_cancel_confirmed can quote the reply in full.
        auto reply = kraken_futures_signed_request(*this, net::HttpMethod::Post, "/derivatives/api/v3/cancelorder",
                                                   {{"order_id", std::string(order_id)}});
        if (!reply) return std::unexpected(std::move(reply.error()));
        return futures_cancel_confirmed(*reply, order_id);
    }
    auto result = kraken_signed_request(*this, "/0/private/CancelOrder", {{"txid", std::string(order_id)}});
    if (!result) return std::unexpected(std::move(result.error()));
    return spot_cancel_confirmed(*result);
}

// Without a symbol the orders of every market are returned and each one's symbol is worked out
// from the venue's text. One order that cannot be read fails the whole call, so a caller never
// takes a shortened list for the full one.
std::expected<std::vector<model::Order>, model::ExchangeError> KrakenAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    std::vector<model::Order> orders;
    if (futures()) {
        auto reply =
            kraken_futures_signed_request(*this, net::HttpMethod::Get, "/derivatives/api/v3/openorders", {}, &futures_open);
        if (!reply) return std::unexpected(std::move(reply.error()));
        const BufferedValue* list = document_member(*reply, "openOrders");
        if (list == nullptr || list->kind() != Kind::List) return std::unexpected(order_fault("missing openOrders"));
        const std::string wanted = symbol ? kraken_futures_symbol(*symbol) : std::string();
        for (const BufferedValue& element : list->as_list()) {
            const std::string_view product = order_text_or_empty(element, "symbol");
            // Other markets are skipped before their orders are read, so an unreadable order
            // elsewhere does not fail a request for one symbol. Case is ignored: "pf_xbtusd"
            // matches the wanted "PF_XBTUSD".
            if (symbol && (element.kind() != Kind::Object || !equals_ignoring_ascii_case(product, wanted))) continue;
            // The caller's symbol is preferred because the product id cannot give it back: an
            // order asked for as BTC/USDT stands under "PF_XBTUSD", which would read as BTC/USD.
            auto order = kraken_read_futures_order(symbol ? *symbol : kraken_product_symbol(product),
                                                   order_text_or_empty(element, "order_id"), element);
            if (!order) return std::unexpected(std::move(order.error()));
            orders.push_back(std::move(*order));
        }
        return orders;
    }
    auto result = kraken_signed_request(*this, "/0/private/OpenOrders", {}, &spot_open);
    if (!result) return std::unexpected(std::move(result.error()));
    const BufferedValue* open = document_member(*result, "open");
    if (open == nullptr || open->kind() != Kind::Object) return std::unexpected(order_fault("missing open orders"));
    // The filter works on the venue's spelling, so BTC/USD is looked for as "XBTUSD". The
    // comparison is exact, unlike the Futures one.
    const std::string wanted = symbol ? kraken_spot_pair(*symbol) : std::string();
    for (const auto& [id, entry] : open->as_object()) {
        const BufferedValue* descr = document_member(entry, "descr");
        // An entry without a description has an empty pair, so it is skipped when a symbol is
        // asked for. Without a symbol it goes on to the reader, which refuses it for having no
        // side.
        const std::string_view pair = descr != nullptr ? order_text_or_empty(*descr, "pair") : std::string_view();
        if (symbol && pair != wanted) continue;
        // The order's id is the key of its entry, not a field inside it.
        auto order = kraken_read_spot_order(symbol ? *symbol : kraken_pair_symbol(pair), id, entry);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::kraken
