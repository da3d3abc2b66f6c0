// A classic account's orders: placing on the ordinary and the plan (trigger) endpoint in the spot
// or the futures form, with the local checks and the venue's bodies; cancelling, querying and the
// open orders. Each operation takes the account's API first (account_api.cpp).
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::OrderType;
using model::Presence;

// The "data" of a placement, and of a cancellation, which names the order the same way.
struct PlaceResult {
    // Stays empty when the reply leaves it out. placed_order refuses an empty id, while
    // classic_cancel_order accepts one as long as clientOid is filled.
    std::string orderId;
    std::string clientOid;
};

// Both ids are Defaulted, so a reply without them still reads as a PlaceResult; the callers decide
// afterwards which absence is an error.
constexpr model::FieldSpec<PlaceResult> place_fields[] = {
    value_text_field<&PlaceResult::orderId>("orderId", Presence::Defaulted),
    value_text_field<&PlaceResult::clientOid>("clientOid", Presence::Defaulted),
};
// The second text states the number of fields, so it has to change together with place_fields.
constexpr model::RecordSpec<PlaceResult> place_record{"struct PlaceResult", "struct PlaceResult with 2 elements",
                                                      place_fields};

// The "data" of the futures open orders.
struct RawMixPending {
    std::vector<RawOrder> entrustedList;
};

// Reads the value as a list with read_raw_order for its rows and stores the result in `pending`; a
// failure of the read is handed back to the record reader.
model::JsonResult<void> entrusted_rows(model::BufferedValue&& value, RawMixPending& pending) {
    return model::assign(pending.entrustedList, model::read_list<RawOrder>(std::move(value), read_raw_order));
}

// A reply without the list gives an empty one, so classic_open_orders then reports no open orders
// instead of an error.
constexpr model::FieldSpec<RawMixPending> pending_fields[] = {
    {"entrustedList", Presence::Defaulted, buffered_path_only<RawMixPending>, entrusted_rows},
};
constexpr model::RecordSpec<RawMixPending> pending_record{"struct RawMixPending", "struct RawMixPending with 1 element",
                                                          pending_fields};

// These two constants go into every futures request below, which ties the futures side of this
// adapter to one product line and one margin coin. Both must change together. product_type is also
// put into query strings without encoding, which works because it holds just letters and a hyphen.
constexpr std::string_view margin_coin = "USDT";
constexpr std::string_view product_type = "USDT-FUTURES";

// None has no text and gives an empty view, so place_plain tests for None first and then leaves
// the member out of the body.
std::string_view self_trade_text(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "cancel_maker";
        case SelfTradePrevention::CancelTaker: return "cancel_taker";
        case SelfTradePrevention::CancelBoth: return "cancel_both";
        case SelfTradePrevention::None: break;
    }
    return {};
}

// Consumes the value it is given. A caller that still wants to quote the data in an error has to
// pass a copy, as both callers here do.
std::expected<PlaceResult, model::ExchangeError> bitget_read_place_result(model::BufferedValue&& data) {
    return read_value_reply(std::move(data), place_record);
}

// The placed order the data names: an order id, which an accepted order always has.
std::expected<PlaceResult, model::ExchangeError> placed_order(const model::BufferedValue& data) {
    // Reads from a copy, because the error for an empty order id below quotes the untouched data.
    auto placed = bitget_read_place_result(model::BufferedValue(data));
    if (!placed) return std::unexpected(std::move(placed.error()));
    // The envelope already carried the success code here, so the order may exist at the venue. The
    // error therefore says the reply confirms nothing, rather than reporting a refusal.
    if (placed->orderId.empty()) return std::unexpected(bitget_unconfirmed("no order id in the reply", data));
    return placed;
}

}  // namespace

std::string_view bitget_side_text(model::Side side) { return side == model::Side::Buy ? "buy" : "sell"; }

// One venue field carries both settings, so post_only takes the place of the time-in-force and can
// be combined with Gtc only. For example, post_only with Ioc is an error, post_only with Gtc gives
// "post_only", and Fok alone gives "fok". `field` just names the venue's field in the error text.
// The returned view points at a string literal, so it stays valid after the request is gone.
std::expected<std::string_view, model::ExchangeError> bitget_time_in_force(const OrderRequest& request,
                                                                    std::string_view field) {
    if (request.post_only) {
        if (request.time_in_force != TimeInForce::Gtc) {
            const std::string reason = "`post_only` is one of the values Bitget's `" + std::string(field) + "` field takes";
            return std::unexpected(unsupported_feature(bitget_venue().display_name,
                                                       "post_only together with a non-GTC time-in-force", reason));
        }
        return "post_only";
    }
    switch (request.time_in_force) {
        case TimeInForce::Ioc: return "ioc";
        case TimeInForce::Fok: return "fok";
        case TimeInForce::Gtc: break;
    }
    return "gtc";
}

// bitget_signed_request signs and sends the query exactly as it receives it, so a value has to be
// encoded here, once, while the query is being put together.
std::string bitget_query_value(std::string_view text) { return percent_encode(text); }

// Builds a deserialization error such as "no order id in the reply (data: ...)", with the quoted
// reply data where the dots stand.
model::ExchangeError bitget_unconfirmed(std::string_view what, const model::BufferedValue& data) {
    std::string text(what);
    text.append(" (data: ").append(quote_reply(data)).push_back(')');
    return model::ExchangeError::deserialization(std::move(text));
}

// The spot form has no position to reduce, so reduce_only is refused there before the shared
// checks run.
std::expected<void, model::ExchangeError> BitgetAdapter::check_placement(const OrderRequest& request) const {
    if (request.reduce_only && !futures_form()) return std::unexpected(spot_reduce_only(bitget_venue().display_name));
    return check_order(request);
}

std::expected<std::optional<model::Decimal>, model::ExchangeError> BitgetAdapter::spot_spend(
    const OrderRequest& request) const {
    // The spot line reads a market buy's size as the quote currency to spend.
    if (futures_form()) return std::nullopt;
    // Success has two meanings for the caller: an amount replaces the quantity as the order's
    // size, and an empty optional leaves the quantity in place. Only an unexpected result stops
    // the order.
    return market_buy_quote_amount(request, QuoteSizedBuys::Bitget);
}

// Every local check comes before the request, so an order that fails one of them never reaches the
// venue. Both placement paths rely on this order and do not repeat the checks.
std::expected<model::Order, model::ExchangeError> BitgetAdapter::classic_place_order(const OrderRequest& request) {
    if (auto checked = check_placement(request); !checked) return std::unexpected(std::move(checked.error()));
    // Trigger orders leave here, ahead of the spend step, because the plan body sends the quantity
    // itself as its size.
    if (request.order_type == OrderType::StopMarket || request.order_type == OrderType::StopLimit)
        return place_plan(request);
    auto force = bitget_time_in_force(request, "force");
    if (!force) return std::unexpected(std::move(force.error()));
    auto spend = spot_spend(request);
    if (!spend) return std::unexpected(std::move(spend.error()));
    return place_plain(request, *force, *spend);
}

std::expected<model::Order, model::ExchangeError> BitgetAdapter::place_plain(const OrderRequest& request,
                                                                      std::string_view force,
                                                                      const std::optional<model::Decimal>& spend) {
    JsonBody body;
    // `spend`, when set, takes the place of the quantity in "size": a quantity of 2 with a spend
    // of 150 is sent as "150". The side comes from sent_side, not straight from the request,
    // because a hedge close is sent reversed.
    body.text("symbol", bitget_inst_id(request.symbol))
        .text("side", bitget_side_text(sent_side(request)))
        .text("orderType", request.order_type == OrderType::Market ? "market" : "limit")
        .text("force", force)
        .text("size", decimal_to_plain_text(spend ? *spend : request.quantity));
    if (request.price) body.text("price", decimal_to_plain_text(*request.price));
    if (request.client_order_id) body.text("clientOid", *request.client_order_id);
    // The member is left out for None, for which self_trade_text would give an empty text.
    if (request.self_trade_prevention != SelfTradePrevention::None)
        body.text("stpMode", self_trade_text(request.self_trade_prevention));
    add_futures_members(request, body, false);

    const bool futures = futures_form();
    auto data = bitget_signed_request(*this, net::HttpMethod::Post,
                                      futures ? "/api/v2/mix/order/place-order" : "/api/v2/spot/trade/place-order", "",
                                      body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    auto placed = placed_order(*data);
    if (!placed) return std::unexpected(std::move(placed.error()));
    // The venue's reply decides the client id of an ordinary order.
    std::optional<std::string> client_order_id;
    // An absent or empty clientOid leaves the order without a client id, even when the request
    // carried one.
    if (!placed->clientOid.empty()) client_order_id = std::move(placed->clientOid);
    return accepted_order(request, std::move(placed->orderId), std::move(client_order_id));
}

// stop_price must hold a value by the time this runs, since it is dereferenced as it stands;
// classic_place_order calls this after check_placement and for the two stop types alone.
std::expected<model::Order, model::ExchangeError> BitgetAdapter::place_plan(const OrderRequest& request) {
    const bool futures = futures_form();
    JsonBody body;
    // "orderType" is the type of the order that the trigger releases, so StopLimit becomes "limit"
    // and StopMarket becomes "market". Futures triggers watch the mark price and spot triggers the
    // last fill price, so the same stop price can fire at different moments on the two lines.
    body.text("symbol", bitget_inst_id(request.symbol))
        .text("side", bitget_side_text(sent_side(request)))
        .text("orderType", request.order_type == OrderType::StopLimit ? "limit" : "market")
        .text("size", decimal_to_plain_text(request.quantity))
        .text("triggerPrice", decimal_to_plain_text(*request.stop_price))
        .text("triggerType", futures ? "mark_price" : "fill_price");
    // The limit price has a different name here than on the ordinary endpoint. A stop-limit with
    // stop 100 and price 99 is sent with "triggerPrice" 100 and "executePrice" 99.
    if (request.price) body.text("executePrice", decimal_to_plain_text(*request.price));
    if (request.client_order_id) body.text("clientOid", *request.client_order_id);
    add_futures_members(request, body, true);

    auto data = bitget_signed_request(*this, net::HttpMethod::Post,
                                      futures ? "/api/v2/mix/order/place-plan-order"
                                              : "/api/v2/spot/trade/place-plan-order",
                                      "", body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    auto placed = placed_order(*data);
    if (!placed) return std::unexpected(std::move(placed.error()));
    // A plan order keeps the caller's client id; the reply's is not read.
    return accepted_order(request, std::move(placed->orderId), request.client_order_id);
}

// The side is reversed only when hedge mode, the futures form and reduce_only all hold; otherwise
// the caller's side is sent unchanged. A reduce-only buy in hedge mode closes a short, so it goes
// out as "sell" with "tradeSide" "close". The request itself is not altered, and accepted_order
// still receives the caller's side.
model::Side BitgetAdapter::sent_side(const OrderRequest& request) const {
    // A hedge close names the position it closes: a sell closes the long, sent as "buy".
    if (!(hedge_mode_ && futures_form() && request.reduce_only)) return request.side;
    return request.side == model::Side::Buy ? model::Side::Sell : model::Side::Buy;
}

// Shared by both placement bodies. On the spot form it adds nothing, so callers need no test of
// their own. `plan` says which of the two endpoints the body is for.
void BitgetAdapter::add_futures_members(const OrderRequest& request, JsonBody& body, bool plan) const {
    if (!futures_form()) return;
    body.text("productType", product_type)
        .text("marginCoin", margin_coin)
        .text("marginMode", isolated_margin_ ? "isolated" : "crossed");
    if (plan) body.text("planType", "normal_plan");
    // A hedge position is opened or closed by name; a one-way position is reduced by a flag.
    if (hedge_mode_) {
        // Has to agree with sent_side, which reverses the side under the same condition that gives
        // "close" here. Changing one without the other would name the wrong position.
        body.text("tradeSide", request.reduce_only ? "close" : "open");
    } else if (request.reduce_only) {
        // The flag is sent only when set; an ordinary one-way order goes out without the member.
        body.text("reduceOnly", "YES");
    }
}

std::expected<void, model::ExchangeError> BitgetAdapter::classic_cancel_order(const model::Symbol& symbol,
                                                                       std::string_view order_id) {
    const bool futures = futures_form();
    JsonBody body;
    body.text("orderId", order_id).text("symbol", bitget_inst_id(symbol));
    // The futures endpoint needs the product and the coin beside the order id; the spot one gets
    // the id and the symbol alone.
    if (futures) body.text("marginCoin", margin_coin).text("productType", product_type);
    auto data = bitget_signed_request(*this, net::HttpMethod::Post,
                                      futures ? "/api/v2/mix/order/cancel-order" : "/api/v2/spot/trade/cancel-order", "",
                                      body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    // The venue confirms a cancellation by naming the order it cancelled.
    auto cancelled = bitget_read_place_result(model::BufferedValue(*data));
    if (!cancelled) return std::unexpected(std::move(cancelled.error()));
    // Either id is enough to confirm. With both empty, the success code named no order, so the
    // cancellation is reported as unconfirmed instead of done.
    if (cancelled->orderId.empty() && cancelled->clientOid.empty())
        return std::unexpected(bitget_unconfirmed("no cancelled order in the reply", *data));
    return {};
}

// The two lines answer in different shapes: futures data is one order object, spot data is a list
// of rows. Each branch reads its own shape and then converts the row with the matching BitgetLine.
std::expected<model::Order, model::ExchangeError> BitgetAdapter::classic_query_order(const model::Symbol& symbol,
                                                                              std::string_view order_id) {
    if (futures_form()) {
        // For instrument BTCUSDT and order 123 this gives
        // "symbol=BTCUSDT&productType=USDT-FUTURES&orderId=123".
        const std::string query = "symbol=" + bitget_query_value(bitget_inst_id(symbol)) + "&productType=" +
                                  std::string(product_type) + "&orderId=" + bitget_query_value(order_id);
        auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/mix/order/detail", query, "");
        if (!data) return std::unexpected(std::move(data.error()));
        auto row = read_raw_order(std::move(*data));
        // The row reader has its own error type, so its text is wrapped to fit the result of this
        // method.
        if (!row) return std::unexpected(model::ExchangeError::deserialization(row.error().display()));
        return bitget_order_from_row(std::move(*row), symbol, BitgetLine::Futures);
    }
    // The spot query names the order alone.
    auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/spot/trade/orderInfo",
                                      "orderId=" + bitget_query_value(order_id), "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = bitget_order_rows(std::move(*data));
    if (!rows) return std::unexpected(std::move(rows.error()));
    // An unknown spot order can come back as a successful reply with no rows, so emptiness is
    // turned into not_found here. It also guards the front() call below, which needs at least one
    // row.
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    return bitget_order_from_row(std::move(rows->front()), symbol, BitgetLine::Spot);
}

// Without a symbol the request covers the whole line: all of the product type on futures,
// everything on spot.
std::expected<std::vector<model::Order>, model::ExchangeError> BitgetAdapter::classic_open_orders(
    const std::optional<model::Symbol>& symbol) {
    std::vector<RawOrder> rows;
    if (futures_form()) {
        std::string query = "productType=" + std::string(product_type);
        if (symbol) query.append("&symbol=").append(bitget_query_value(bitget_inst_id(*symbol)));
        auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/mix/order/orders-pending", query, "");
        if (!data) return std::unexpected(std::move(data.error()));
        // Futures wraps its rows in an object with "entrustedList", while the spot data is read as
        // the list itself.
        auto pending = read_value_reply(std::move(*data), pending_record);
        if (!pending) return std::unexpected(std::move(pending.error()));
        rows = std::move(pending->entrustedList);
    } else {
        // An empty query is fine: bitget_signed_request then adds no "?" to the path it signs and
        // sends.
        const std::string query = symbol ? "symbol=" + bitget_query_value(bitget_inst_id(*symbol)) : std::string();
        auto data = bitget_signed_request(*this, net::HttpMethod::Get, "/api/v2/spot/trade/unfilled-orders", query, "");
        if (!data) return std::unexpected(std::move(data.error()));
        auto read = bitget_order_rows(std::move(*data));
        if (!read) return std::unexpected(std::move(read.error()));
        rows = std::move(*read);
    }
    // The BitgetLine has to match the endpoint the rows came from, so it is chosen by the same
    // futures_form() test as the branch above.
    return bitget_orders_from_rows(std::move(rows), symbol, futures_form() ? BitgetLine::Futures : BitgetLine::Spot);
}

}  // namespace tarvex::exchanges::bitget
