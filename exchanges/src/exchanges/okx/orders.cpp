// Orders: placing on the plain and the trigger path with the local checks and the venue's body,
// cancelling, querying, the open orders, and the readers of order and placement rows, which the
// private "orders" channel shares.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::okx {
namespace {

using model::OrderType;
using model::Presence;
namespace fields = model::fields;

// The required texts are the ones okx_order_from_raw cannot do without: the id, side, type, state
// and size. "instId" may be absent because the caller supplies the market. The fill, the prices
// and the client id may be absent because an order can exist without them.
constexpr model::FieldSpec<RawOrder> order_fields[] = {
    value_text_field<&RawOrder::instId>("instId", Presence::Defaulted),
    value_text_field<&RawOrder::ordId>("ordId", Presence::Required),
    value_text_field<&RawOrder::clOrdId>("clOrdId", Presence::Defaulted),
    value_text_field<&RawOrder::side>("side", Presence::Required),
    value_text_field<&RawOrder::ordType>("ordType", Presence::Required),
    value_text_field<&RawOrder::state>("state", Presence::Required),
    value_text_field<&RawOrder::sz>("sz", Presence::Required),
    value_text_field<&RawOrder::accFillSz>("accFillSz", Presence::Defaulted),
    value_text_field<&RawOrder::px>("px", Presence::Defaulted),
    value_text_field<&RawOrder::avgPx>("avgPx", Presence::Defaulted),
};
// The element count in the second text is written by hand and matches the rows of order_fields;
// change both together. The other record tables follow the same pattern.
constexpr model::RecordSpec<RawOrder> order_record{"struct RawOrder", "struct RawOrder with 10 elements",
                                                   order_fields};

// No text is required, so an incomplete row still reads and place_plain judges it: a missing
// "sCode" differs from "0" and counts as a refusal, and a missing "ordId" makes the reply
// unconfirmed.
constexpr model::FieldSpec<PlaceResult> place_fields[] = {
    value_text_field<&PlaceResult::ordId>("ordId", Presence::Defaulted),
    value_text_field<&PlaceResult::clOrdId>("clOrdId", Presence::Defaulted),
    value_text_field<&PlaceResult::sCode>("sCode", Presence::Defaulted),
    value_text_field<&PlaceResult::sMsg>("sMsg", Presence::Defaulted),
};
constexpr model::RecordSpec<PlaceResult> place_record{"struct PlaceResult", "struct PlaceResult with 4 elements",
                                                      place_fields};

// The match is exact, in lower case. Another text is an error that quotes it, so a side is never
// assumed.
std::expected<model::Side, model::ExchangeError> order_side(std::string_view text) {
    if (text == "buy") return model::Side::Buy;
    if (text == "sell") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown side " + quote_reply(text)));
}

// The venue puts post-only, FOK and IOC into the order type. All three are limit orders in the
// model, so reading a row back loses that distinction: an order placed as "post_only" comes back
// as Limit. Another type, such as the "conditional" that place_trigger sends, is an error.
std::expected<OrderType, model::ExchangeError> order_type(std::string_view text) {
    if (text == "market") return OrderType::Market;
    if (text == "limit" || text == "post_only" || text == "fok" || text == "ioc") return OrderType::Limit;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + quote_reply(text)));
}

// "mmp_canceled" is a cancellation by the venue's market maker protection and ends the order like
// a plain one. An unknown state is an error, so a new venue state cannot pass for an open or a
// finished order.
std::expected<model::OrderStatus, model::ExchangeError> order_status(std::string_view text) {
    using model::OrderStatus;
    if (text == "live") return OrderStatus::New;
    if (text == "partially_filled") return OrderStatus::PartiallyFilled;
    if (text == "filled") return OrderStatus::Filled;
    if (text == "canceled" || text == "mmp_canceled") return OrderStatus::Canceled;
    return std::unexpected(model::ExchangeError::deserialization("unknown state " + quote_reply(text)));
}

std::string_view side_text(model::Side side) { return side == model::Side::Buy ? "buy" : "sell"; }

// The side of a hedge-mode position the order opens or reduces.
std::string_view position_side(const OrderRequest& request) {
    const bool buy = request.side == model::Side::Buy;
    // A buy opens a long and a sell opens a short, and reducing turns this round. A reducing sell
    // compares false with true, which differ, so it is "long": it closes part of a long. A
    // reducing buy compares true with true and gives "short".
    return buy != request.reduce_only ? "long" : "short";
}

// None yields an empty text, which is no value to send; place_plain tests for None first and then
// leaves the key out.
std::string_view self_trade_text(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "cancel_maker";
        case SelfTradePrevention::CancelTaker: return "cancel_taker";
        case SelfTradePrevention::CancelBoth: return "cancel_both";
        case SelfTradePrevention::None: break;
    }
    return {};
}

// The "ordType" of a market or limit order, or the refusal of a combination it cannot express.
std::expected<std::string_view, model::ExchangeError> plain_order_type(const OrderRequest& request) {
    const std::string_view venue = okx_venue().display_name;
    // A market order may still carry GTC or IOC. Both go out as plain "market", so the time in
    // force does not reach the venue.
    if (request.order_type == OrderType::Market) {
        if (request.time_in_force == TimeInForce::Fok)
            return std::unexpected(unsupported_feature(venue, "a FOK time-in-force on a market order",
                                                       "OKX spells FOK as an order type of its own, which excludes `market`"));
        if (request.post_only)
            return std::unexpected(unsupported_feature(venue, "post_only on a market order",
                                                       "`post_only` is an OKX order type, which excludes `market`"));
        return "market";
    }
    // This has to come before the time in force is looked at: only one "ordType" is sent, and
    // post_only takes that place. With GTC nothing is lost, since GTC is what a resting order has
    // anyway.
    if (request.post_only) {
        if (request.time_in_force != TimeInForce::Gtc)
            return std::unexpected(unsupported_feature(venue, "post_only together with a non-GTC time-in-force",
                                                       "both are OKX order types and only one `ordType` is sent"));
        return "post_only";
    }
    switch (request.time_in_force) {
        case TimeInForce::Ioc: return "ioc";
        case TimeInForce::Fok: return "fok";
        case TimeInForce::Gtc: break;
    }
    return "limit";
}

// Spot sizes a market buy in the quote currency unless told otherwise, a triggered one too; the
// request's quantity is always in the base currency. A stop order with a limit price is no
// market order once triggered.
bool spot_market_order(model::MarketKind market, const OrderRequest& request) {
    if (market != model::MarketKind::Spot) return false;
    // On spot, a StopMarket without a price gives true, while a StopLimit or a StopMarket with a
    // price gives false. The price test mirrors place_trigger, which sends "-1" as the order price
    // exactly when the request has none.
    return request.order_type == OrderType::Market || (request.order_type == OrderType::StopMarket && !request.price);
}

// The venue's refusal carried by a reply row: a text "sCode" other than "0", with its "sMsg"
// (empty unless a text). A row without a text code refuses nothing.
std::optional<model::ExchangeError> row_refusal(const model::BufferedValue& row) {
    // The result is a pointer, null where the row has no such text, so it must be tested before it
    // is compared.
    const std::string* code = optional_stream_text(row, "sCode");
    if (code == nullptr || *code == "0") return std::nullopt;
    const std::string* message = optional_stream_text(row, "sMsg");
    return model::ExchangeError::order_rejected(quote_reply(*code),
                                                message != nullptr ? quote_reply(*message) : std::string());
}

// A reply whose code said done but whose data does not read as the venue's confirmation of the
// operation: `what` is missing, and the data is shown.
model::ExchangeError unconfirmed(std::string_view what, const model::BufferedValue& data) {
    std::string text(what);
    text.append(" (data: ").append(quote_reply(data)).push_back(')');
    return model::ExchangeError::deserialization(std::move(text));
}

// A non-empty text under `key` of a reply row, or none.
const std::string* row_id(const model::BufferedValue& row, std::string_view key) {
    const std::string* id = optional_stream_text(row, key);
    return id != nullptr && !id->empty() ? id : nullptr;
}

}  // namespace

// Runs the local checks first, so a refused order costs no request. Stop orders go to the trigger
// path; the others first get their "ordType" from plain_order_type, which may still refuse the
// combination.
std::expected<model::Order, model::ExchangeError> OkxAdapter::place_order(const OrderRequest& request) {
    if (request.reduce_only && market_ == model::MarketKind::Spot) {
        return std::unexpected(spot_reduce_only(okx_venue().display_name));
    }
    // Comes before the choice of path, so that plain and trigger orders pass the same check.
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    if (request.order_type == OrderType::StopMarket || request.order_type == OrderType::StopLimit)
        return place_trigger(request);
    auto ord_type = plain_order_type(request);
    if (!ord_type) return std::unexpected(std::move(ord_type.error()));
    return place_plain(request, *ord_type);
}

// Builds the body, sends it and reads the verdict from the first row of the reply. Optional keys
// are written only when the request sets them, which leaves the venue's default in force
// otherwise.
std::expected<model::Order, model::ExchangeError> OkxAdapter::place_plain(const OrderRequest& request,
                                                                   std::string_view ord_type) {
    JsonBody body;
    body.text("instId", inst_id(request.symbol))
        .text("tdMode", td_mode_)
        .text("side", side_text(request.side))
        .text("ordType", ord_type)
        .text("sz", decimal_to_plain_text(request.quantity));
    if (request.price) body.text("px", decimal_to_plain_text(*request.price));
    if (request.client_order_id) body.text("clOrdId", *request.client_order_id);
    // Spot has no position sides, so hedge mode has no effect there. On swaps in hedge mode a
    // reducing sell goes out as "posSide" "long" without "reduceOnly"; in the other mode the same
    // order carries "reduceOnly" and no "posSide".
    const bool hedged = market_ != model::MarketKind::Spot && position_mode_ == PositionMode::Hedge;
    if (hedged) body.text("posSide", position_side(request));
    // A hedge position side already says whether the order reduces.
    if (request.reduce_only && !hedged) body.boolean("reduceOnly", true);
    if (request.self_trade_prevention != SelfTradePrevention::None)
        body.text("stpMode", self_trade_text(request.self_trade_prevention));
    // Without this key a spot market buy of 0.5 BTC would be read as an order for 0.5 USDT worth.
    if (spot_market_order(market_, request)) body.text("tgtCcy", "base_ccy");

    auto data = okx_signed_request(*this, net::HttpMethod::Post, "/api/v5/trade/order", "", body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    // The data is passed as a copy and not moved, because the unconfirmed error below still has to
    // quote it.
    auto results = okx_parse_place_results(*data);
    if (!results) return std::unexpected(std::move(results.error()));
    if (results->empty()) return std::unexpected(model::ExchangeError::exchange("empty", "empty order response"));
    PlaceResult& first = results->front();
    // The order's verdict is the row's own code, apart from the reply's envelope. Here a row
    // without the code is refused too, since its empty text is not "0".
    if (first.sCode != "0")
        return std::unexpected(model::ExchangeError::order_rejected(quote_reply(first.sCode), quote_reply(first.sMsg)));
    // An accepted order has the id the venue gave it.
    if (first.ordId.empty()) return std::unexpected(unconfirmed("no order id in the reply", *data));
    // The venue's reply decides the client id, not the request.
    std::optional<std::string> client_order_id;
    if (!first.clOrdId.empty()) client_order_id = std::move(first.clOrdId);
    // The order is put together from the request and the ids in the reply; the venue is not asked
    // again, so later fills show only through query_order, open_orders or the stream.
    return accepted_order(request, std::move(first.ordId), std::move(client_order_id));
}

// Stop orders go to an endpoint of their own, as a "conditional" order whose stop-loss fields hold
// the trigger and the order price. With a stop price of 60000 and no price, "slTriggerPx" is 60000
// and "slOrdPx" is "-1"; with a price of 59900, "slOrdPx" is 59900. stop_price is dereferenced
// without a test, so it must be set before this is called.
std::expected<model::Order, model::ExchangeError> OkxAdapter::place_trigger(const OrderRequest& request) {
    JsonBody body;
    body.text("instId", inst_id(request.symbol))
        .text("tdMode", td_mode_)
        .text("side", side_text(request.side))
        .text("ordType", "conditional")
        .text("sz", decimal_to_plain_text(request.quantity))
        .text("slTriggerPx", decimal_to_plain_text(*request.stop_price))
        // "-1" asks for a market order once triggered.
        .text("slOrdPx", request.price ? decimal_to_plain_text(*request.price) : "-1");
    // The client id has its own key on this endpoint, "algoClOrdId" and not the "clOrdId" of a
    // plain order.
    if (request.client_order_id) body.text("algoClOrdId", *request.client_order_id);
    if (request.reduce_only) body.boolean("reduceOnly", true);
    if (market_ != model::MarketKind::Spot && position_mode_ == PositionMode::Hedge)
        body.text("posSide", position_side(request));
    if (spot_market_order(market_, request)) body.text("tgtCcy", "base_ccy");

    auto data = okx_signed_request(*this, net::HttpMethod::Post, "/api/v5/trade/order-algo", "", body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    // The kind is tested before the list is read, so data that is no list gives an error. The row
    // is then read directly and not through place_record, which does not hold "algoId".
    if (data->kind() != model::BufferedValue::Kind::List || data->as_list().empty())
        return std::unexpected(model::ExchangeError::deserialization("no algo order in the reply"));
    // A reference into the reply, so data must stay in place until the id has been copied into the
    // order.
    const model::BufferedValue& first = data->as_list().front();
    if (auto refused = row_refusal(first)) return std::unexpected(std::move(*refused));
    // Without a refusing code the element is the venue's word that it took the order, which then
    // has the id it names.
    const std::string* algo_id = row_id(first, "algoId");
    if (algo_id == nullptr) return std::unexpected(unconfirmed("no algo order id in the reply", *data));
    // The client id is the request's own here, whereas place_plain takes the one in the reply. The
    // returned id is the venue's "algoId".
    return accepted_order(request, *algo_id, request.client_order_id);
}

// Success needs three things: a reply that is a non-empty list, no refusing code in its first row,
// and a code that is present. Anything else is an error, so the caller does not take an open order
// for a cancelled one.
std::expected<void, model::ExchangeError> OkxAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    JsonBody body;
    body.text("instId", inst_id(symbol)).text("ordId", order_id);
    auto data = okx_signed_request(*this, net::HttpMethod::Post, "/api/v5/trade/cancel-order", "", body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    // The envelope's "0" covers the request; the venue's verdict on the order is the row's own
    // code, and only a row that says "0" confirms the cancellation.
    if (data->kind() != model::BufferedValue::Kind::List || data->as_list().empty())
        return std::unexpected(unconfirmed("no cancelled order in the reply", *data));
    const model::BufferedValue& first = data->as_list().front();
    if (auto refused = row_refusal(first)) return std::unexpected(std::move(*refused));
    // After row_refusal the code is either "0" or no text at all, and this second look tells the
    // two apart. Without it, a row that says nothing about the order would count as a
    // cancellation.
    const std::string* code = optional_stream_text(first, "sCode");
    if (code == nullptr) return std::unexpected(unconfirmed("no cancelled order in the reply", *data));
    return {};
}

// Both the instrument and the order id go into the query, encoded, since the id is the caller's
// text. An empty list is reported as not found, with the id in the message.
std::expected<model::Order, model::ExchangeError> OkxAdapter::query_order(const model::Symbol& symbol,
                                                                   std::string_view order_id) {
    const std::string query = "instId=" + percent_encode(inst_id(symbol)) + "&ordId=" + percent_encode(order_id);
    auto data = okx_signed_request(*this, net::HttpMethod::Get, "/api/v5/trade/order", query, "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = okx_parse_orders(std::move(*data));
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    // The order carries the caller's symbol; the row's "instId" is not compared with it.
    return okx_order_from_raw(symbol, rows->front());
}

// The instrument type is sent with or without a symbol, so a spot adapter asks for spot orders
// only and a swap adapter for swaps only. The symbol narrows the request further.
std::expected<std::vector<model::Order>, model::ExchangeError> OkxAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    std::string query = "instType=" + percent_encode(inst_type_);
    if (symbol) query.append("&instId=").append(percent_encode(inst_id(*symbol)));
    auto data = okx_signed_request(*this, net::HttpMethod::Get, "/api/v5/trade/orders-pending", query, "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = okx_parse_orders(std::move(*data));
    if (!rows) return std::unexpected(std::move(rows.error()));
    return convert_rows<model::Order>(*rows, [&](const RawOrder& raw) {
        // With a symbol given, the rows take it as it stands. Without one, the market comes from
        // each row's id: "ETH-USDT-SWAP" becomes ETH and USDT.
        return okx_order_from_raw(symbol ? *symbol : okx_symbol_from_inst_id(raw.instId), raw);
    });
}

// Reads one row by the same table as the REST replies and hands on the reader's own error, which
// okx_parse_orders would turn into a deserialization error.
model::JsonResult<RawOrder> okx_read_order(model::BufferedValue&& row) {
    return read_value_record(std::move(row), order_record);
}

// One row that does not read fails the whole list, so the caller gets either all the orders of the
// reply or an error.
std::expected<std::vector<RawOrder>, model::ExchangeError> okx_parse_orders(model::BufferedValue data) {
    auto rows = read_value_records(std::move(data), order_record);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return std::move(*rows);
}

// Reads rows without judging them: a row with a refusing "sCode" is a good result here, and
// place_plain has to look at the code.
std::expected<std::vector<PlaceResult>, model::ExchangeError> okx_parse_place_results(model::BufferedValue data) {
    auto rows = read_value_records(std::move(data), place_record);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return std::move(*rows);
}

// The market comes from the caller because the row may lack "instId". The side, type, state and
// size must all be understood, and the first that is not decides the error; the texts after them
// are read leniently.
std::expected<model::Order, model::ExchangeError> okx_order_from_raw(model::Symbol symbol, const RawOrder& raw) {
    model::Order order;
    order.id = raw.ordId;
    // An empty "clOrdId" means the order has no client id, so the field is left unset and does not
    // hold an empty text.
    if (!raw.clOrdId.empty()) order.client_order_id = raw.clOrdId;
    auto side = order_side(raw.side);
    if (!side) return std::unexpected(std::move(side.error()));
    auto type = order_type(raw.ordType);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = order_status(raw.state);
    if (!status) return std::unexpected(std::move(status.error()));
    auto quantity = parse_decimal(raw.sz);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.side = *side;
    order.order_type = *type;
    order.status = *status;
    order.quantity = *quantity;
    // An unreadable fill counts as zero and does not fail the order, unlike the size above it,
    // without which the order would mean nothing.
    order.filled_quantity = parse_decimal_or_null(raw.accFillSz);
    // Both prices can rightly be missing: a market order has no limit price, and an order without
    // fills has no average. They are therefore read without an error path.
    order.price = positive_decimal(raw.px);
    order.average_price = positive_decimal(raw.avgPx);
    order.symbol = std::move(symbol);
    return order;
}

}  // namespace tarvex::exchanges::okx
