// Orders: placing on the four routes (spot and futures orders, and their price orders) with the
// refusals of what a route cannot carry, cancelling and querying by id as one path segment, and
// the open orders of one market.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::Decimal;
using model::OrderType;

constexpr std::string_view rounds_to_zero = "futures size rounds to zero contracts";

std::string_view placing_display() { return gate_venue().display_name; }

// The quantity as a whole number of contracts, a half going to the even neighbour; none when the
// count does not fit a signed 64-bit integer.
std::optional<int64_t> placing_contract_count(const Decimal& quantity) {
    // Splits the quantity into a whole part and a fraction, then rounds by the fraction's distance
    // from zero. 2.6 goes to 3; 2.5 stays at 2 because 2 is even; 3.5 goes to 4 because 3 is odd.
    const Decimal one = Decimal::from_i64(1);
    const auto fraction = model::checked_rem(quantity, one);
    if (!fraction) return std::nullopt;
    Decimal whole = *model::checked_sub(quantity, *fraction);
    const Decimal half = *Decimal::parse("0.5");
    const Decimal distance = magnitude(*fraction);
    const bool odd = !model::checked_rem(whole, Decimal::from_i64(2))->is_zero();
    if (distance > half || (distance == half && odd)) {
        // Rounding up means moving away from zero, so the step follows the sign of the quantity. A
        // step that leaves the decimal range gives no count.
        const auto away = quantity.is_negative() ? model::checked_sub(whole, one) : model::checked_add(whole, one);
        if (!away) return std::nullopt;
        whole = *away;
    }
    // The conversion goes through text so that the integer parser does the range check, and a
    // count outside 64 bits comes back as none instead of wrapping.
    auto count = parse_i64_text(decimal_to_plain_text(whole));
    return count ? std::optional<int64_t>(*count) : std::nullopt;
}

// The signed size of a futures order: the count for a buy, its negation for a sell.
std::expected<int64_t, model::ExchangeError> placing_signed_size(const OrderRequest& request) {
    const std::optional<int64_t> count = placing_contract_count(request.quantity);
    // A quantity can be positive and still come to nothing: 0.4 rounds to 0, and so does 0.5, as 0
    // is even. Sending size 0 would not be the order asked for, so it is refused before any
    // request.
    if (!count || *count == 0) return std::unexpected(model::ExchangeError::invalid_order(rounds_to_zero));
    return request.side == model::Side::Buy ? *count : -*count;
}

// The time-in-force text of spot and futures limit orders; empty for none.
std::expected<std::string_view, model::ExchangeError> placing_time_in_force(const OrderRequest& request) {
    // A plain GTC order gives an empty text, and the callers then leave the field out of the body.
    // Post-only takes the place of the time-in-force, which is why it can only be combined with
    // GTC.
    if (request.time_in_force == TimeInForce::Gtc) return request.post_only ? "poc" : "";
    if (request.post_only) {
        return std::unexpected(unsupported_feature(placing_display(), "post_only together with a non-GTC time-in-force",
                                                   "`poc` is Gate's post-only and is itself a time-in-force"));
    }
    // GTC has returned above, so what is neither that nor IOC is sent as "fok". A new
    // time-in-force value would need its own case here.
    return request.time_in_force == TimeInForce::Ioc ? "ioc" : "fok";
}

// "text": the client id with the venue's "t-" prefix, added when it is not there.
void placing_client_text(JsonBody& body, const OrderRequest& request) {
    if (!request.client_order_id) return;
    const std::string& id = *request.client_order_id;
    // An id "abc" goes out as "t-abc", and "t-abc" goes out unchanged. The prefix is not taken off
    // again when an order row is read.
    body.text("text", id.starts_with("t-") ? id : "t-" + id);
}

std::string_view placing_side(const OrderRequest& request) { return request.side == model::Side::Buy ? "buy" : "sell"; }

// None gives an empty text. The caller tests for None first, so the field is left out of the body
// and never sent empty.
std::string_view placing_self_trade(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "co";
        case SelfTradePrevention::CancelTaker: return "cn";
        case SelfTradePrevention::CancelBoth: return "cb";
        case SelfTradePrevention::None: break;
    }
    return {};
}

// Builds the body of a limit or market order. The time-in-force and the quote amount are checked
// first, so a refusal comes before anything has been written.
std::expected<std::string, model::ExchangeError> placing_spot_body(const OrderRequest& request) {
    auto tif = placing_time_in_force(request);
    if (!tif) return std::unexpected(std::move(tif.error()));
    // The venue reads a market buy's amount as the quote currency to spend.
    auto spend = market_buy_quote_amount(request, QuoteSizedBuys::Gate);
    // The result has two layers: the outer one fails when the order cannot be expressed, and the
    // inner one is empty when the amount is simply the request's quantity. Both have to be looked
    // at before the amount is written below.
    if (!spend) return std::unexpected(std::move(spend.error()));
    JsonBody body;
    body.text("currency_pair", gate_market(request.symbol))
        .text("side", placing_side(request))
        .text("type", request.order_type == OrderType::Limit ? "limit" : "market")
        .text("amount", decimal_to_plain_text(*spend ? **spend : request.quantity));
    if (request.price) body.text("price", decimal_to_plain_text(*request.price));
    if (!tif->empty()) body.text("time_in_force", *tif);
    placing_client_text(body, request);
    if (request.self_trade_prevention != SelfTradePrevention::None)
        body.text("stp_act", placing_self_trade(request.self_trade_prevention));
    return body.write();
}

// The size is worked out before the branches, so a quantity that rounds to zero contracts is
// refused in hedge mode as well, where the number itself is not sent.
std::expected<std::string, model::ExchangeError> placing_futures_body(const OrderRequest& request, bool hedge) {
    auto size = placing_signed_size(request);
    if (!size) return std::unexpected(std::move(size.error()));
    JsonBody body;
    body.text("contract", gate_market(request.symbol));
    // A reducing sell can only close a long and a reducing buy only a short, so the side of the
    // request names the position.
    if (hedge && request.reduce_only) {
        // In hedge mode the venue closes the position of that side by its own size.
        body.integer("size", 0)
            .text("auto_size", request.side == model::Side::Sell ? "close_long" : "close_short")
            .boolean("reduce_only", true);
    } else {
        // The direction lies in the sign of the size alone, as the body has no side field: selling
        // 3 contracts sends -3.
        body.integer("size", *size).boolean("reduce_only", request.reduce_only);
    }
    if (request.order_type == OrderType::Market) {
        // The market order below is always sent as an IOC, so a FOK would silently lose its
        // all-or-nothing meaning. It is refused instead.
        if (request.time_in_force == TimeInForce::Fok) {
            return std::unexpected(unsupported_feature(placing_display(), "a FOK time-in-force on a futures market order",
                                                       "the futures market order is a zero-price IOC"));
        }
        body.text("price", "0").text("tif", "ioc");
    } else {
        auto tif = placing_time_in_force(request);
        if (!tif) return std::unexpected(std::move(tif.error()));
        // The price is dereferenced without a test, so a limit order has to carry one by the time
        // it gets here. gate_place_order runs check_order first; a new caller would have to do the
        // same.
        body.text("price", decimal_to_plain_text(*request.price));
        if (!tif->empty()) body.text("tif", *tif);
    }
    placing_client_text(body, request);
    return body.write();
}

std::expected<std::string, model::ExchangeError> placing_spot_trigger_body(const OrderRequest& request) {
    // A limit price is required here, so of the two stop types only the stop-limit gets through on
    // spot.
    if (!request.price) {
        return std::unexpected(unsupported_feature(
            placing_display(), "a spot stop-market order",
            "Gate's spot price order can only place a limit, and choosing one here would decide how much slippage "
            "the caller's stop may take"));
    }
    const bool buy = request.side == model::Side::Buy;
    JsonBody trigger;
    // A buy waits for the price to rise to the stop and a sell for it to fall there. With a stop
    // at 100 a buy fires at 100 or above, a sell at 100 or below.
    trigger.text("price", decimal_to_plain_text(*request.stop_price)).text("rule", buy ? ">=" : "<=").integer("expiration", 0);
    JsonBody put;
    put.text("type", "limit")
        .text("side", placing_side(request))
        .text("price", decimal_to_plain_text(*request.price))
        .text("amount", decimal_to_plain_text(request.quantity))
        .text("account", "normal")
        .text("time_in_force", "gtc");
    JsonBody body;
    // The order to be placed is nested under "put" and its condition under "trigger", while the
    // market is named once, outside both.
    body.text("market", gate_market(request.symbol)).object("trigger", trigger).object("put", put);
    return body.write();
}

// Serves both stop types: with a limit price that price is sent, and without one the price is "0",
// the same form a plain futures market order has. The side shows twice, in the sign of the size
// and in the trigger's rule.
std::expected<std::string, model::ExchangeError> placing_futures_trigger_body(const OrderRequest& request) {
    auto size = placing_signed_size(request);
    if (!size) return std::unexpected(std::move(size.error()));
    JsonBody initial;
    initial.text("contract", gate_market(request.symbol))
        .integer("size", *size)
        .text("price", request.price ? decimal_to_plain_text(*request.price) : "0");
    JsonBody trigger;
    trigger.integer("strategy_type", 0)
        .integer("price_type", 0)
        .text("price", decimal_to_plain_text(*request.stop_price))
        .integer("rule", request.side == model::Side::Buy ? 1 : 2);
    JsonBody body;
    body.object("initial", initial).object("trigger", trigger);
    return body.write();
}

// A reply that does not confirm what was asked: why, then the reply quoted.
model::ExchangeError unconfirmed(std::string_view why, const model::BufferedValue& reply) {
    return model::ExchangeError::deserialization(std::string(why) + ": " + quote_reply(reply));
}

// A price order is answered with its id only: the order is the request, accepted. A reply
// without an id (a text or a number) confirms nothing.
std::expected<model::Order, model::ExchangeError> placing_trigger_order(const OrderRequest& request,
                                                                 const model::BufferedValue& reply) {
    using Kind = model::BufferedValue::Kind;
    // The id may be a text, or a number that is written out as its digits, so 123 becomes "123". A
    // missing id, an empty text and any other kind all leave the text empty and are caught by the
    // one check below.
    const model::BufferedValue* id = find_member(reply, "id");
    const Kind kind = id != nullptr ? id->kind() : Kind::Null;
    std::string text;
    if (kind == Kind::Text) text = id->as_text();
    else if (kind == Kind::Unsigned || kind == Kind::Negative) text = compact_json(*id);
    if (text.empty()) return std::unexpected(unconfirmed("price order reply without an order id", reply));
    // No order row is in this reply, so the returned order is built from the request and only the
    // id comes from the venue.
    return accepted_order(request, std::move(text), request.client_order_id);
}

// The venue answers a cancel with the order it cancelled; any other reply confirms nothing.
std::expected<void, model::ExchangeError> cancel_confirmed(bool futures, const model::Symbol& symbol,
                                                    const model::BufferedValue& reply) {
    // The row readers consume their value, so they get a copy: the reply is still needed below to
    // be quoted in the error.
    auto order = futures ? gate_futures_order_from_value(symbol, model::BufferedValue(reply))
                         : gate_spot_order_from_value(symbol, model::BufferedValue(reply));
    if (order) return {};
    // The bare text of a deserialization error is used where there is one, because the result is
    // wrapped in a deserialization error again. Other kinds are written out in full.
    const auto* read = order.error().get_if<model::ExchangeError::Deserialization>();
    const std::string reason = read != nullptr ? read->text : order.error().to_string();
    return std::unexpected(unconfirmed("cancel reply is not the cancelled order (" + reason + ")", reply));
}

// The id comes from the caller and becomes part of the path, so order_id_segment has to accept it
// first. On a refusal no request is made. The prefix must end with a slash, as none is added here.
std::expected<std::string, model::ExchangeError> order_path(std::string_view prefix, std::string_view order_id) {
    auto segment = order_id_segment(order_id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    return std::string(prefix) + *segment;
}

std::string order_query(std::string_view key, const model::Symbol& symbol) {
    return std::string(key) + "=" + percent_encode(gate_market(symbol));
}

}  // namespace

// Runs in a fixed order: refusals, body, request, reading of the reply. Everything that can be
// refused locally is refused before the request goes out, so such an error means that no order was
// placed. An error after it does not mean that.
std::expected<model::Order, model::ExchangeError> gate_place_order(const GateAdapter& adapter, const OrderRequest& request) {
    const bool futures = adapter.futures();
    if (request.reduce_only && !futures) {
        return std::unexpected(spot_reduce_only(placing_display()));
    }
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    // The stop types go to the price order routes. This one flag picks the body, the path and the
    // way the reply is read, and the three have to agree.
    const bool trigger = request.order_type == OrderType::StopMarket || request.order_type == OrderType::StopLimit;

    std::expected<std::string, model::ExchangeError> body = trigger
                                                         ? (futures ? placing_futures_trigger_body(request)
                                                                    : placing_spot_trigger_body(request))
                                                         : (futures ? placing_futures_body(request, adapter.hedge_)
                                                                    : placing_spot_body(request));
    // The body builders refuse what their route cannot carry, and this is the last point to stop
    // before the venue is asked.
    if (!body) return std::unexpected(std::move(body.error()));
    const std::string_view path = futures ? (trigger ? "/api/v4/futures/usdt/price_orders" : "/api/v4/futures/usdt/orders")
                                          : (trigger ? "/api/v4/spot/price_orders" : "/api/v4/spot/orders");
    auto reply = gate_signed_request(adapter, net::HttpMethod::Post, path, "", *body);
    if (!reply) return std::unexpected(std::move(reply.error()));
    // Price orders are answered with an id and not with an order row, so the row readers below
    // would fail on an accepted one.
    if (trigger) return placing_trigger_order(request, *reply);
    return futures ? gate_futures_order_from_value(request.symbol, std::move(*reply))
                   : gate_spot_order_from_value(request.symbol, std::move(*reply));
}

std::expected<model::Order, model::ExchangeError> GateAdapter::place_order(const OrderRequest& request) {
    return gate_place_order(*this, request);
}

// Success means more than a request that went through: the reply must also read as an order row,
// which cancel_confirmed checks.
std::expected<void, model::ExchangeError> GateAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    auto path = order_path(futures() ? "/api/v4/futures/usdt/orders/" : "/api/v4/spot/orders/", order_id);
    if (!path) return std::unexpected(std::move(path.error()));
    // On spot the pair goes along in the query, while the futures route is asked by the id alone
    // and gets an empty query.
    auto reply = gate_signed_request(*this, net::HttpMethod::Delete, *path,
                                     futures() ? std::string() : order_query("currency_pair", symbol), "");
    if (!reply) return std::unexpected(std::move(reply.error()));
    return cancel_confirmed(futures(), symbol, *reply);
}

std::expected<model::Order, model::ExchangeError> GateAdapter::query_order(const model::Symbol& symbol,
                                                                    std::string_view order_id) {
    auto path = order_path(futures() ? "/api/v4/futures/usdt/orders/" : "/api/v4/spot/orders/", order_id);
    if (!path) return std::unexpected(std::move(path.error()));
    auto reply = gate_signed_request(*this, net::HttpMethod::Get, *path,
                                     futures() ? std::string() : order_query("currency_pair", symbol), "");
    if (!reply) return std::unexpected(std::move(reply.error()));
    // The symbol of the result is the one the caller passed, not one read from the reply, so the
    // caller has to pass the market the order belongs to.
    return futures() ? gate_futures_order_from_value(symbol, std::move(*reply))
                     : gate_spot_order_from_value(symbol, std::move(*reply));
}

std::expected<std::vector<model::Order>, model::ExchangeError> GateAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    // The query names one market, and the conversion needs the symbol for every row, so a call
    // without one is refused before any request.
    if (!symbol) return std::unexpected(model::ExchangeError::invalid_order("Gate open_orders requires a symbol"));
    // For BTC and USDT on futures this gives "contract=BTC_USDT&status=open".
    const std::string query = order_query(futures() ? "contract" : "currency_pair", *symbol) + "&status=open";
    auto reply = gate_signed_request(*this, net::HttpMethod::Get,
                                     futures() ? "/api/v4/futures/usdt/orders" : "/api/v4/spot/orders", query, "");
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (futures()) {
        // Reading and converting are separate passes: the whole list is read into records first,
        // and only then turned into orders of the caller's symbol.
        auto rows = gate_read_futures_order_list(std::move(*reply));
        if (!rows) return std::unexpected(std::move(rows.error()));
        return gate_futures_orders(*symbol, *rows);
    }
    auto rows = gate_read_spot_order_list(std::move(*reply));
    if (!rows) return std::unexpected(std::move(rows.error()));
    return gate_spot_orders(*symbol, *rows);
}

}  // namespace tarvex::exchanges::gate
