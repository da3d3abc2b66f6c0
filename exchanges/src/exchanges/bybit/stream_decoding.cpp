// The general reader of stream messages: market data, order and wallet updates, and the
// derivative events of the registered markets, all from one reading of the text into a JSON
// value, so a failure names exactly what is wrong.
#include <algorithm>

#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bybit {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

model::ExchangeError decode_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

std::optional<model::Side> side_text(std::string_view text) {
    if (text == "Buy") return model::Side::Buy;
    if (text == "Sell") return model::Side::Sell;
    return std::nullopt;
}

Read<model::Side> side_member(const BufferedValue& object) {
    auto text = stream_text(object, "S");
    if (!text) return std::unexpected(std::move(text.error()));
    if (auto side = side_text(**text)) return *side;
    return std::unexpected(decode_fault("unknown side " + quote_reply(**text)));
}

Read<model::Symbol> market_member(const BufferedValue& object, std::string_view key, const SymbolMap& symbols) {
    auto text = stream_text(object, key);
    if (!text) return std::unexpected(std::move(text.error()));
    return resolve_symbol(symbols, **text);
}

Read<Event> trade_event(const BufferedValue& e, const SymbolMap& symbols) {
    auto symbol = market_member(e, "s", symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto price = stream_decimal(e, "p");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = stream_decimal(e, "v");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    if (const char* fault = trade_fault(*price, *quantity)) return std::unexpected(decode_fault(fault));
    auto side = side_member(e);
    if (!side) return std::unexpected(std::move(side.error()));
    return Event{model::TradePrint{std::move(*symbol), *price, *quantity, *side, stream_time(e, "T")}};
}

using TickerValues = KeptTickers::Values;

// The ticker members of a message's data and how each reads: the last price must read, the
// others read zero when they do not.
struct TickerMember {
    std::string_view key;
    bool strict;
    model::Decimal TickerValues::*value;
};
constexpr TickerMember ticker_members[] = {
    {"lastPrice", true, &TickerValues::last},
    {"bid1Price", false, &TickerValues::bid},
    {"ask1Price", false, &TickerValues::ask},
    {"volume24h", false, &TickerValues::volume},
};

// The "type" a message states: its data's own, else the one the venue writes beside the data.
const std::string* stated_type(const BufferedValue& data, const BufferedValue& message) {
    const BufferedValue* type = find_member(data, "type");
    if (type == nullptr) type = find_member(message, "type");
    return type != nullptr && type->kind() == Kind::Text ? &type->as_text() : nullptr;
}

// Reads the ticker members of `data` into `values`, each by its rule; in a delta a member that is
// not there leaves its value as it is.
Read<void> read_ticker_members(const BufferedValue& data, bool delta, TickerValues& values) {
    for (const TickerMember& member : ticker_members) {
        if (delta && find_member(data, member.key) == nullptr) continue;
        if (!member.strict) {
            values.*member.value = stream_decimal_or_zero(data, member.key);
            continue;
        }
        auto read = stream_decimal(data, member.key);
        if (!read) return std::unexpected(std::move(read.error()));
        values.*member.value = *read;
    }
    return {};
}

// The ticker of a message, none or one. A delta is laid over the market's kept ticker and gives
// nothing before the market's first whole ticker, nor without `kept`. The kept ticker changes
// only once the whole message has read.
Read<std::vector<Event>> ticker_events(const BufferedValue& data, const BufferedValue& message, int64_t timestamp,
                                       const SymbolMap& symbols, KeptTickers* kept) {
    auto venue_text = stream_text(data, "symbol");
    if (!venue_text) return std::unexpected(std::move(venue_text.error()));
    const std::string* type = stated_type(data, message);
    const bool delta = type != nullptr && *type == "delta";
    const TickerValues* before = delta && kept != nullptr ? kept->find(**venue_text) : nullptr;
    TickerValues values = before != nullptr ? *before : TickerValues{};
    if (auto read = read_ticker_members(data, delta, values); !read) return std::unexpected(std::move(read.error()));
    std::vector<Event> events;
    if (delta && before == nullptr) return events;
    // Only the subscribed markets are kept, so texts the venue was not asked for hold no memory.
    if (kept != nullptr && symbols.find(**venue_text) != nullptr) kept->keep(**venue_text, values);
    events.push_back(Event{model::Ticker{resolve_symbol(symbols, **venue_text), values.last, values.bid, values.ask,
                                         values.volume, timestamp}});
    return events;
}

// Whether a book message is a snapshot. The book's "type" stands in its data; the venue writes it
// beside the data, so a data without one takes the message's. Read only from the data, the
// venue's snapshot after a reconnection would pass as a delta and leave levels from before the
// drop in the book. A message that states no type changes the book; one whose type is neither
// of the two says nothing the book could follow.
Read<bool> book_snapshot(const BufferedValue& data, const BufferedValue& message) {
    const BufferedValue* type = find_member(data, "type");
    if (type == nullptr) type = find_member(message, "type");
    if (type == nullptr) return false;
    if (type->kind() == Kind::Text && type->as_text() == "snapshot") return true;
    if (type->kind() == Kind::Text && type->as_text() == "delta") return false;
    return std::unexpected(decode_fault("book type not snapshot or delta: " + quote_reply(*type)));
}

// The book's update id and time, where the message has them: one that does not read loses the
// message, since the id tells a restarted book from a delta and the time orders the book's changes.
Read<uint64_t> book_update_id(const BufferedValue& data) {
    const BufferedValue* id = find_member(data, "u");
    if (id == nullptr) return 0;
    if (id->kind() == Kind::Unsigned) return id->as_unsigned();
    return std::unexpected(decode_fault("book update id not an unsigned integer: " + quote_reply(*id)));
}

Read<int64_t> book_time(const BufferedValue& message) {
    const BufferedValue* ts = find_member(message, "ts");
    if (ts == nullptr) return 0;
    if (auto time = json_signed_integer(*ts)) return *time;
    return std::unexpected(decode_fault("book time not an integer: " + quote_reply(*ts)));
}

Read<Event> book_event(const BufferedValue& data, const BufferedValue& message, const SymbolMap& symbols) {
    auto symbol = market_member(data, "s", symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto id = book_update_id(data);
    if (!id) return std::unexpected(std::move(id.error()));
    auto timestamp = book_time(message);
    if (!timestamp) return std::unexpected(std::move(timestamp.error()));
    auto snapshot = book_snapshot(data, message);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    auto bids = parse_string_depth_levels(find_member(data, "b"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(data, "a"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    if (*snapshot || *id == bybit_restarted_book) {
        model::OrderBookSnapshot book{std::move(*symbol), *id, std::move(*bids), std::move(*asks), *timestamp};
        drop_empty_levels(book);  // a whole book holds no level of zero quantity
        return Event{std::move(book)};
    }
    return Event{model::BookDelta{std::move(*symbol), *id, *id, std::move(*bids), std::move(*asks), *timestamp}};
}

// One event per element of `data`, each made by `element`; `not_list` when data is no array.
template <class Element>
Read<std::vector<Event>> per_element(BufferedValue* data, std::string_view not_list, Element&& element) {
    if (data == nullptr || data->kind() != Kind::List) return std::unexpected(decode_fault(std::string(not_list)));
    std::vector<Event> events;
    events.reserve(data->as_list().size());
    for (BufferedValue& item : data->as_list()) {
        auto event = element(item);
        if (!event) return std::unexpected(std::move(event.error()));
        events.push_back(std::move(*event));
    }
    return events;
}

Read<Event> order_update(BufferedValue& item) {
    auto raw = read_raw_order(std::move(item));
    if (!raw) return std::unexpected(decode_fault(raw.error().display()));
    auto order = bybit_order_from_raw(split_by_quote_suffix(raw->symbol), *raw);
    if (!order) return std::unexpected(std::move(order.error()));
    return Event{std::move(*order)};
}

Read<Event> balance_update(BufferedValue& item) {
    auto coins = read_wallet_account(std::move(item));
    if (!coins) return std::unexpected(decode_fault(coins.error().display()));
    return Event{account_to_balances(*coins)};
}

// Whether a message without a topic is the venue's answer to a request or a pong: each states
// its "op" (spot's pong is the answer to a "ping"), and answers their "success" and "ret_msg".
bool venue_answer(const BufferedValue& message) {
    return find_member(message, "op") != nullptr || find_member(message, "success") != nullptr ||
           find_member(message, "ret_msg") != nullptr;
}

// The events of a message held whole. Order and wallet rows are moved out of `message`.
Read<std::vector<Event>> decode_value(BufferedValue& message, const SymbolMap& symbols, KeptTickers* tickers) {
    // Answers to requests and pongs name no topic. Any other text whose topic does not read hides
    // what it was, a book's change among the possibilities.
    const BufferedValue* topic_value = find_member(message, "topic");
    if (topic_value == nullptr) {
        if (venue_answer(message)) return std::vector<Event>{};
        return std::unexpected(decode_fault("message without a topic"));
    }
    if (topic_value->kind() != Kind::Text) return std::unexpected(decode_fault("topic not a string"));
    const std::string* topic = &topic_value->as_text();
    // The last "data" member, as the other members are read; its rows may be moved out.
    BufferedValue* data = nullptr;
    for (auto& [key, value] : message.as_object())
        if (key == "data") data = &value;
    static const BufferedValue null_data;
    const BufferedValue& payload = data != nullptr ? *data : null_data;
    const int64_t timestamp = stream_time(message, "ts");
    auto one = [](Read<Event> event) -> Read<std::vector<Event>> {
        if (!event) return std::unexpected(std::move(event.error()));
        std::vector<Event> events;
        events.push_back(std::move(*event));
        return events;
    };
    if (topic->starts_with("publicTrade."))
        return per_element(data, "trade data not an array", [&](const BufferedValue& e) { return trade_event(e, symbols); });
    if (topic->starts_with("tickers.")) return ticker_events(payload, message, timestamp, symbols, tickers);
    if (topic->starts_with("orderbook.")) return one(book_event(payload, message, symbols));
    if (*topic == "order") return per_element(data, "order data not an array", order_update);
    if (*topic == "wallet") return per_element(data, "wallet data not an array", balance_update);
    return std::vector<Event>{};
}

// Funding and mark-index events of a ticker's data; each failure only drops its own event.
void ticker_derivatives(const BufferedValue& data, const SymbolMap& symbols, const DerivativesWatch& watch,
                        std::vector<Event>& events) {
    const BufferedValue* venue_text = find_member(data, "symbol");
    if (venue_text == nullptr || venue_text->kind() != Kind::Text) return;
    const std::string& text = venue_text->as_text();
    const model::Symbol symbol = resolve_symbol(symbols, text);
    const int64_t time = stream_time(data, "ts");
    auto mark = stream_decimal(data, "markPrice");
    if (is_subscribed(watch, text, DerivativeStream::Funding)) {
        auto rate = stream_decimal(data, "fundingRate");
        if (mark && rate)
            events.push_back(Event{model::DerivativesEvent{model::FundingRate{symbol, *rate, *mark, time}}});
    }
    if (is_subscribed(watch, text, DerivativeStream::MarkIndex)) {
        auto index = stream_decimal(data, "indexPrice");
        if (mark && index) events.push_back(Event{model::DerivativesEvent{model::MarkIndex{symbol, *mark, *index, time}}});
    }
}

void liquidations(const BufferedValue& data, const SymbolMap& symbols, const DerivativesWatch& watch,
                  std::vector<Event>& events) {
    if (data.kind() != Kind::List) return;
    for (const BufferedValue& item : data.as_list()) {
        const BufferedValue* venue_text = find_member(item, "s");
        if (venue_text == nullptr || venue_text->kind() != Kind::Text ||
            !is_subscribed(watch, venue_text->as_text(), DerivativeStream::Liquidation))
            continue;
        const BufferedValue* side_value = find_member(item, "S");
        const std::optional<model::Side> side =
            side_value != nullptr && side_value->kind() == Kind::Text ? side_text(side_value->as_text()) : std::nullopt;
        if (!side) continue;
        auto price = stream_decimal(item, "p");
        auto quantity = stream_decimal(item, "v");
        if (!price || !quantity) continue;
        events.push_back(Event{model::DerivativesEvent{model::Liquidation{
            resolve_symbol(symbols, venue_text->as_text()), *side, *price, *quantity, stream_time(item, "T")}}});
    }
}

void derivative_events(const BufferedValue& message, const SymbolMap& symbols, const DerivativesWatch& watch,
                       std::vector<Event>& events) {
    if (watch.empty()) return;
    const std::string* topic = optional_stream_text(message, "topic");
    const BufferedValue* data = find_member(message, "data");
    if (topic == nullptr || data == nullptr) return;
    if (topic->starts_with("tickers.")) {
        ticker_derivatives(*data, symbols, watch, events);
    } else if (topic->starts_with("allLiquidation.")) {
        liquidations(*data, symbols, watch, events);
    }
}

std::expected<std::vector<Event>, model::ExchangeError> decode_text(std::string_view text, const SymbolMap& symbols,
                                                                     KeptTickers* tickers) {
    auto message = parse_stream_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    return decode_value(*message, symbols, tickers);
}

bool take_public_message(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                         KeptTickers* tickers, std::vector<Event>& events) {
    // The hot topics carry no derivative events, so the one-pass reading serves them whole.
    if (auto hot = bybit_scan_hot_message(text, symbols)) {
        for (Event& event : *hot) events.push_back(std::move(event));
        return true;
    }
    auto message = parse_stream_message(text);
    if (!message) return false;
    auto decoded = decode_value(*message, symbols, tickers);
    if (decoded) {
        for (Event& event : *decoded) events.push_back(std::move(event));
    }
    derivative_events(*message, symbols, watch, events);
    return decoded.has_value();
}

// Whether `text` names the depth of a book topic: digits, at least one.
bool book_depth(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void KeptTickers::follow(uint64_t generation) {
    if (generation == generation_) return;
    by_market_.clear();
    generation_ = generation;
}

const KeptTickers::Values* KeptTickers::find(std::string_view venue_text) const {
    const auto kept = by_market_.find(venue_text);
    return kept != by_market_.end() ? &kept->second : nullptr;
}

void KeptTickers::keep(std::string_view venue_text, const Values& values) {
    if (auto kept = by_market_.find(venue_text); kept != by_market_.end()) {
        kept->second = values;
    } else {
        by_market_.emplace(std::string(venue_text), values);
    }
}

std::expected<std::vector<model::Event>, model::ExchangeError> bybit_decode_message(std::string_view text,
                                                                             const SymbolMap& symbols) {
    return decode_text(text, symbols, nullptr);
}

std::expected<std::vector<model::Event>, model::ExchangeError> bybit_decode_message(std::string_view text,
                                                                             const SymbolMap& symbols,
                                                                             KeptTickers& tickers) {
    return decode_text(text, symbols, &tickers);
}

bool bybit_take_public_message(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               std::vector<model::Event>& events) {
    return take_public_message(text, symbols, watch, nullptr, events);
}

bool bybit_take_public_message(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               KeptTickers& tickers, std::vector<model::Event>& events) {
    return take_public_message(text, symbols, watch, &tickers, events);
}

RefusedBook bybit_refused_book(std::string_view text, const SymbolMap& symbols) {
    const auto message = parse_stream_message(text);
    if (!message) return RefusedBook::every();
    const BufferedValue* topic = find_member(*message, "topic");
    if (topic == nullptr) return venue_answer(*message) ? RefusedBook::none() : RefusedBook::every();
    if (topic->kind() != Kind::Text) return RefusedBook::every();
    constexpr std::string_view book_prefix = "orderbook.";
    std::string_view name = topic->as_text();
    if (!name.starts_with(book_prefix)) return RefusedBook::none();
    // "orderbook.<depth>.<SYMBOL>"
    name.remove_prefix(book_prefix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || !book_depth(name.substr(0, dot)) || dot + 1 == name.size())
        return RefusedBook::every();
    return RefusedBook::of(resolve_symbol(symbols, name.substr(dot + 1)));
}

}  // namespace tarvex::exchanges::bybit
