// The stream message decoder: the market channels of spot and futures, the order and balance
// channels of the user-data stream, and the readers of their rows. Trade rows that do not read
// are passed over; a book level, order or balance row that does not read loses its whole message,
// as does a book update whose market, ids or time do not read: the book would miss a change with
// no sign, so the adapter resynchronises it instead (gate_refused_book tells which).
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

std::expected<const std::string*, model::ExchangeError> pushed_required_text(const BufferedValue& object, std::string_view key) {
    return stream_text(object, key, KeyForm::Quoted);
}

// A JSON string unchanged, or an integer in the signed 64-bit range as its digits; none for
// anything else.
std::optional<std::string> pushed_size_text(const BufferedValue* value) {
    if (value == nullptr) return std::nullopt;
    switch (value->kind()) {
        case Kind::Text: return value->as_text();
        case Kind::Negative: return std::to_string(value->as_negative());
        case Kind::Unsigned:
            if (value->as_unsigned() <= uint64_t{INT64_MAX}) return std::to_string(value->as_unsigned());
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<Decimal> pushed_size(const BufferedValue& row, std::string_view key) {
    const auto text = pushed_size_text(find_member(row, key));
    if (!text) return std::nullopt;
    auto size = parse_decimal(*text);
    return size ? std::optional<Decimal>(*size) : std::nullopt;
}

// gate_optional_decimal: a JSON string that reads as a decimal; a number counts as absent.
std::optional<Decimal> pushed_optional_decimal(const BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    if (text == nullptr) return std::nullopt;
    auto value = parse_decimal(*text);
    return value ? std::optional<Decimal>(*value) : std::nullopt;
}

std::optional<Decimal> pushed_positive(const BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr ? positive_decimal(*text) : std::nullopt;
}

// A JSON -0, which the reader holds as a float zero: the integer 0, as the one-pass scan reads it.
bool pushed_zero(const BufferedValue& value) { return value.kind() == Kind::Float && value.as_float() == 0; }

model::ExchangeError pushed_unreadable(std::string_view key, std::string_view what) {
    return model::ExchangeError::deserialization("book update " + std::string(key) + " not " + std::string(what));
}

// A spot book update's ids and time (gate_u64_field): a non-negative integer, or a text of digits
// after an optional "+"; 0 when the member is absent. `what` names the member in the refusal.
Read<uint64_t> pushed_spot_number(const BufferedValue& update, std::string_view key, std::string_view what) {
    const BufferedValue* value = find_member(update, key);
    if (value == nullptr || pushed_zero(*value)) return 0;
    if (value->kind() == Kind::Unsigned) return value->as_unsigned();
    if (value->kind() == Kind::Text)
        if (auto number = parse_u64_text(value->as_text())) return *number;
    return std::unexpected(pushed_unreadable(key, what));
}

// A futures book update's ids: a non-negative integer; 0 when absent.
Read<uint64_t> pushed_futures_id(const BufferedValue& update, std::string_view key) {
    const BufferedValue* value = find_member(update, key);
    if (value == nullptr || pushed_zero(*value)) return 0;
    if (value->kind() == Kind::Unsigned) return value->as_unsigned();
    return std::unexpected(pushed_unreadable(key, "an update id"));
}

// A futures book update's time: a signed 64-bit integer; 0 when absent.
Read<int64_t> pushed_futures_time(const BufferedValue& update, std::string_view key) {
    const BufferedValue* value = find_member(update, key);
    if (value == nullptr || pushed_zero(*value)) return 0;
    if (const std::optional<int64_t> time = json_signed_integer(*value)) return *time;
    return std::unexpected(pushed_unreadable(key, "a time"));
}

// gate_create_time: a signed 64-bit integer, or a text of milliseconds (with their fraction, as
// the spot trades write them).
int64_t pushed_create_time(const BufferedValue& object) {
    const BufferedValue* value = find_member(object, "create_time_ms");
    if (value != nullptr && value->kind() == Kind::Text) return gate_time_text_ms(value->as_text());
    return stream_time(object, "create_time_ms");
}

// The time of a message whose result carries none: the envelope's "time_ms", else its "time" in
// whole seconds; 0 when neither is an integer, or the seconds do not fit as milliseconds.
int64_t pushed_envelope_time(const BufferedValue& message) {
    if (const BufferedValue* ms = find_member(message, "time_ms"))
        if (const std::optional<int64_t> value = json_signed_integer(*ms)) return *value;
    const BufferedValue* seconds = find_member(message, "time");
    const std::optional<int64_t> value = seconds != nullptr ? json_signed_integer(*seconds) : std::nullopt;
    if (!value || *value > INT64_MAX / 1000 || *value < INT64_MIN / 1000) return 0;
    return *value * 1000;
}

Read<std::vector<Event>> pushed_spot_trade(const BufferedValue& trade, const SymbolMap& symbols) {
    auto pair = pushed_required_text(trade, "currency_pair");
    if (!pair) return std::unexpected(std::move(pair.error()));
    auto price = stream_decimal(trade, "price", KeyForm::Quoted);
    if (!price) return std::unexpected(std::move(price.error()));
    auto amount = stream_decimal(trade, "amount", KeyForm::Quoted);
    if (!amount) return std::unexpected(std::move(amount.error()));
    if (const char* why = trade_fault(*price, *amount))
        return std::unexpected(model::ExchangeError::deserialization(why));
    auto side_text = pushed_required_text(trade, "side");
    if (!side_text) return std::unexpected(std::move(side_text.error()));
    auto side = parse_side_lowercase(**side_text);
    if (!side) return std::unexpected(std::move(side.error()));
    std::vector<Event> events;
    events.push_back(
        Event{model::TradePrint{resolve_symbol(symbols, **pair), *price, *amount, *side, pushed_create_time(trade)}});
    return events;
}

Read<std::vector<Event>> pushed_spot_ticker(const BufferedValue& ticker, const SymbolMap& symbols, int64_t time) {
    auto pair = pushed_required_text(ticker, "currency_pair");
    if (!pair) return std::unexpected(std::move(pair.error()));
    auto last = stream_decimal(ticker, "last", KeyForm::Quoted);
    if (!last) return std::unexpected(std::move(last.error()));
    std::vector<Event> events;
    events.push_back(Event{model::Ticker{resolve_symbol(symbols, **pair), *last,
                                         stream_decimal_or_zero(ticker, "highest_bid"),
                                         stream_decimal_or_zero(ticker, "lowest_ask"),
                                         stream_decimal_or_zero(ticker, "base_volume"), time}});
    return events;
}

std::vector<Event> pushed_futures_tickers(const BufferedValue& rows, const SymbolMap& symbols,
                                          const DerivativesWatch& watch) {
    std::vector<Event> events;
    for (const BufferedValue& row : rows.as_list()) {
        const std::string* contract = optional_stream_text(row, "contract");
        if (contract == nullptr) continue;
        const model::Symbol symbol = resolve_symbol(symbols, *contract);
        const int64_t time = stream_time(row, "t");
        if (auto last = pushed_optional_decimal(row, "last")) {
            events.push_back(Event{model::Ticker{symbol, *last, {}, {},
                                                 pushed_optional_decimal(row, "volume_24h_base").value_or(Decimal{}),
                                                 time}});
        }
        const std::optional<Decimal> mark = pushed_optional_decimal(row, "mark_price");
        if (mark && is_subscribed(watch, *contract, DerivativeStream::Funding)) {
            if (auto rate = pushed_optional_decimal(row, "funding_rate"))
                events.push_back(Event{model::DerivativesEvent{model::FundingRate{symbol, *rate, *mark, time}}});
        }
        if (mark && is_subscribed(watch, *contract, DerivativeStream::MarkIndex)) {
            if (auto index = pushed_optional_decimal(row, "index_price"))
                events.push_back(Event{model::DerivativesEvent{model::MarkIndex{symbol, *mark, *index, time}}});
        }
    }
    return events;
}

// Whether a spot book update is the whole book ("full": true), which replaces the book held;
// false when the member is absent. Of any other value, which way it reads is not known: refused.
Read<bool> pushed_full_book(const BufferedValue& update) {
    const BufferedValue* full = find_member(update, "full");
    if (full == nullptr) return false;
    if (full->kind() != Kind::Bool) return std::unexpected(pushed_unreadable("full", "a boolean"));
    return full->as_bool();
}

Read<std::vector<Event>> pushed_spot_book(const BufferedValue& update, const SymbolMap& symbols) {
    auto market = pushed_required_text(update, "s");
    if (!market) return std::unexpected(std::move(market.error()));
    auto full = pushed_full_book(update);
    if (!full) return std::unexpected(std::move(full.error()));
    // The update's first and last id: the next update starts where this one ends. The whole book
    // has no first id: it builds on nothing, and "u" is the book's id.
    auto first_id = *full ? Read<uint64_t>(0) : pushed_spot_number(update, "U", "an update id");
    if (!first_id) return std::unexpected(std::move(first_id.error()));
    auto final_id = pushed_spot_number(update, "u", "an update id");
    if (!final_id) return std::unexpected(std::move(final_id.error()));
    auto time = pushed_spot_number(update, "t", "a time");
    if (!time) return std::unexpected(std::move(time.error()));
    if (*time > uint64_t{INT64_MAX}) return std::unexpected(pushed_unreadable("t", "a time"));
    auto bids = parse_string_depth_levels(find_member(update, "b"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(update, "a"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    std::vector<Event> events;
    if (*full) {
        model::OrderBookSnapshot book{resolve_symbol(symbols, **market), *final_id, std::move(*bids), std::move(*asks),
                                      static_cast<int64_t>(*time)};
        drop_empty_levels(book);  // a level of no quantity is no level of a whole book
        events.push_back(Event{std::move(book)});
        return events;
    }
    events.push_back(Event{model::BookDelta{resolve_symbol(symbols, **market), *first_id, *final_id, std::move(*bids),
                                            std::move(*asks), static_cast<int64_t>(*time)}});
    return events;
}

Read<std::vector<Event>> pushed_futures_book(const BufferedValue& update, const SymbolMap& symbols) {
    auto market = pushed_required_text(update, "s");
    if (!market) return std::unexpected(std::move(market.error()));
    auto first_id = pushed_futures_id(update, "U");
    if (!first_id) return std::unexpected(std::move(first_id.error()));
    auto final_id = pushed_futures_id(update, "u");
    if (!final_id) return std::unexpected(std::move(final_id.error()));
    auto time = pushed_futures_time(update, "t");
    if (!time) return std::unexpected(std::move(time.error()));
    auto bids = gate_futures_levels(find_member(update, "b"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = gate_futures_levels(find_member(update, "a"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    std::vector<Event> events;
    events.push_back(Event{model::BookDelta{resolve_symbol(symbols, **market), *first_id, *final_id, std::move(*bids),
                                            std::move(*asks), *time}});
    return events;
}

std::vector<Event> pushed_futures_trades(const BufferedValue& rows, const SymbolMap& symbols) {
    std::vector<Event> events;
    events.reserve(rows.as_list().size());
    for (const BufferedValue& row : rows.as_list()) {
        if (row.kind() != Kind::Object) continue;
        const std::optional<Decimal> size = pushed_size(row, "size");
        if (!size) continue;
        const std::string* contract = optional_stream_text(row, "contract");
        if (contract == nullptr) continue;
        const std::string* price_text = optional_stream_text(row, "price");
        if (price_text == nullptr) continue;
        auto price = parse_decimal(*price_text);
        // A trade that cannot have happened is passed over as a row that does not read.
        if (!price || impossible_trade(*price, magnitude(*size))) continue;
        events.push_back(Event{model::TradePrint{resolve_symbol(symbols, *contract), *price, magnitude(*size),
                                                 size->is_negative() && !size->is_zero() ? model::Side::Sell
                                                                                         : model::Side::Buy,
                                                 stream_time(row, "create_time_ms")}});
    }
    return events;
}

Read<Event> pushed_spot_order(BufferedValue&& row) {
    auto pair = pushed_required_text(row, "currency_pair");
    if (!pair) return std::unexpected(std::move(pair.error()));
    model::Symbol symbol = gate_split_market(**pair);
    auto order = gate_spot_order_from_value(std::move(symbol), std::move(row));
    if (!order) return std::unexpected(std::move(order.error()));
    return Event{std::move(*order)};
}

Read<Event> pushed_futures_order(const BufferedValue& row) {
    const BufferedValue* size_value = find_member(row, "size");
    int64_t size = 0;
    if (size_value != nullptr && size_value->kind() == Kind::Negative) size = size_value->as_negative();
    else if (size_value != nullptr && size_value->kind() == Kind::Unsigned && size_value->as_unsigned() <= uint64_t{INT64_MAX})
        size = static_cast<int64_t>(size_value->as_unsigned());
    else return std::unexpected(model::ExchangeError::deserialization("futures order has no size"));
    const Decimal left = magnitude(json_field_decimal_or_zero(row, "left"));
    const std::optional<Decimal> price = pushed_positive(row, "price");
    const std::string* text = optional_stream_text(row, "text");
    const BufferedValue* id = find_member(row, "id");
    if (id == nullptr) return std::unexpected(model::ExchangeError::deserialization("futures order has no id"));
    auto contract = pushed_required_text(row, "contract");
    if (!contract) return std::unexpected(std::move(contract.error()));

    model::Order order;
    order.id = id->kind() == Kind::Text ? id->as_text() : compact_json(*id);
    if (text != nullptr && text->starts_with("t-")) order.client_order_id = *text;
    order.symbol = gate_split_market(**contract);
    order.side = size < 0 ? model::Side::Sell : model::Side::Buy;
    order.quantity = contracts(size);
    // What is left may exceed the size (the venue's own figures); nothing is then filled.
    const auto filled = model::checked_sub(order.quantity, left);
    order.filled_quantity = filled && *filled > Decimal{} ? *filled : Decimal{};
    const std::string* status = optional_stream_text(row, "status");
    if (status != nullptr && *status == "finished") {
        const std::string* finish = optional_stream_text(row, "finish_as");
        order.status = finish != nullptr && *finish == "filled" ? model::OrderStatus::Filled : model::OrderStatus::Canceled;
    } else {
        order.status = order.filled_quantity > Decimal{} ? model::OrderStatus::PartiallyFilled : model::OrderStatus::New;
    }
    order.order_type = price ? model::OrderType::Limit : model::OrderType::Market;
    order.price = price;
    order.average_price = pushed_positive(row, "fill_price");
    return Event{std::move(order)};
}

Read<model::Balance> pushed_spot_balance(const BufferedValue& row) {
    const Decimal total = stream_decimal_or_zero(row, "total");
    const Decimal available = stream_decimal_or_zero(row, "available");
    auto currency = pushed_required_text(row, "currency");
    if (!currency) return std::unexpected(std::move(currency.error()));
    // Locked is what the total holds beyond the available part, never below zero; a difference
    // beyond the decimal range (only near its limit) reads as nothing locked.
    const auto locked = model::checked_sub(total, available);
    return model::Balance{**currency, available, locked && *locked > Decimal{} ? *locked : Decimal{}};
}

Read<model::Balance> pushed_futures_balance(const BufferedValue& row) {
    auto currency = pushed_required_text(row, "currency");
    if (!currency) return std::unexpected(std::move(currency.error()));
    return model::Balance{**currency, json_field_decimal_or_zero(row, "balance"), Decimal{}};
}

template <class ReadRow>
Read<std::vector<Event>> pushed_orders(BufferedValue* rows, std::string_view not_array, ReadRow&& read_row) {
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization(std::string(not_array)));
    std::vector<Event> events;
    events.reserve(rows->as_list().size());
    for (BufferedValue& row : rows->as_list()) {
        auto event = read_row(std::move(row));
        if (!event) return std::unexpected(std::move(event.error()));
        events.push_back(std::move(*event));
    }
    return events;
}

template <class ReadRow>
Read<std::vector<Event>> pushed_balances(const BufferedValue* rows, std::string_view not_array, ReadRow&& read_row) {
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization(std::string(not_array)));
    auto balances = convert_rows<model::Balance>(rows->as_list(), read_row);
    if (!balances) return std::unexpected(std::move(balances.error()));
    std::vector<Event> events;
    events.push_back(Event{std::move(*balances)});
    return events;
}

Read<std::vector<Event>> pushed_result(std::string_view channel, const BufferedValue& message, BufferedValue* result,
                                       const SymbolMap& symbols, const DerivativesWatch& watch) {
    static const BufferedValue null_result;
    const BufferedValue& value = result != nullptr ? *result : null_result;
    const bool list = value.kind() == Kind::List;
    if (channel == "spot.trades") return pushed_spot_trade(value, symbols);
    if (channel == "futures.trades") return list ? pushed_futures_trades(value, symbols) : std::vector<Event>{};
    if (channel == "spot.tickers") return pushed_spot_ticker(value, symbols, pushed_envelope_time(message));
    if (channel == "futures.tickers") return list ? pushed_futures_tickers(value, symbols, watch) : std::vector<Event>{};
    if (channel == "spot.order_book_update") return pushed_spot_book(value, symbols);
    if (channel == "futures.order_book_update") return pushed_futures_book(value, symbols);
    if (channel == "spot.orders")
        return pushed_orders(result, "spot.orders result not an array", [](BufferedValue&& row) {
            return pushed_spot_order(std::move(row));
        });
    if (channel == "futures.orders")
        return pushed_orders(result, "futures.orders result not an array",
                             [](BufferedValue&& row) { return pushed_futures_order(row); });
    if (channel == "spot.balances") return pushed_balances(result, "spot.balances result not an array", pushed_spot_balance);
    if (channel == "futures.balances")
        return pushed_balances(result, "futures.balances result not an array", pushed_futures_balance);
    return std::vector<Event>{};
}

}  // namespace

Decimal json_field_decimal_or_zero(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    if (value == nullptr) return {};
    std::optional<Decimal> decimal;
    switch (value->kind()) {
        case Kind::Text: return parse_decimal_or_null(value->as_text());
        case Kind::Unsigned: decimal = Decimal::from_double(static_cast<double>(value->as_unsigned())); break;
        case Kind::Negative: decimal = Decimal::from_double(static_cast<double>(value->as_negative())); break;
        case Kind::Float: decimal = Decimal::from_double(value->as_float()); break;
        default: break;
    }
    return decimal.value_or(Decimal{});
}

int64_t gate_time_text_ms(std::string_view text) {
    const size_t point = text.find('.');
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string_view::npos) return 0;
        text = text.substr(0, point);
    }
    return i64_text_or_zero(text);
}

std::optional<Decimal> gate_level_size(const BufferedValue* value) {
    // The reader holds the integer -0 as a float zero: a zero size, which removes the level.
    if (value != nullptr && value->kind() == Kind::Float && value->as_float() == 0) return Decimal{};
    const std::optional<std::string> text = pushed_size_text(value);
    if (!text) return std::nullopt;
    auto size = parse_decimal(*text);
    return size ? std::optional<Decimal>(*size) : std::nullopt;
}

std::expected<std::vector<model::BookLevel>, model::ExchangeError> gate_futures_levels(const BufferedValue* levels) {
    std::vector<model::BookLevel> out;
    if (levels == nullptr) return out;  // a side the update does not change
    if (levels->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization("depth levels not an array"));
    out.reserve(levels->as_list().size());
    for (const BufferedValue& row : levels->as_list()) {
        if (row.kind() != Kind::Object) return std::unexpected(model::ExchangeError::deserialization("depth level not an object"));
        auto price_text = pushed_required_text(row, "p");
        if (!price_text) return std::unexpected(std::move(price_text.error()));
        auto price = parse_decimal(**price_text);
        if (!price) return std::unexpected(std::move(price.error()));
        const std::optional<Decimal> size = gate_level_size(find_member(row, "s"));
        if (!size) return std::unexpected(model::ExchangeError::deserialization("depth size not a number"));
        // A placeholder (price and size zero) is no level and no fault: the other rows are kept.
        if (placeholder_level(*price, *size)) continue;
        if (const char* why = level_fault(*price, *size)) return std::unexpected(model::ExchangeError::deserialization(why));
        out.push_back(model::BookLevel{*price, *size});
    }
    return out;
}

std::expected<std::vector<Event>, model::ExchangeError> gate_decode_message(std::string_view text, const SymbolMap& symbols,
                                                                     const DerivativesWatch& watch) {
    // Only these members of a message are read; the rest is checked and let go.
    static constexpr model::KeptMember message_members[] = {{"event"}, {"channel"}, {"result"}, {"time"}, {"time_ms"}};
    static constexpr model::KeptValue message_keep{message_members};
    auto message = parse_stream_message(text, message_keep);
    if (!message) return std::unexpected(std::move(message.error()));
    // Only updates carry market data; answers, pongs and the venue's errors name another event.
    // An event or, of an update, a channel that does not read may hide a book update: refused.
    const BufferedValue* event = find_member(*message, "event");
    if (event == nullptr) return std::vector<Event>{};
    if (event->kind() != Kind::Text) return std::unexpected(model::ExchangeError::deserialization("event not a text"));
    if (event->as_text() != "update") return std::vector<Event>{};
    const std::string* channel = optional_stream_text(*message, "channel");
    if (channel == nullptr) return std::unexpected(model::ExchangeError::deserialization("update without a channel"));
    return pushed_result(*channel, *message, find_member(*message, "result"), symbols, watch);
}

RefusedBook gate_refused_book(std::string_view text, const SymbolMap& symbols) {
    static constexpr model::KeptMember result_members[] = {{"s"}};
    static constexpr model::KeptValue result_keep{result_members};
    static constexpr model::KeptMember message_members[] = {{"event"}, {"channel"}, {"result", &result_keep}};
    static constexpr model::KeptValue message_keep{message_members};
    auto message = parse_stream_message(text, message_keep);
    if (!message) return RefusedBook::every();  // no JSON: it may have been any market's book update
    // As gate_decode_message reads the event: a text without one, or with another, is no update.
    const BufferedValue* event = find_member(*message, "event");
    if (event == nullptr || (event->kind() == Kind::Text && event->as_text() != "update")) return RefusedBook::none();
    const std::string* channel = optional_stream_text(*message, "channel");
    if (channel == nullptr) return RefusedBook::every();
    if (*channel != "spot.order_book_update" && *channel != "futures.order_book_update") return RefusedBook::none();
    const BufferedValue* result = find_member(*message, "result");
    const std::string* market = result != nullptr ? optional_stream_text(*result, "s") : nullptr;
    return market != nullptr ? RefusedBook::of(resolve_symbol(symbols, *market)) : RefusedBook::every();
}

}  // namespace tarvex::exchanges::gate
