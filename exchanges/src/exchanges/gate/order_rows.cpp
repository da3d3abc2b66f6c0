// The spot and futures order rows: their records, and their conversion into orders of the market
// the caller asked about (the rows name none the conversion trusts).
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::Decimal;
using model::OrderStatus;
using model::Presence;
namespace fields = model::fields;

// The counterpart of market_text for order rows, with the presence always spelled out, since about
// half the fields of an order may be absent.
template <class R, auto M>
constexpr model::FieldSpec<R> row_text(std::string_view key, Presence presence) {
    return {key, presence, fields::text_text<M>, fields::text<M>};
}
template <class R, auto M>
constexpr model::FieldSpec<R> row_integer(std::string_view key, Presence presence) {
    return {key, presence, fields::text_i64<M>, fields::i64<M>};
}

// Every value is read as text, amounts included, and is parsed only in gate_spot_order. The
// defaulted fields are those the conversion can do without: it tests them for being empty or reads
// them with a parser that tolerates a missing number.
constexpr model::FieldSpec<RawOrder> spot_fields[] = {
    row_text<RawOrder, &RawOrder::id>("id", Presence::Required),
    row_text<RawOrder, &RawOrder::text>("text", Presence::Defaulted),
    row_text<RawOrder, &RawOrder::side>("side", Presence::Required),
    row_text<RawOrder, &RawOrder::type>("type", Presence::Required),
    row_text<RawOrder, &RawOrder::status>("status", Presence::Required),
    row_text<RawOrder, &RawOrder::amount>("amount", Presence::Required),
    row_text<RawOrder, &RawOrder::filled_amount>("filled_amount", Presence::Defaulted),
    row_text<RawOrder, &RawOrder::left>("left", Presence::Defaulted),
    row_text<RawOrder, &RawOrder::price>("price", Presence::Defaulted),
    row_text<RawOrder, &RawOrder::avg_deal_price>("avg_deal_price", Presence::Defaulted),
    row_text<RawOrder, &RawOrder::filled_total>("filled_total", Presence::Defaulted),
};
constexpr model::RecordSpec<RawOrder> raw_order{"struct RawOrder", "struct RawOrder with 11 elements", spot_fields};

// The row has no side and no type. gate_futures_order derives the side from the sign of "size" and
// the type from "price", so "size" is required while "price" may be missing.
constexpr model::FieldSpec<RawFuturesOrder> futures_fields[] = {
    row_integer<RawFuturesOrder, &RawFuturesOrder::id>("id", Presence::Required),
    row_integer<RawFuturesOrder, &RawFuturesOrder::size>("size", Presence::Required),
    row_integer<RawFuturesOrder, &RawFuturesOrder::left>("left", Presence::Defaulted),
    row_text<RawFuturesOrder, &RawFuturesOrder::price>("price", Presence::Defaulted),
    row_text<RawFuturesOrder, &RawFuturesOrder::fill_price>("fill_price", Presence::Defaulted),
    row_text<RawFuturesOrder, &RawFuturesOrder::status>("status", Presence::Required),
    row_text<RawFuturesOrder, &RawFuturesOrder::finish_as>("finish_as", Presence::Defaulted),
    row_text<RawFuturesOrder, &RawFuturesOrder::text>("text", Presence::Defaulted),
};
constexpr model::RecordSpec<RawFuturesOrder> raw_futures_order{
    "struct RawFuturesOrder", "struct RawFuturesOrder with 8 elements", futures_fields};

// Quotes the unexpected text in shortened form, so an odd value in a reply cannot make the message
// arbitrarily long.
model::ExchangeError row_unknown(std::string_view what, std::string_view text) {
    return model::ExchangeError::deserialization(std::string(what) + " " + model::quoted_short(text));
}

// Gives list failures the same error type as the other readers here. An empty list is a success
// with no rows.
template <class T>
std::expected<std::vector<T>, model::ExchangeError> row_list(model::JsonResult<std::vector<T>>&& rows) {
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return std::move(*rows);
}

}  // namespace

// The match is exact: "buy" and "sell" are accepted, while "Buy" or an empty text is an error, so
// no order gets a guessed side.
std::expected<model::Side, model::ExchangeError> parse_side_lowercase(std::string_view text) {
    if (text == "buy") return model::Side::Buy;
    if (text == "sell") return model::Side::Sell;
    return std::unexpected(row_unknown("unknown side", text));
}

Decimal magnitude(const Decimal& value) { return model::decimal_abs(value); }

// The size becomes a decimal before its sign is dropped. Negating the integer itself would
// overflow for the lowest 64-bit value, whose magnitude of 2^63 has no signed counterpart.
Decimal contracts(int64_t size) { return magnitude(Decimal::from_i64(size)); }

// Reads one row, as a reply to placing, querying or cancelling carries it. The value is consumed,
// so a caller that still needs it has to pass a copy.
std::expected<RawOrder, model::ExchangeError> gate_parse_spot_order(model::BufferedValue&& value) {
    return read_value_reply(std::move(value), raw_order);
}

std::expected<RawFuturesOrder, model::ExchangeError> gate_read_futures_order(model::BufferedValue&& value) {
    return read_value_reply(std::move(value), raw_futures_order);
}

std::expected<std::vector<RawOrder>, model::ExchangeError> gate_read_spot_order_list(model::BufferedValue&& value) {
    return row_list(read_value_records(std::move(value), raw_order));
}

std::expected<std::vector<RawFuturesOrder>, model::ExchangeError> gate_read_futures_order_list(model::BufferedValue&& value) {
    return row_list(read_value_records(std::move(value), raw_futures_order));
}

// The filled quantity is settled first because the status depends on it. The symbol comes from the
// caller and is moved into the order.
std::expected<model::Order, model::ExchangeError> gate_spot_order(model::Symbol symbol, const RawOrder& raw) {
    // A market buy's "amount" and "left" are the quote currency it spends: its base is what the
    // quote filled bought at the average price, both ordered and filled, and none before a fill.
    const bool spends_quote = raw.side == "buy" && raw.type == "market";
    Decimal filled = parse_decimal_or_null(raw.filled_amount);
    if (spends_quote) {
        // With a filled total of 100 at an average of 25000 the order has bought 0.004. The
        // average must be positive before the division, so a missing or zero one, as before the
        // first fill, leads to a filled quantity of zero.
        const std::optional<Decimal> average = positive_decimal(raw.avg_deal_price);
        const auto bought = average ? model::checked_div(parse_decimal_or_null(raw.filled_total), *average) : std::nullopt;
        filled = bought && *bought > Decimal{} ? *bought : Decimal{};
    } else if (raw.filled_amount.empty() && !raw.left.empty()) {
        // What was asked less what is left, never below zero; a difference beyond the decimal
        // range (only for amounts near its limit) reads as nothing filled.
        const auto rest = model::checked_sub(parse_decimal_or_null(raw.amount), parse_decimal_or_null(raw.left));
        // An amount of 1.5 with 0.5 left gives 1 filled. This path is taken only when
        // "filled_amount" is empty; a "0" there is an answer and is kept.
        filled = rest && *rest > Decimal{} ? *rest : Decimal{};
    }
    OrderStatus status;
    // Only an open order is told apart by its fills. "closed" and "cancelled" decide the status
    // alone, so a cancelled order can still carry a filled quantity. Any other text is an error,
    // not a default.
    if (raw.status == "open") status = filled > Decimal{} ? OrderStatus::PartiallyFilled : OrderStatus::New;
    else if (raw.status == "closed") status = OrderStatus::Filled;
    else if (raw.status == "cancelled") status = OrderStatus::Canceled;
    else return std::unexpected(row_unknown("unknown status", raw.status));
    auto side = parse_side_lowercase(raw.side);
    if (!side) return std::unexpected(std::move(side.error()));
    model::OrderType type;
    if (raw.type == "limit") type = model::OrderType::Limit;
    else if (raw.type == "market") type = model::OrderType::Market;
    else return std::unexpected(row_unknown("unknown order type", raw.type));
    // Unlike the filled amounts, the ordered amount must parse, or the order is refused. This
    // holds for a market buy too, although its quantity is then replaced by the filled one.
    auto quantity = parse_decimal(raw.amount);
    if (!quantity) return std::unexpected(std::move(quantity.error()));

    model::Order order;
    order.id = raw.id;
    // The client id is stored as the venue returns it, including the "t-" prefix that placing
    // adds. An empty text leaves it unset.
    if (!raw.text.empty()) order.client_order_id = raw.text;
    order.symbol = std::move(symbol);
    order.side = *side;
    order.order_type = type;
    order.status = status;
    order.quantity = spends_quote ? filled : *quantity;
    order.filled_quantity = filled;
    // A price that is missing or "0" leaves the field unset, so a market order does not show a
    // price of zero.
    order.price = positive_decimal(raw.price);
    order.average_price = positive_decimal(raw.avg_deal_price);
    return order;
}

// Size and left are signed alike, negative for a sell, so both are reduced to magnitudes before
// they are compared. A size of -5 with -2 left is a sell of 5 contracts with 3 filled.
std::expected<model::Order, model::ExchangeError> gate_futures_order(model::Symbol symbol, const RawFuturesOrder& raw) {
    const Decimal quantity = contracts(raw.size);
    // Whole contracts of at most 2^63 each: the difference always fits, and is not bounded below.
    const Decimal filled = *model::checked_sub(quantity, contracts(raw.left));
    OrderStatus status;
    if (raw.status == "open") status = filled > Decimal{} ? OrderStatus::PartiallyFilled : OrderStatus::New;
    else if (raw.status == "finished") status = raw.finish_as == "filled" ? OrderStatus::Filled : OrderStatus::Canceled;
    else return std::unexpected(row_unknown("unknown status", raw.status));

    model::Order order;
    order.id = std::to_string(raw.id);
    if (!raw.text.empty()) order.client_order_id = raw.text;
    order.symbol = std::move(symbol);
    order.side = raw.size < 0 ? model::Side::Sell : model::Side::Buy;
    // A zero or missing price is what marks a market order, matching the "0" that
    // placing_futures_body sends for one.
    order.order_type = raw.price.empty() || raw.price == "0" ? model::OrderType::Market : model::OrderType::Limit;
    order.status = status;
    order.quantity = quantity;
    order.filled_quantity = filled;
    order.price = positive_decimal(raw.price);
    order.average_price = positive_decimal(raw.fill_price);
    return order;
}

// Every row gets its own copy of the symbol, since gate_spot_order takes it by value and moves it
// into the order.
std::expected<std::vector<model::Order>, model::ExchangeError> gate_spot_orders(const model::Symbol& symbol,
                                                                         const std::vector<RawOrder>& rows) {
    return convert_rows<model::Order>(rows, [&](const RawOrder& row) { return gate_spot_order(symbol, row); });
}

std::expected<std::vector<model::Order>, model::ExchangeError> gate_futures_orders(const model::Symbol& symbol,
                                                                            const std::vector<RawFuturesOrder>& rows) {
    return convert_rows<model::Order>(rows,
                                      [&](const RawFuturesOrder& row) { return gate_futures_order(symbol, row); });
}

// Reading and converting in one step, for replies that hold a single order. A failure of either
// step comes back as the same error type, which cancel_confirmed relies on to explain a reply that
// is no order.
std::expected<model::Order, model::ExchangeError> gate_spot_order_from_value(model::Symbol symbol, model::BufferedValue&& row) {
    auto raw = gate_parse_spot_order(std::move(row));
    if (!raw) return std::unexpected(std::move(raw.error()));
    return gate_spot_order(std::move(symbol), *raw);
}

std::expected<model::Order, model::ExchangeError> gate_futures_order_from_value(model::Symbol symbol,
                                                                         model::BufferedValue&& row) {
    auto raw = gate_read_futures_order(std::move(row));
    if (!raw) return std::unexpected(std::move(raw.error()));
    return gate_futures_order(std::move(symbol), *raw);
}

}  // namespace tarvex::exchanges::gate
