// Orders: placing with the local checks and the venue's parameter text (USD-M's conditional
// orders at its Algo Service), and the reading of the venue's order object.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::Decimal;
using model::OrderType;
using model::Presence;
namespace fields = model::fields;

// The rows keep amounts, side, type and status as text, so reading the record does not judge them:
// a cancel can accept the reply for an order whose type the conversion below would refuse. The
// Defaulted fields may be missing, and the readers further down have to cope with them empty. The
// spelling of cummulativeQuoteQty is the venue's own and has to stay.
constexpr model::FieldSpec<RawOrder> order_fields[] = {
    {"symbol", Presence::Defaulted, fields::text_text<&RawOrder::symbol>, text_path_only<RawOrder>},
    {"orderId", Presence::Required, fields::text_u64<&RawOrder::orderId>, text_path_only<RawOrder>},
    {"clientOrderId", Presence::Defaulted, fields::text_text<&RawOrder::clientOrderId>, text_path_only<RawOrder>},
    {"side", Presence::Required, fields::text_text<&RawOrder::side>, text_path_only<RawOrder>},
    {"type", Presence::Required, fields::text_text<&RawOrder::type>, text_path_only<RawOrder>},
    {"status", Presence::Required, fields::text_text<&RawOrder::status>, text_path_only<RawOrder>},
    {"origQty", Presence::Required, fields::text_text<&RawOrder::origQty>, text_path_only<RawOrder>},
    {"executedQty", Presence::Required, fields::text_text<&RawOrder::executedQty>, text_path_only<RawOrder>},
    {"cummulativeQuoteQty", Presence::Defaulted, fields::text_text<&RawOrder::cummulativeQuoteQty>,
     text_path_only<RawOrder>},
    {"avgPrice", Presence::Defaulted, fields::text_text<&RawOrder::avgPrice>, text_path_only<RawOrder>},
    {"price", Presence::Required, fields::text_text<&RawOrder::price>, text_path_only<RawOrder>},
};
// The 11 in the text is the number of rows in order_fields, so the two change together.
constexpr model::RecordSpec<RawOrder> raw_order{"struct RawOrder", "struct RawOrder with 11 elements", order_fields};

// Parameters as "name=value" pairs joined by "&", every value percent-encoded.
class Query {
public:
    // Parameters stand in the order they were added, and each call returns the query itself so
    // that calls chain: add("symbol", "BTCUSDT") and then add("side", "BUY") give
    // "symbol=BTCUSDT&side=BUY". Only the value is encoded; the name is written as it is and must
    // need no encoding.
    Query& add(std::string_view name, std::string_view value) {
        if (!text_.empty()) text_ += '&';
        text_.append(name).append("=").append(percent_encode(value));
        return *this;
    }
    Query& add(std::string_view name, const Decimal& value) { return add(name, decimal_to_plain_text(value)); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The message reads as one line made of rule, value, limit name and limit, for example "LOT_SIZE:
// quantity 0.5 below minimum 1".
model::ExchangeError filter_violation(std::string_view rule, const Decimal& value, std::string_view limit_name,
                               const Decimal& limit) {
    std::string text(rule);
    text.append(" ").append(value.to_string()).append(" ").append(limit_name).append(" ").append(limit.to_string());
    return model::ExchangeError::filter_violation(std::move(text));
}

// With a step of 0.01, a value of 0.015 leaves 0.005 and is no multiple, while 0.02 leaves zero. A
// remainder that cannot be computed counts as a multiple, so the order is not refused for it here.
// Callers make sure the step is above zero first.
bool not_multiple(const Decimal& value, const Decimal& step) {
    const auto rest = model::checked_rem(value, step);
    return rest && !rest->is_zero();
}

// Stops at the first rule broken, quantity before price before notional. A maximum, step, tick or
// minimum notional of zero means the market sets no such limit, so each is compared only when
// above zero. The bounds themselves are allowed: a quantity equal to the minimum or maximum
// passes.
std::expected<void, model::ExchangeError> check_filters(const OrderRequest& request, const SymbolFilters& f) {
    const Decimal zero;
    const Decimal& quantity = request.quantity;
    // The minimum needs no guard against zero, since a minimum of zero turns away only negative
    // quantities.
    if (quantity < f.min_qty) return std::unexpected(filter_violation("LOT_SIZE: quantity", quantity, "below minimum", f.min_qty));
    if (f.max_qty > zero && quantity > f.max_qty)
        return std::unexpected(filter_violation("LOT_SIZE: quantity", quantity, "above maximum", f.max_qty));
    if (f.step_size > zero && not_multiple(quantity, f.step_size))
        return std::unexpected(filter_violation("LOT_SIZE: quantity", quantity, "not a multiple of step", f.step_size));
    // Without a price there is nothing to hold against the price filter and no notional to work
    // out, so an order that names none is done after the quantity rules.
    if (!request.price) return {};
    const Decimal& price = *request.price;
    if (price < f.min_price) return std::unexpected(filter_violation("PRICE_FILTER: price", price, "below minimum", f.min_price));
    if (f.max_price > zero && price > f.max_price)
        return std::unexpected(filter_violation("PRICE_FILTER: price", price, "above maximum", f.max_price));
    if (f.tick_size > zero && not_multiple(price, f.tick_size))
        return std::unexpected(filter_violation("PRICE_FILTER: price", price, "not a multiple of tick", f.tick_size));
    // Quantity 0.001 at price 4000 has a notional of 4, which a minimum of 5 refuses.
    if (f.min_notional > zero) {
        // A product beyond the decimal range is far above any minimum.
        const auto notional = model::checked_mul(quantity, price);
        if (notional && *notional < f.min_notional)
            return std::unexpected(filter_violation("MIN_NOTIONAL: notional", *notional, "below minimum", f.min_notional));
    }
    return {};
}

std::string_view time_in_force_text(TimeInForce tif) {
    switch (tif) {
        case TimeInForce::Gtc: return "GTC";
        case TimeInForce::Ioc: return "IOC";
        case TimeInForce::Fok: return "FOK";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // that checks enum switches can point at an enumerator added later.
    return "GTC";
}

// The stop kinds have names of their own on each market.
std::string_view venue_type(OrderType type, bool futures) {
    // place_order compares these very texts to decide whether to send price and timeInForce, so a
    // name changed here has to be changed there too.
    switch (type) {
        case OrderType::Market: return "MARKET";
        case OrderType::Limit: return "LIMIT";
        case OrderType::StopMarket: return futures ? "STOP_MARKET" : "STOP_LOSS";
        case OrderType::StopLimit: return futures ? "STOP" : "STOP_LOSS_LIMIT";
    }
    return "MARKET";
}

// The Algo Service's rule for a client id: 1 to 36 of A-Z, a-z, 0-9 and ".:/_-".
bool client_algo_id_reads(std::string_view id) {
    // The length is counted in bytes.
    if (id.empty() || id.size() > 36) return false;
    for (const char c : id) {
        // The ranges are spelled out so that the answer does not depend on the locale; the bytes
        // of a non-ASCII letter match none of them and fail the id.
        const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter_or_digit && std::string_view(".:/_-").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// The venue names the side that expires, so cancelling the maker becomes EXPIRE_MAKER. None gives
// an empty text, which place_order avoids sending by leaving the parameter out.
std::string_view self_trade_text(SelfTradePrevention policy) {
    switch (policy) {
        case SelfTradePrevention::CancelMaker: return "EXPIRE_MAKER";
        case SelfTradePrevention::CancelTaker: return "EXPIRE_TAKER";
        case SelfTradePrevention::CancelBoth: return "EXPIRE_BOTH";
        case SelfTradePrevention::None: break;
    }
    return {};
}

// The order a reply of placing describes.
std::expected<model::Order, model::ExchangeError> order_reply(const model::Symbol& symbol, std::string_view body) {
    auto order = binance_order_from_body(symbol, body);
    // binance_order_from_body reports its failure without the reply, so it is added here, once.
    if (!order) return std::unexpected(with_reply(std::move(order.error()), body));
    return order;
}

// Steps shared by every reading of an order's fills: the filled quantity, then the average price.
std::expected<std::pair<Decimal, std::optional<Decimal>>, model::ExchangeError> filled_and_average(const RawOrder& raw) {
    const Decimal zero;
    auto filled = parse_decimal(raw.executedQty);
    if (!filled) return std::unexpected(std::move(filled.error()));
    std::optional<Decimal> average;
    const Decimal reported = parse_decimal(raw.avgPrice).value_or(zero);  // unreadable counts as zero
    // An average the venue reports wins. Otherwise it is worked out from the quote amount: 2
    // filled for 50 in quote gives 25. With nothing filled there is no division and the average
    // stays empty.
    if (reported > zero) {
        average = reported;
    } else if (*filled > zero && !raw.cummulativeQuoteQty.empty()) {
        auto quote = parse_decimal(raw.cummulativeQuoteQty);
        // Unlike avgPrice, a quote amount that is present but does not read fails the whole
        // reading.
        if (!quote) return std::unexpected(std::move(quote.error()));
        average = model::checked_div(*quote, *filled);  // none when the quotient leaves the range
    }
    return std::pair{*filled, average};
}

}  // namespace

// The failure to read the reply of an order operation, followed by the reply, quoted short: the
// venue has answered with something other than its order object, and the caller sees what.
model::ExchangeError with_reply(model::ExchangeError error, std::string_view body) {
    // Errors of other kinds pass through unchanged, so callers may hand over whatever failure they
    // hold, and a refusal by the venue keeps its code for unknown_order to see.
    auto* decode = error.get_if<model::ExchangeError::Deserialization>();
    if (decode == nullptr) return error;
    std::string text = std::move(decode->text);
    text.append(" (body: ").append(quote_reply(body)).push_back(')');
    return model::ExchangeError::deserialization(std::move(text));
}

// Whatever can be refused locally is refused before the request is sent, so those errors mean that
// nothing reached the venue. The order's kind and market then settle the parameter names, the path
// and which reader takes the reply.
std::expected<model::Order, model::ExchangeError> BinanceAdapter::place_order(const OrderRequest& request) {
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    // A symbol with no filters held here goes on without these checks, and the venue is left to
    // judge it.
    if (const auto filters = filters_.find(request.symbol); filters != filters_.end()) {
        if (auto passed = check_filters(request, filters->second); !passed) return std::unexpected(std::move(passed.error()));
    }
    const std::string_view venue = binance_venue().display_name;
    const OrderType type = request.order_type;
    const bool market_kind = type == OrderType::Market || type == OrderType::StopMarket;
    // Only FOK is refused: a market order asking for GTC or IOC goes on, and its time-in-force is
    // simply not sent.
    if (market_kind && request.time_in_force == TimeInForce::Fok) {
        return std::unexpected(unsupported_feature(venue, "a FOK time-in-force on a market order",
                                                   "Binance accepts timeInForce only on the limit order types"));
    }
    // USD-M takes its conditional orders through the Algo Service only.
    const bool conditional = futures() && (type == OrderType::StopMarket || type == OrderType::StopLimit);
    // Only conditional orders are held to this rule, because their id travels as clientAlgoId;
    // other orders send theirs as newClientOrderId without this check.
    if (conditional && request.client_order_id && !client_algo_id_reads(*request.client_order_id)) {
        return std::unexpected(model::ExchangeError::invalid_order(
            "the client order id of a conditional order must be 1 to 36 of A-Z, a-z, 0-9 and .:/_-"));
    }
    std::string_view wire_type = venue_type(type, futures());
    if (type == OrderType::Limit && request.post_only) {
        // LIMIT_MAKER is not among the types that get a timeInForce below, so any other choice
        // than GTC would be dropped silently if it were not refused here.
        if (request.time_in_force != TimeInForce::Gtc) {
            return std::unexpected(unsupported_feature(venue, "post_only together with a non-GTC time-in-force",
                                                       "`LIMIT_MAKER` is Binance's post-only type and accepts no "
                                                       "timeInForce"));
        }
        wire_type = "LIMIT_MAKER";
    }

    // The query is built in full before anything is sent, so a refusal met halfway, such as
    // reduce_only on spot, still leaves the venue untouched.
    Query query;
    if (conditional) query.add("algoType", "CONDITIONAL");
    query.add("symbol", binance_pair(request.symbol))
        .add("side", request.side == model::Side::Buy ? "BUY" : "SELL")
        .add("type", wire_type)
        .add("quantity", request.quantity);
    // The Algo Service takes no price for a stop market order.
    if (request.price && wire_type != "STOP_MARKET") query.add("price", *request.price);
    // The same stop price has two names: triggerPrice at the Algo Service, stopPrice at spot's
    // order book.
    if (request.stop_price) query.add(conditional ? "triggerPrice" : "stopPrice", *request.stop_price);
    // These are the limit kinds under their names on either market; the market kinds and
    // LIMIT_MAKER go without the parameter.
    if (wire_type == "LIMIT" || wire_type == "STOP_LOSS_LIMIT" || wire_type == "STOP")
        query.add("timeInForce", time_in_force_text(request.time_in_force));
    if (request.client_order_id) query.add(conditional ? "clientAlgoId" : "newClientOrderId", *request.client_order_id);
    if (futures() && position_mode_ == PositionMode::Hedge) {
        // In hedge mode the position side says which position the order opens or reduces.
        const bool buy = request.side == model::Side::Buy;
        // A buy opens a long or reduces a short, and a sell the reverse: buy gives LONG, buy with
        // reduce_only SHORT, sell SHORT, sell with reduce_only LONG. The side thus already carries
        // reduce_only, and reduceOnly is not sent in hedge mode.
        query.add("positionSide", buy != request.reduce_only ? "LONG" : "SHORT");
    } else if (request.reduce_only) {
        if (!futures()) {
            return std::unexpected(unsupported_feature(venue, "reduce_only on a spot order",
                                                       "spot holds balances, not positions, and rejects the "
                                                       "parameter"));
        }
        query.add("reduceOnly", "true");
    }
    if (request.self_trade_prevention != SelfTradePrevention::None)
        query.add("selfTradePreventionMode", self_trade_text(request.self_trade_prevention));

    const std::string_view path = conditional ? "/fapi/v1/algoOrder" : futures() ? "/fapi/v1/order" : "/api/v3/order";
    // From here on an error no longer proves that no order exists: the venue may have accepted it
    // and only the reply failed to arrive or to read.
    auto body = binance_signed_request(*this, net::HttpMethod::Post, path, query.text());
    if (!body) return std::unexpected(std::move(body.error()));
    // This path also remembers the algo order, so that a later cancel or query by its id asks the
    // Algo Service first.
    if (conditional) return placed_algo_order(request.symbol, *body);
    return order_reply(request.symbol, *body);
}

// Reads the fields without converting them, and its error already quotes the reply, so callers
// must not add it again.
std::expected<RawOrder, model::ExchangeError> binance_raw_order(std::string_view body) {
    auto raw = read_reply_record(body, raw_order);
    if (!raw) return std::unexpected(with_reply(std::move(raw.error()), body));
    return raw;
}

std::expected<std::vector<RawOrder>, model::ExchangeError> binance_raw_orders(std::string_view body) {
    return read_reply<std::vector<RawOrder>>(body, [](model::TextReader& in) { return read_record_list(in, raw_order); });
}

// Takes only status, filled quantity and average. That is enough for the ordinary order a
// triggered algo order became, whose other details come from the algo order, and it spares parsing
// a side or type nobody uses there.
std::expected<OrderFills, model::ExchangeError> binance_order_fills(const RawOrder& raw) {
    auto filled = filled_and_average(raw);
    if (!filled) return std::unexpected(std::move(filled.error()));
    auto status = parse_binance_order_status(raw.status);
    if (!status) return std::unexpected(std::move(status.error()));
    return OrderFills{*status, filled->first, filled->second};
}

// The error comes back without the reply; order_reply and query_at add it with with_reply.
std::expected<model::Order, model::ExchangeError> binance_order_from_body(const model::Symbol& symbol, std::string_view body) {
    auto raw = read_reply_record(body, raw_order);
    if (!raw) return std::unexpected(std::move(raw.error()));
    return binance_order_from_raw(symbol, *raw);
}

// The order gets the symbol the caller passes; raw.symbol is neither read nor compared, so the
// caller answers for the match. One field that does not convert fails the whole order, and no
// partly filled one is returned.
std::expected<model::Order, model::ExchangeError> binance_order_from_raw(model::Symbol symbol, const RawOrder& raw) {
    const Decimal zero;
    auto fills = filled_and_average(raw);
    if (!fills) return std::unexpected(std::move(fills.error()));
    const auto& [filled, average] = *fills;

    auto price = parse_decimal(raw.price);
    if (!price) return std::unexpected(std::move(price.error()));

    model::Order order;
    order.id = std::to_string(raw.orderId);
    if (!raw.clientOrderId.empty()) order.client_order_id = raw.clientOrderId;
    // The match is exact, capitals included, and any other text is an error rather than a guessed
    // side.
    if (raw.side == "BUY") order.side = model::Side::Buy;
    else if (raw.side == "SELL") order.side = model::Side::Sell;
    else return std::unexpected(model::ExchangeError::deserialization("unknown side " + quote_reply(raw.side)));
    auto type = parse_binance_order_type(raw.type);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = parse_binance_order_status(raw.status);
    if (!status) return std::unexpected(std::move(status.error()));
    auto quantity = parse_decimal(raw.origQty);
    if (!quantity) return std::unexpected(std::move(quantity.error()));

    order.symbol = std::move(symbol);
    order.order_type = *type;
    order.status = *status;
    order.quantity = *quantity;
    order.filled_quantity = filled;
    // A price of zero stands for an order without one, so the field stays empty instead of showing
    // a limit of 0.
    if (*price > zero) order.price = *price;
    order.average_price = average;
    return order;
}

}  // namespace tarvex::exchanges::binance
