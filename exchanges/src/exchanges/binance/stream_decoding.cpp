// The general reader of stream messages: market data, order and balance updates, and the
// derivative events of the watched markets. Every text is read whole into a JSON value once,
// so a failure names exactly what is wrong.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

model::ExchangeError stream_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// The event object: the value under "data" when the message wraps it, else the message.
const BufferedValue& event_object(const BufferedValue& message) {
    // The result refers into `message`, so the parsed message must outlive every use of it.
    const BufferedValue* data = find_member(message, "data");
    return data != nullptr ? *data : message;
}

// Market data finds its market through the symbol map; order updates are read without one and
// split the pair's text instead.
Read<model::Symbol> market_field(const BufferedValue& object, const SymbolMap& symbols) {
    auto text = stream_text(object, "s");
    if (!text) return std::unexpected(std::move(text.error()));
    return resolve_symbol(symbols, **text);
}

// Shared by order updates and liquidations. The match is exact, so a missing side or one in
// another case is an error, never a default.
Read<model::Side> side_field(const BufferedValue& object) {
    auto text = stream_text(object, "S");
    if (!text) return std::unexpected(std::move(text.error()));
    if (**text == "BUY") return model::Side::Buy;
    if (**text == "SELL") return model::Side::Sell;
    return std::unexpected(stream_fault("unknown side " + quote_reply(**text)));
}

Read<Event> trade_event(const BufferedValue& e, const SymbolMap& symbols) {
    // A missing or non-boolean "m" does not fail the trade: it counts as false, which makes the
    // buyer the aggressor.
    const BufferedValue* maker = find_member(e, "m");
    // The buyer was the maker: the seller took liquidity.
    const model::Side aggressor =
        maker != nullptr && maker->kind() == Kind::Bool && maker->as_bool() ? model::Side::Sell : model::Side::Buy;
    auto symbol = market_field(e, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto price = stream_decimal(e, "p");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = stream_decimal(e, "q");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // Checked once both numbers have been read, since trade_fault judges them together; a null
    // result means no fault, otherwise its text becomes the error.
    if (const char* fault = trade_fault(*price, *quantity)) return std::unexpected(stream_fault(fault));
    return Event{model::TradePrint{std::move(*symbol), *price, *quantity, aggressor, stream_time(e, "T")}};
}

Read<Event> ticker_event(const BufferedValue& e, const SymbolMap& symbols) {
    auto symbol = market_field(e, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    model::Ticker ticker{std::move(*symbol), {}, {}, {}, {}, 0};
    // Each key is paired with the field it fills, and the first one that fails drops the whole
    // ticker. A new field needs only another pair here.
    for (auto [key, field] : {std::pair{"c", &ticker.last}, std::pair{"b", &ticker.bid}, std::pair{"a", &ticker.ask},
                              std::pair{"v", &ticker.volume}}) {
        auto value = stream_decimal(e, key);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    ticker.timestamp = stream_time(e, "E");
    return Event{std::move(ticker)};
}

// The half of a USD-M ticker that a ticker event (its last price "c" and volume "v", without the
// best bid and ask it lacks) or a book ticker event (its bid "b" and ask "a") carries.
Read<BinanceTickerHalf> ticker_half(const BufferedValue& e, const SymbolMap& symbols, bool book) {
    auto symbol = market_field(e, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    // `book` picks both keys and the type returned, so the three choices must stay in step: "b"
    // and "a" for a book ticker, "c" and "v" for a day ticker. Only the day ticker carries an
    // event time.
    auto first = stream_decimal(e, book ? "b" : "c");
    if (!first) return std::unexpected(std::move(first.error()));
    auto second = stream_decimal(e, book ? "a" : "v");
    if (!second) return std::unexpected(std::move(second.error()));
    if (book) return BinanceBookTicker{std::move(*symbol), *first, *second};
    return BinanceDayTicker{std::move(*symbol), *first, *second, stream_time(e, "E")};
}

// An update id of a depth update: 0 when absent, which breaks the book's numbering as a gap
// does; a member that holds anything but a non-negative integer loses the update, since where it
// stands in the book's numbering is then unknown.
Read<uint64_t> depth_update_id(const BufferedValue& e, std::string_view key) {
    const BufferedValue* value = find_member(e, key);
    if (value == nullptr) return uint64_t{0};
    if (value->kind() == Kind::Unsigned) return value->as_unsigned();
    return std::unexpected(stream_fault("unreadable update id '" + std::string(key) + "'"));
}

// A depth update's event time: 0 when absent; a member that is no signed integer loses the update.
Read<int64_t> depth_time(const BufferedValue& e) {
    const BufferedValue* value = find_member(e, "E");
    if (value == nullptr) return int64_t{0};
    if (const std::optional<int64_t> time = json_signed_integer(*value)) return *time;
    return std::unexpected(stream_fault("unreadable event time 'E'"));
}

Read<Event> depth_event(const BufferedValue& e, const SymbolMap& symbols, std::optional<uint64_t>* previous) {
    auto symbol = market_field(e, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto first = depth_update_id(e, "U");
    if (!first) return std::unexpected(std::move(first.error()));
    auto final_id = depth_update_id(e, "u");
    if (!final_id) return std::unexpected(std::move(final_id.error()));
    // "pu" is optional. Without it `previous` keeps what the caller left there, so a caller that
    // reuses the variable must reset it between messages. For U 101, u 105 and pu 100, the delta
    // spans 101 to 105 and `previous` becomes 100.
    if (find_member(e, "pu") != nullptr) {
        auto before = depth_update_id(e, "pu");
        if (!before) return std::unexpected(std::move(before.error()));
        // This is written before the time and the levels are read, so it may be set even when the
        // update then fails; use it only with a returned event.
        if (previous != nullptr) *previous = *before;
    }
    auto time = depth_time(e);
    if (!time) return std::unexpected(std::move(time.error()));
    // If either side fails, the whole update is lost: applying bids without their asks would leave
    // the book out of step with its update ids.
    auto bids = parse_string_depth_levels(find_member(e, "b"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(e, "a"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    return Event{model::BookDelta{std::move(*symbol), *first, *final_id, std::move(*bids), std::move(*asks), *time}};
}

// The two venues give the average fill price differently: on spot it is computed from two totals,
// on futures it is read from a field of its own.
enum class AverageRule { Spot, Futures };

// The fields of an order update, from `o` (the event object on spot, its "o" on futures).
Read<Event> order_event(const BufferedValue& o, AverageRule rule) {
    auto pair = stream_text(o, "s");
    if (!pair) return std::unexpected(std::move(pair.error()));
    model::Order order;
    // No symbol map reaches this function, so the pair is split by its known quote endings; an
    // unlisted quote leaves the whole pair as the base.
    order.symbol = split_binance_symbol(**pair);
    const Decimal zero;
    auto filled = stream_decimal(o, "z");
    if (!filled) return std::unexpected(std::move(filled.error()));
    order.filled_quantity = *filled;
    if (rule == AverageRule::Spot) {
        // The cumulative quote quantity over the filled quantity.
        Decimal quote;
        // A "Z" that is absent or not text leaves the quote at zero, and so the average unset. One
        // that is text but no decimal fails the update.
        if (const BufferedValue* z = find_member(o, "Z"); z != nullptr && z->kind() == Kind::Text) {
            auto read = parse_decimal(z->as_text());
            if (!read) return std::unexpected(std::move(read.error()));
            quote = *read;
        }
        // A quote total of 300 over a filled quantity of 2 gives an average of 150. The test on
        // the filled quantity keeps an order without fills from dividing by zero.
        if (quote > zero && *filled > zero) order.average_price = model::checked_div(quote, *filled);
    } else {
        auto text = stream_text(o, "ap");
        if (!text) return std::unexpected(std::move(text.error()));
        // "ap" must be present as text, but here text that does not parse counts as zero and
        // leaves the average unset, whereas an unreadable "Z" on spot is an error.
        const Decimal average = parse_decimal(**text).value_or(zero);
        if (average > zero) order.average_price = average;
    }
    auto price = stream_decimal(o, "p");
    if (!price) return std::unexpected(std::move(price.error()));
    // A price of zero means no price was set, as for a market order, so it is left out rather than
    // recorded as 0.
    if (*price > zero) order.price = *price;
    const BufferedValue* id = find_member(o, "i");
    // The parser keeps negative and unsigned integers as separate kinds, so both are handled. Ids
    // must fit a signed 64-bit integer: 9223372036854775807 is accepted and the next number is
    // refused, with the same error as a missing id or one sent as text.
    if (id != nullptr && id->kind() == Kind::Negative) {
        order.id = std::to_string(id->as_negative());
    } else if (id != nullptr && id->kind() == Kind::Unsigned && id->as_unsigned() <= uint64_t{INT64_MAX}) {
        order.id = std::to_string(id->as_unsigned());
    } else {
        return std::unexpected(stream_fault("missing order id 'i'"));
    }
    // The client's id is optional: if it is absent, empty or not text, the update still counts.
    if (const BufferedValue* c = find_member(o, "c"); c != nullptr && c->kind() == Kind::Text && !c->as_text().empty())
        order.client_order_id = c->as_text();
    auto side = side_field(o);
    if (!side) return std::unexpected(std::move(side.error()));
    order.side = *side;
    // This "o" is the order type inside the order object, not the futures payload of the same name
    // that decode_value has already unwrapped.
    auto type_text = stream_text(o, "o");
    if (!type_text) return std::unexpected(std::move(type_text.error()));
    auto type = parse_binance_order_type(**type_text);
    if (!type) return std::unexpected(std::move(type.error()));
    order.order_type = *type;
    // An unknown type or status loses the whole update, so a new text from the venue must first be
    // added to the parsers.
    auto status_text = stream_text(o, "X");
    if (!status_text) return std::unexpected(std::move(status_text.error()));
    auto status = parse_binance_order_status(**status_text);
    if (!status) return std::unexpected(std::move(status.error()));
    order.status = *status;
    auto quantity = stream_decimal(o, "q");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.quantity = *quantity;
    return Event{std::move(order)};
}

// Balance rows of "B": locked from `locked_key` (zero without one), the asset, then free.
Read<Event> balance_event(const BufferedValue& container, std::string_view free_key, std::string_view locked_key) {
    const BufferedValue* rows = find_member(container, "B");
    // Only a missing or non-list "B" is an error; an empty list gives an event with no balances.
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(stream_fault("missing balances 'B'"));
    std::vector<model::Balance> balances;
    balances.reserve(rows->as_list().size());
    // One unreadable row drops the rows already read too, so a balance event never carries part of
    // the list.
    for (const BufferedValue& row : rows->as_list()) {
        model::Balance balance;
        if (!locked_key.empty()) {
            auto locked = stream_decimal(row, locked_key);
            if (!locked) return std::unexpected(std::move(locked.error()));
            balance.locked = *locked;
        }
        auto asset = stream_text(row, "a");
        if (!asset) return std::unexpected(std::move(asset.error()));
        balance.asset = **asset;
        auto free = stream_decimal(row, free_key);
        if (!free) return std::unexpected(std::move(free.error()));
        balance.free = *free;
        balances.push_back(std::move(balance));
    }
    return Event{std::move(balances)};
}

// The decoder's event of a message read whole. `ticker`, when given, takes the half of a USD-M
// ticker that a ticker or book ticker event carries, and the message gives no event.
std::expected<std::optional<Event>, model::ExchangeError> decode_value(const BufferedValue& message, const SymbolMap& symbols,
                                                                std::optional<uint64_t>* previous,
                                                                std::optional<BinanceTickerHalf>* ticker) {
    // There are three outcomes: an event, no event for a message that is no concern of this
    // reading, and an error for one that should have been read but could not be. Callers must keep
    // the last two apart.
    const BufferedValue& e = event_object(message);
    const BufferedValue* kind = find_member(e, "e");
    // Replies to requests carry no event type; an event whose type does not read may have been
    // any event, a depth update too.
    if (kind == nullptr) return std::optional<Event>{};
    if (kind->kind() != Kind::Text) return std::unexpected(stream_fault("missing string field e"));
    const std::string& name = kind->as_text();
    // This must come before the chain below, where a "24hrTicker" would reach ticker_event and
    // fail for want of "b" and "a". Without `ticker`, a "bookTicker" matches no branch and gives
    // no event.
    if (ticker != nullptr && (name == "24hrTicker" || name == "bookTicker")) {
        auto half = ticker_half(e, symbols, name == "bookTicker");
        if (!half) return std::unexpected(std::move(half.error()));
        *ticker = std::move(*half);
        return std::optional<Event>{};
    }
    // Read<Event> must start with something, so it holds an empty error; each branch below either
    // replaces it or returns, so that error is never reported.
    Read<Event> event = std::unexpected(stream_fault(""));
    if (name == "trade") {
        event = trade_event(e, symbols);
    } else if (name == "24hrTicker") {
        event = ticker_event(e, symbols);
    } else if (name == "depthUpdate") {
        // Only this branch hands on `previous`; other events leave it untouched.
        event = depth_event(e, symbols, previous);
    } else if (name == "executionReport") {
        event = order_event(e, AverageRule::Spot);
    } else if (name == "ORDER_TRADE_UPDATE") {
        // On futures the order's fields sit one level down in "o", while the event type stays on
        // the outer object; on spot both are in the same object.
        const BufferedValue* o = find_member(e, "o");
        if (o == nullptr) return std::unexpected(stream_fault("missing order payload 'o'"));
        event = order_event(*o, AverageRule::Futures);
    } else if (name == "outboundAccountPosition") {
        // The keys name the free and locked amounts of a spot row. A futures row, nested under
        // "a", gives one wallet balance under "wb", which is reported as free.
        event = balance_event(e, "f", "l");
    } else if (name == "ACCOUNT_UPDATE") {
        const BufferedValue* a = find_member(e, "a");
        if (a == nullptr) return std::unexpected(stream_fault("missing account payload 'a'"));
        event = balance_event(*a, "wb", "");
    } else {
        // Mark prices and liquidations are the derivative reading's.
        return std::optional<Event>{};
    }
    if (!event) return std::unexpected(std::move(event.error()));
    return std::optional<Event>{std::move(*event)};
}

// The derivative events of a message read whole, for the watched markets.
void derivative_events_of(const BufferedValue& message, const SymbolMap& symbols, const DerivativesWatch& watch,
                          std::vector<Event>& events) {
    // With nothing watched no event can follow, so the lookups are skipped.
    if (watch.empty()) return;
    const BufferedValue& e = event_object(message);
    const BufferedValue* kind = find_member(e, "e");
    // This reading reports no errors: a field that fails just drops the events that need it.
    if (kind == nullptr || kind->kind() != Kind::Text) return;
    if (kind->as_text() == "markPriceUpdate") {
        auto pair = stream_text(e, "s");
        if (!pair) return;
        // The map turns the venue's pair into the symbol for the events, but the watch is asked
        // with the raw pair text.
        const model::Symbol symbol = resolve_symbol(symbols, **pair);
        const int64_t timestamp = stream_time(e, "E");
        // Both events carry the mark price, so without it neither can be made.
        auto mark = stream_decimal(e, "p");
        if (!mark) return;
        // One message may give two events, the funding rate first. Each has its own subscription
        // and its own extra field, so an unreadable "r" still lets the mark and index through.
        if (is_subscribed(watch, **pair, DerivativeStream::Funding)) {
            if (auto rate = stream_decimal(e, "r"))
                events.push_back(Event{model::DerivativesEvent{model::FundingRate{symbol, *rate, *mark, timestamp}}});
        }
        if (is_subscribed(watch, **pair, DerivativeStream::MarkIndex)) {
            if (auto index = stream_decimal(e, "i"))
                events.push_back(Event{model::DerivativesEvent{model::MarkIndex{symbol, *mark, *index, timestamp}}});
        }
    } else if (kind->as_text() == "forceOrder") {
        const BufferedValue* o = find_member(e, "o");
        if (o == nullptr) return;
        auto pair = stream_text(*o, "s");
        // The subscription is checked before the other fields are read, so liquidations of
        // unwatched markets cost no further work.
        if (!pair || !is_subscribed(watch, **pair, DerivativeStream::Liquidation)) return;
        auto side = side_field(*o);
        auto price = stream_decimal(*o, "p");
        auto quantity = stream_decimal(*o, "q");
        // A liquidation needs all three fields; a partial one is dropped rather than filled with
        // defaults.
        if (!side || !price || !quantity) return;
        events.push_back(Event{model::DerivativesEvent{
            model::Liquidation{resolve_symbol(symbols, **pair), *side, *price, *quantity, stream_time(*o, "T")}}});
    }
}

}  // namespace

// Tells which book a message may have touched when it could not be used: one market's, none, or
// every one. Evidence is tried in order: the event type and its pair, then the stream's name, then
// the mark of a reply. When in doubt the answer is every book, since a missed depth update would
// leave a wrong book in use.
RefusedBook binance_refused_book(std::string_view text, const SymbolMap& symbols) {
    auto message = parse_stream_message(text);
    if (!message) return RefusedBook::every();
    // A combined stream names its stream ("btcusdt@depth", "btcusdt@depth@100ms"): the pair in
    // lower case, then the channel.
    std::string_view stream_pair;
    // Three states: true for a depth stream, false for another channel, and unset when no usable
    // stream name was found. The last must stay distinct from false, which would rule out a book.
    std::optional<bool> depth_stream;
    if (const std::string* stream = optional_stream_text(*message, "stream")) {
        const size_t at = stream->find('@');
        // A name without '@', or with nothing before it, gives no pair, so it is treated like an
        // absent one.
        if (at != std::string::npos && at > 0) {
            stream_pair = std::string_view(*stream).substr(0, at);
            depth_stream = std::string_view(*stream).substr(at + 1).starts_with("depth");
        }
    }
    // Stream names carry the pair in lower case, so "btcusdt" is raised to "BTCUSDT" before the
    // lookup. Call this only when `depth_stream` is true, as `stream_pair` is empty while it is
    // unset.
    const auto stream_market = [&] { return RefusedBook::of(resolve_symbol(symbols, ascii_uppercase(stream_pair))); };
    const BufferedValue& e = event_object(*message);
    const BufferedValue* kind = find_member(e, "e");
    if (kind != nullptr && kind->kind() == Kind::Text) {
        // A readable type settles the matter, whatever the stream's name says.
        if (kind->as_text() != "depthUpdate") return RefusedBook::none();
        if (const std::string* pair = optional_stream_text(e, "s")) return RefusedBook::of(resolve_symbol(symbols, *pair));
        // A depth update without a readable "s" can still be placed by its stream; failing that,
        // it may belong to any market.
        return depth_stream.value_or(false) ? stream_market() : RefusedBook::every();
    }
    // The type is missing or unreadable here, so the channel decides: "btcusdt@depth" gives that
    // market's book, "btcusdt@trade" gives none.
    if (depth_stream) return *depth_stream ? stream_market() : RefusedBook::none();
    // A reply to a request ({"result":null,"id":1}, {"error":{...},"id":1}) is of no book.
    if (find_member(*message, "id") != nullptr) return RefusedBook::none();
    // Without a type, a stream name or an id, the message may have been a depth update of any
    // market.
    return RefusedBook::every();
}

// Passes no place for ticker halves, so "24hrTicker" must be a full ticker here. Mark prices and
// liquidations give no event; binance_derivative_events reads those.
std::expected<std::optional<model::Event>, model::ExchangeError> binance_decode_message(std::string_view text,
                                                                                 const SymbolMap& symbols,
                                                                                 std::optional<uint64_t>* previous) {
    auto message = parse_stream_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    return decode_value(*message, symbols, previous, nullptr);
}

void binance_derivative_events(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               std::vector<model::Event>& events) {
    // Events are appended to what `events` already holds, and a text that does not parse adds
    // nothing and reports nothing.
    if (auto message = parse_stream_message(text)) derivative_events_of(*message, symbols, watch, events);
}

// Combines the two readings above over a single parse, for streams that carry both kinds of
// message. `previous` and `ticker` are written only by messages that hold such data, so the caller
// must clear them before each call.
std::expected<std::optional<model::Event>, model::ExchangeError> binance_read_message(std::string_view text,
                                                                               const SymbolMap& symbols,
                                                                               const DerivativesWatch& watch,
                                                                               std::vector<model::Event>& derivatives,
                                                                               std::optional<uint64_t>* previous,
                                                                               std::optional<BinanceTickerHalf>* ticker) {
    auto message = parse_stream_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    // The two readings act on different event types, so a message that adds to `derivatives` gives
    // no event from decode_value. An empty result therefore does not mean that nothing was read.
    derivative_events_of(*message, symbols, watch, derivatives);
    return decode_value(*message, symbols, previous, ticker);
}

}  // namespace tarvex::exchanges::binance
