// Orders: placing with the checks and the venue's JSON body, cancelling and querying by id as
// one path segment, the open orders, and the reading of the venue's order rows.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::OrderType;
using model::Presence;
namespace fields = model::fields;

// Handed to the client-id counter in place_order for requests that bring no id of their own.
constexpr std::string_view id_prefix = "tvex";

// Exactly as the venue's rule reads: 111 characters, 27 blanks between "be" and "expressed".
constexpr std::string_view hedge_refusal =
    "KuCoin Futures is one-way only; PositionMode::Hedge cannot be                           expressed on its orders";
// Stops the build if an edit or a formatter collapses the run of blanks in the text above.
static_assert(hedge_refusal.size() == 111);

// An order row as the venue sends it, shared by spot and futures. Sizes and price are kept as
// texts until order_from_raw parses them, and the two flags are what the order status is worked
// out from.
struct RawOrder {
    std::string id;
    std::string clientOid;
    std::string symbol;
    std::string side;
    std::string type;
    std::string size;
    std::string dealSize;
    std::string price;
    bool isActive = false;
    bool cancelExist = false;
};

// The object around the rows of an open-orders reply.
struct OrderPage {
    std::vector<RawOrder> items;
};

// The reply to a placement. A missing orderId is left empty by the reader, so that place_order can
// report it with the reply quoted.
struct PlaceResult {
    std::string orderId;
};

// Pairs the streamed and the buffered reader of one text member. R has to be spelled out beside
// the member pointer because it names the record type of the returned entry.
template <class R, auto M>
constexpr model::FieldSpec<R> text_field(std::string_view key, Presence presence) {
    return {key, presence, fields::text_text<M>, fields::text<M>};
}
// A flag the venue leaves out stays false, the member's default.
template <class R, auto M>
constexpr model::FieldSpec<R> flag_field(std::string_view key) {
    return {key, Presence::Defaulted, fields::text_boolean<M>, fields::boolean<M>};
}

// The positions matter: futures_order_fields copies entries 0 to 4 and 7 to 9 by index and
// replaces 5 and 6, the two sizes. Inserting or moving an entry here means adjusting those indexes
// as well.
constexpr model::FieldSpec<RawOrder> order_fields[] = {
    text_field<RawOrder, &RawOrder::id>("id", Presence::Required),
    text_field<RawOrder, &RawOrder::clientOid>("clientOid", Presence::Defaulted),
    text_field<RawOrder, &RawOrder::symbol>("symbol", Presence::Defaulted),
    text_field<RawOrder, &RawOrder::side>("side", Presence::Required),
    text_field<RawOrder, &RawOrder::type>("type", Presence::Required),
    text_field<RawOrder, &RawOrder::size>("size", Presence::Required),
    text_field<RawOrder, &RawOrder::dealSize>("dealSize", Presence::Defaulted),
    text_field<RawOrder, &RawOrder::price>("price", Presence::Defaulted),
    flag_field<RawOrder, &RawOrder::isActive>("isActive"),
    flag_field<RawOrder, &RawOrder::cancelExist>("cancelExist"),
};
constexpr model::RecordSpec<RawOrder> raw_order{"struct RawOrder", "struct RawOrder with 10 elements", order_fields};

// The futures rows count their sizes in whole contracts, as JSON numbers.
constexpr model::FieldSpec<RawOrder> futures_order_fields[] = {
    order_fields[0],
    order_fields[1],
    order_fields[2],
    order_fields[3],
    order_fields[4],
    {"size", Presence::Required, buffered_path_only<RawOrder>, number_text_field<&RawOrder::size>},
    {"dealSize", Presence::Defaulted, buffered_path_only<RawOrder>, number_text_field<&RawOrder::dealSize>},
    order_fields[7],
    order_fields[8],
    order_fields[9],
};
// Carries the same name texts as raw_order, since both specs fill a RawOrder and differ only in
// how the sizes are read.
constexpr model::RecordSpec<RawOrder> raw_futures_order{"struct RawOrder", "struct RawOrder with 10 elements",
                                                        futures_order_fields};

// The row spec is a template argument, not a parameter, because a field reader takes just the
// value and the record. Each instance is thus a plain function that fits the table while knowing
// which kind of rows to read.
template <const model::RecordSpec<RawOrder>& Row>
model::JsonResult<void> buffered_items(model::BufferedValue&& value, OrderPage& page) {
    return model::assign(page.items, read_value_records(std::move(value), Row));
}

// The items member is required, so a reply without it is an error and cannot pass for an account
// with no open orders.
constexpr model::FieldSpec<OrderPage> page_fields[] = {
    {"items", Presence::Required, buffered_path_only<OrderPage>, buffered_items<raw_order>},
};
constexpr model::RecordSpec<OrderPage> order_page{"struct OrderPage", "struct OrderPage with 1 element", page_fields};
constexpr model::FieldSpec<OrderPage> futures_page_fields[] = {
    {"items", Presence::Required, buffered_path_only<OrderPage>, buffered_items<raw_futures_order>},
};
constexpr model::RecordSpec<OrderPage> futures_order_page{"struct OrderPage", "struct OrderPage with 1 element",
                                                          futures_page_fields};

constexpr model::FieldSpec<PlaceResult> place_fields[] = {
    text_field<PlaceResult, &PlaceResult::orderId>("orderId", Presence::Defaulted),
};
constexpr model::RecordSpec<PlaceResult> place_result{"struct PlaceResult", "struct PlaceResult with 1 element",
                                                      place_fields};

// Turns a venue row into an order and uses the row up: id and clientOid are moved out of it. The
// symbol comes from the caller, because raw.symbol is not looked at here. Any side or type outside
// the known texts is an error, so no order is returned with a guessed one.
std::expected<model::Order, model::ExchangeError> order_from_raw(model::Symbol symbol, RawOrder& raw) {
    model::Order order;
    if (raw.side != "buy" && raw.side != "sell")
        return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(raw.side)));
    order.side = raw.side == "buy" ? model::Side::Buy : model::Side::Sell;
    if (raw.type != "limit" && raw.type != "market")
        return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(raw.type)));
    order.order_type = raw.type == "limit" ? OrderType::Limit : OrderType::Market;
    // The size must parse or the row fails, whereas an unreadable dealSize counts as nothing
    // filled. The moves out of the row start only after this last error return.
    auto quantity = parse_decimal(raw.size);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.id = std::move(raw.id);
    if (!raw.clientOid.empty()) order.client_order_id = std::move(raw.clientOid);
    order.symbol = std::move(symbol);
    order.quantity = *quantity;
    order.filled_quantity = parse_decimal_or_null(raw.dealSize);
    order.price = positive_decimal(raw.price);
    // An active order with a dealSize of 0 is New and with 0.4 is PartiallyFilled. An inactive one
    // is Canceled if cancelExist is set, even when part of it was filled; filled_quantity still
    // shows that part.
    if (raw.isActive) {
        order.status =
            order.filled_quantity > model::Decimal{} ? model::OrderStatus::PartiallyFilled : model::OrderStatus::New;
    } else {
        order.status = raw.cancelExist ? model::OrderStatus::Canceled : model::OrderStatus::Filled;
    }
    return order;
}

// The market of an open-orders row when the caller named none: a contract on futures.
model::Symbol row_symbol(bool futures, std::string_view text) {
    // On spot, a text that cannot be split into base and quote becomes the base with an empty
    // quote, so one odd name does not cost the caller the whole list.
    if (futures) return kucoin_contract_symbol(text);
    auto split = split_symbol(text);
    return split ? std::move(*split) : create_symbol(text, "");
}

// The venue's code for a policy. None has no code and gives an empty text, so place_order leaves
// the member out in that case.
std::string_view self_trade_text(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "CO";
        case SelfTradePrevention::CancelTaker: return "CN";
        case SelfTradePrevention::CancelBoth: return "CB";
        case SelfTradePrevention::None: break;
    }
    return {};
}

// A reply that does not confirm what was asked, its data quoted.
model::ExchangeError unconfirmed(std::string_view what, const model::BufferedValue& data) {
    return model::ExchangeError::deserialization(std::string(what) + ": " + quote_reply(data));
}

// The venue confirms a cancel with the ids it cancelled; any other data cancelled nothing.
bool confirms_cancel(const model::BufferedValue& data) {
    // The tests run in this order because as_list may be used only once the member is known to
    // exist and to be a list. An empty list counts as no confirmation.
    const model::BufferedValue* ids = find_member(data, "cancelledOrderIds");
    return ids != nullptr && ids->kind() == model::BufferedValue::Kind::List && !ids->as_list().empty();
}

// Shared by cancel and query. An id that cannot form a segment comes back as the error, before
// anything is sent.
std::expected<std::string, model::ExchangeError> order_path(std::string_view order_id) {
    auto segment = order_id_segment(order_id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    return "/api/v1/orders/" + *segment;
}

}  // namespace

// Checks first, then builds the body, sends it and makes the order out of the request plus the id
// the venue returns. Every refusal by the checks happens before the request goes out.
std::expected<model::Order, model::ExchangeError> KucoinAdapter::place_order(const OrderRequest& request) {
    const std::string_view venue = kucoin_venue().display_name;
    if (request.reduce_only && !futures()) {
        return std::unexpected(spot_reduce_only(venue));
    }
    // Hedge mode matters only on futures, so a spot adapter configured with it still places
    // orders.
    if (futures() && hedge_) return std::unexpected(model::ExchangeError::exchange("unsupported", std::string(hedge_refusal)));
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));

    // Only a request that passed every check takes a counter value.
    const std::string client_id = client_ids_.given_or_take(request.client_order_id, id_prefix);
    const OrderType type = request.order_type;
    // A stop order is sent as a plain limit or market type plus the stop members below; StopLimit,
    // for instance, goes out as "limit" with a stopPrice.
    const bool stop = type == OrderType::StopMarket || type == OrderType::StopLimit;
    const bool buy = request.side == model::Side::Buy;

    JsonBody body;
    body.text("clientOid", client_id)
        .text("side", buy ? "buy" : "sell")
        .text("size", decimal_to_plain_text(request.quantity))
        .text("symbol", futures() ? kucoin_futures_market(request.symbol) : kucoin_spot_market(request.symbol))
        .text("type", type == OrderType::Limit || type == OrderType::StopLimit ? "limit" : "market");
    // Futures orders carry the adapter's own leverage setting, written as text; the request has no
    // say in it here.
    if (futures()) body.text("leverage", std::to_string(leverage_));
    if (request.post_only) body.boolean("postOnly", true);
    if (request.price) body.text("price", decimal_to_plain_text(*request.price));
    if (futures() && request.reduce_only) body.boolean("reduceOnly", true);
    if (stop) {
        // The direction follows from the side alone: a buy is sent as "entry", a sell as "loss".
        // The stop price is dereferenced without a test, so a stop request must hold one by the
        // time it gets here.
        body.text("stop", buy ? "entry" : "loss").text("stopPrice", decimal_to_plain_text(*request.stop_price));
        if (futures()) body.text("stopPriceType", "MP");
    }
    // The member is sent only for a real policy, as the text for None is empty.
    if (request.self_trade_prevention != SelfTradePrevention::None)
        body.text("stp", self_trade_text(request.self_trade_prevention));
    // Gtc is expressed by leaving the member out. Whatever is neither Gtc nor Ioc goes out as FOK,
    // so a new kind of time in force needs its own case here.
    if (request.time_in_force != TimeInForce::Gtc)
        body.text("timeInForce", request.time_in_force == TimeInForce::Ioc ? "IOC" : "FOK");

    // Only spot has a separate path for stop orders; on futures the stop members in the body make
    // the difference.
    const std::string_view path = stop && !futures() ? "/api/v1/stop-order" : "/api/v1/orders";
    auto data = kucoin_signed_request(*this, net::HttpMethod::Post, path, "", body.write());
    if (!data) return std::unexpected(std::move(data.error()));
    // The reader gets a copy of the data, because the original is still needed to quote the reply
    // if it turns out to hold no order id.
    auto placed = data_as(read_value_record(model::BufferedValue(*data), place_result));
    if (!placed) return std::unexpected(std::move(placed.error()));
    // The venue confirms a placement with the order's id; without one nothing says it was placed.
    if (placed->orderId.empty()) return std::unexpected(unconfirmed("placement reply without an order id", *data));

    // Apart from the id, everything comes from the request, since the placement reply is read for
    // nothing else. The order keeps its stop type here, while a later query_order can report only
    // Limit or Market.
    model::Order order;
    order.id = std::move(placed->orderId);
    order.client_order_id = client_id;
    order.symbol = request.symbol;
    order.side = request.side;
    order.order_type = type;
    order.status = model::OrderStatus::New;
    order.quantity = request.quantity;
    order.price = request.price;
    return order;
}

// The id alone names the order, so the symbol is ignored. A reply that arrives without error is
// not enough: it must also list at least one cancelled id, or the caller gets an error quoting it.
std::expected<void, model::ExchangeError> KucoinAdapter::cancel_order(const model::Symbol&, std::string_view order_id) {
    auto path = order_path(order_id);
    if (!path) return std::unexpected(std::move(path.error()));
    auto data = kucoin_signed_request(*this, net::HttpMethod::Delete, *path, "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    if (!confirms_cancel(*data)) return std::unexpected(unconfirmed("cancel reply without cancelled order ids", *data));
    return {};
}

// The returned order carries the symbol the caller passed, not the one in the venue's row.
std::expected<model::Order, model::ExchangeError> KucoinAdapter::query_order(const model::Symbol& symbol,
                                                                      std::string_view order_id) {
    auto path = order_path(order_id);
    if (!path) return std::unexpected(std::move(path.error()));
    auto data = kucoin_signed_request(*this, net::HttpMethod::Get, *path, "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    // Both specs fill the same record type, so only the reading of the sizes depends on the
    // market.
    auto raw = data_as(read_value_record(std::move(*data), futures() ? raw_futures_order : raw_order));
    if (!raw) return std::unexpected(std::move(raw.error()));
    return order_from_raw(symbol, *raw);
}

// Lists active orders, for one symbol or for all when none is given. One row that cannot be
// converted fails the call, so a caller never mistakes a shortened list for the full one.
std::expected<std::vector<model::Order>, model::ExchangeError> KucoinAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    std::string query = "status=active";
    if (symbol) {
        query.append("&symbol=").append(
            percent_encode(futures() ? kucoin_futures_market(*symbol) : kucoin_spot_market(*symbol)));
    }
    auto data = kucoin_signed_request(*this, net::HttpMethod::Get, "/api/v1/orders", query, "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto page = data_as(read_value_record(std::move(*data), futures() ? futures_order_page : order_page));
    if (!page) return std::unexpected(std::move(page.error()));
    std::vector<model::Order> orders;
    orders.reserve(page->items.size());
    for (RawOrder& raw : page->items) {
        // With a symbol given, every row takes it; otherwise each row's own text is parsed. That
        // parsing is done before order_from_raw starts moving members out of the row.
        auto order = order_from_raw(symbol ? *symbol : row_symbol(futures(), raw.symbol), raw);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::kucoin
