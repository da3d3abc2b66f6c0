// The reader of stream messages: trades, tickers, level2 changes, balances, orders and the
// instrument topic's derivatives. Every text is read whole into a JSON value first; one message
// gives at most one event, and its first unreadable required field fails it.
#include "exchanges/kucoin/adapter.hpp"
#include "exchanges/mod/unicode_trim.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

// Failures worded in this file are all deserialization errors, so a caller can tell a message that
// did not read from an error the venue reported.
model::ExchangeError stream_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// Shared by kucoin_decode_message and kucoin_refused_book, so both agree on which topics carry a
// book.
constexpr std::string_view spot_level2_topic = "/market/level2:";
constexpr std::string_view futures_level2_topic = "/contractMarket/level2:";

// json_required_text: "missing string field {}" names the key in quotes.
Read<const std::string*> required_text(const BufferedValue& object, std::string_view key) {
    return stream_text(object, key, KeyForm::Quoted);
}

// json_optional_text
std::string_view optional_text(const BufferedValue& object, std::string_view key) {
    // A missing text becomes an empty view, which matches none of the status words compared later.
    // The view borrows from the object and must not outlive it.
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr ? std::string_view(*text) : std::string_view{};
}

// json_integer_field: any signed 64-bit integer, as the shared time reader reads it; 0 otherwise.
int64_t integer_field(const BufferedValue& object, std::string_view key) { return stream_time(object, key); }

// json_decimal_or_zero: a decimal text or a signed 64-bit integer, zero for anything else.
Decimal decimal_or_zero(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    if (value == nullptr) return {};
    if (value->kind() == Kind::Text) return parse_decimal_or_null(value->as_text());
    const int64_t integer = integer_field(object, key);
    // A true 0 and an unreadable value both come back from integer_field as 0. They need no
    // telling apart, as either gives a zero decimal.
    return integer != 0 ? Decimal::from_i64(integer) : Decimal{};
}

// For fields an event cannot do without: a failure here fails the whole message, where
// decimal_or_zero would carry on with zero.
Read<Decimal> strict_decimal(const BufferedValue& object, std::string_view key) {
    return stream_decimal(object, key, KeyForm::Quoted);
}

// decimal_from_f64: a JSON number through its shortest text; none for anything else.
std::optional<Decimal> number_decimal(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    if (value == nullptr) return std::nullopt;
    // Whole numbers go through double as well, so 65000 and 65000.0 take the same path. A number
    // sent as text falls to the default and gives none.
    switch (value->kind()) {
        case Kind::Unsigned: return Decimal::from_double(static_cast<double>(value->as_unsigned()));
        case Kind::Negative: return Decimal::from_double(static_cast<double>(value->as_negative()));
        case Kind::Float: return Decimal::from_double(value->as_float());
        default: return std::nullopt;
    }
}

// A member the book's numbering or time rests on that does not read loses the message: where
// it stands among the book's changes, or when, is then unknown.
model::ExchangeError unreadable(std::string_view what, std::string_view key) {
    return stream_fault("unreadable " + std::string(what) + " " + model::quoted_short(key));
}

// kucoin_sequence_end, and the same of "sequenceStart": a non-negative integer, or a text of
// digits after an optional "+"; 0 when absent.
Read<uint64_t> sequence_field(const BufferedValue& data, std::string_view key) {
    const BufferedValue* value = find_member(data, key);
    if (value == nullptr) return uint64_t{0};
    // Both 15 and "15" give 15. A negative or fractional number matches neither branch and fails,
    // unlike an absent member, which is 0.
    if (value->kind() == Kind::Unsigned) return value->as_unsigned();
    if (value->kind() == Kind::Text) {
        if (auto number = parse_u64_text(value->as_text())) return *number;
    }
    return std::unexpected(unreadable("sequence", key));
}

// A time of a level2 message in milliseconds: any signed 64-bit integer; 0 when absent.
Read<int64_t> book_time_field(const BufferedValue& data, std::string_view key) {
    const BufferedValue* value = find_member(data, key);
    if (value == nullptr) return int64_t{0};
    // Stricter than stream_time, which turns an unreadable value into 0: here a time that is
    // present but not an integer fails the message.
    if (const std::optional<int64_t> time = json_signed_integer(*value)) return *time;
    return std::unexpected(unreadable("time", key));
}

// The match is exact and case-sensitive, so "BUY" is an unknown side. There is no default, because
// a guessed side would turn a trade or order around.
Read<model::Side> side_field(const BufferedValue& data) {
    auto text = required_text(data, "side");
    if (!text) return std::unexpected(std::move(text.error()));
    if (**text == "buy") return model::Side::Buy;
    if (**text == "sell") return model::Side::Sell;
    return std::unexpected(stream_fault("unknown side " + model::quoted_short(**text)));
}

// Only these two types are known; any other text fails the order message that carries it instead
// of being taken for a limit order.
Read<model::OrderType> order_type_field(const BufferedValue& data) {
    auto text = required_text(data, "orderType");
    if (!text) return std::unexpected(std::move(text.error()));
    if (**text == "limit") return model::OrderType::Limit;
    if (**text == "market") return model::OrderType::Market;
    return std::unexpected(stream_fault("unknown order type " + model::quoted_short(**text)));
}

// kucoin_scan_hot_message builds this same event on its fast path and falls back here for whatever
// it declines. A change to what is accepted or how fields are read has to be made in both.
Read<Event> spot_trade(const BufferedValue& data, model::Symbol symbol) {
    auto price = strict_decimal(data, "price");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = strict_decimal(data, "size");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // trade_fault gives null for an acceptable trade and otherwise the reason, which becomes the
    // error's text. It runs before the side is read, so a bad price is reported ahead of a bad
    // side.
    if (const char* why = trade_fault(*price, *quantity)) return std::unexpected(stream_fault(why));
    auto side = side_field(data);
    if (!side) return std::unexpected(std::move(side.error()));
    // The match's time is a text of nanoseconds, as the futures execution's "ts" is a number of them.
    return Event{model::TradePrint{std::move(symbol), *price, *quantity, *side,
                                   kucoin_nanos_to_ms(stream_time_text(data, "time"))}};
}

Read<Event> futures_trade(const BufferedValue& data, model::Symbol symbol) {
    auto price = strict_decimal(data, "price");
    if (!price) return std::unexpected(std::move(price.error()));
    // The size is a JSON integer here, not a text as on spot. A missing or unreadable one becomes
    // 0 and is left to trade_fault to judge.
    const Decimal quantity = Decimal::from_i64(integer_field(data, "size"));
    if (const char* why = trade_fault(*price, quantity)) return std::unexpected(stream_fault(why));
    auto side = side_field(data);
    if (!side) return std::unexpected(std::move(side.error()));
    // "ts" counts nanoseconds while events carry milliseconds: 1700000000123000000 becomes
    // 1700000000123.
    return Event{
        model::TradePrint{std::move(symbol), *price, quantity, *side, kucoin_nanos_to_ms(stream_time(data, "ts"))}};
}

// Only the last price is required. A missing bid or ask reads as zero and the ticker still goes
// out. "time" is passed on unconverted, unlike the futures "ts".
Read<Event> spot_ticker(const BufferedValue& data, model::Symbol symbol) {
    auto last = strict_decimal(data, "price");
    if (!last) return std::unexpected(std::move(last.error()));
    // Its "size" is the last trade's, not a volume, and it carries none: zero, as on futures.
    return Event{model::Ticker{std::move(symbol), *last, stream_decimal_or_zero(data, "bestBid"),
                               stream_decimal_or_zero(data, "bestAsk"), Decimal{}, stream_time(data, "time")}};
}

// Differs from spot in the key names of bid and ask, and in its time, which is in nanoseconds and
// has to be converted.
Read<Event> futures_ticker(const BufferedValue& data, model::Symbol symbol) {
    auto last = strict_decimal(data, "price");
    if (!last) return std::unexpected(std::move(last.error()));
    return Event{model::Ticker{std::move(symbol), *last, stream_decimal_or_zero(data, "bestBidPrice"),
                               stream_decimal_or_zero(data, "bestAskPrice"), Decimal{},
                               kucoin_nanos_to_ms(stream_time(data, "ts"))}};
}

Read<Event> spot_book_delta(const BufferedValue& data, model::Symbol symbol) {
    const BufferedValue* changes = find_member(data, "changes");
    // When "changes" is absent the level parser is handed null for both sides, so how missing
    // levels are treated is decided there, in one place.
    auto bids = parse_string_depth_levels(changes != nullptr ? find_member(*changes, "bids") : nullptr);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(changes != nullptr ? find_member(*changes, "asks") : nullptr);
    if (!asks) return std::unexpected(std::move(asks.error()));
    // The change's first and last sequence: the next change starts where this one ends.
    auto start = sequence_field(data, "sequenceStart");
    if (!start) return std::unexpected(std::move(start.error()));
    auto end = sequence_field(data, "sequenceEnd");
    if (!end) return std::unexpected(std::move(end.error()));
    auto time = book_time_field(data, "time");
    if (!time) return std::unexpected(std::move(time.error()));
    // The delta spans a range of sequences: start 101 and end 103 cover three steps in one
    // message. The fast scan fills the same fields in the same order, so the two must stay in
    // step.
    return Event{model::BookDelta{std::move(symbol), *start, *end, std::move(*bids), std::move(*asks), *time}};
}

// A change that does not read is a change the book missed: the message fails. A placeholder
// change ("0,sell,0") is a delta without levels: it moves the sequence on, so the change after
// it still follows.
Read<Event> futures_book_delta(const BufferedValue& data, model::Symbol symbol) {
    auto text = required_text(data, "change");
    if (!text) return std::unexpected(std::move(text.error()));
    auto change = kucoin_parse_change(**text);
    if (!change) return std::unexpected(stream_fault("unreadable change " + model::quoted_short(**text)));
    // Any signed integer, taken by its magnitude; 0 when absent.
    const BufferedValue* sequence_member = find_member(data, "sequence");
    // Two cases are kept apart: an absent member gives an optional holding 0, while one that is
    // present but unreadable gives an empty optional and fails just below.
    const std::optional<int64_t> sequence =
        sequence_member != nullptr ? json_signed_integer(*sequence_member) : std::optional<int64_t>{0};
    if (!sequence) return std::unexpected(unreadable("sequence", "sequence"));
    // Subtracting in unsigned arithmetic avoids negating the smallest int64, which would overflow:
    // -5 gives 5, and -9223372036854775808 gives 9223372036854775808.
    const uint64_t id = *sequence < 0 ? uint64_t{0} - static_cast<uint64_t>(*sequence) : static_cast<uint64_t>(*sequence);
    auto time = book_time_field(data, "timestamp");
    if (!time) return std::unexpected(std::move(time.error()));
    // A futures message holds a single change, so its one sequence serves as both the first and
    // the last of the delta.
    model::BookDelta delta{std::move(symbol), id, id, {}, {}, *time};
    // The level goes to one side only: "5000,sell,83" adds 83 at 5000 to the asks and leaves the
    // bids empty.
    if (!placeholder_level(change->level.price, change->level.quantity))
        (change->bid ? delta.bids : delta.asks).push_back(change->level);
    return Event{std::move(delta)};
}

// Serves the spot and futures account topics, which differ only in the two key names passed in.
// The message covers one currency, so the list has one entry. An amount that does not read becomes
// zero; a missing currency fails.
Read<Event> balance(const BufferedValue& data, std::string_view free_key, std::string_view locked_key) {
    auto asset = required_text(data, "currency");
    if (!asset) return std::unexpected(std::move(asset.error()));
    return Event{std::vector<model::Balance>{
        model::Balance{**asset, stream_decimal_or_zero(data, free_key), stream_decimal_or_zero(data, locked_key)}}};
}

// Never fails: an unknown subject, a stream nobody watches or a number that does not read all give
// no event. These updates have no sequence to keep, so skipping one leaves no gap to repair.
std::optional<Event> derivatives(const BufferedValue& message, const BufferedValue& data, std::string_view venue_text,
                                 const model::Symbol& symbol, const DerivativesWatch& watch) {
    const std::string* subject = optional_stream_text(message, "subject");
    if (subject == nullptr) return std::nullopt;
    if (*subject == "mark.index.price") {
        // One instrument topic delivers both mark/index and funding messages, so the topic alone
        // does not show that this stream was asked for; the watch is consulted for each subject.
        if (!is_subscribed(watch, venue_text, DerivativeStream::MarkIndex)) return std::nullopt;
        const auto mark = number_decimal(data, "markPrice");
        const auto index = number_decimal(data, "indexPrice");
        // Mark and index go out as a pair. If either is missing nothing is sent, rather than a
        // zero that would look like a price.
        if (!mark || !index) return std::nullopt;
        return Event{model::DerivativesEvent{model::MarkIndex{symbol, *mark, *index, stream_time(data, "timestamp")}}};
    }
    if (*subject == "funding.rate") {
        if (!is_subscribed(watch, venue_text, DerivativeStream::Funding)) return std::nullopt;
        const auto rate = number_decimal(data, "fundingRate");
        if (!rate) return std::nullopt;
        return Event{
            model::DerivativesEvent{model::FundingRate{symbol, *rate, Decimal{}, stream_time(data, "timestamp")}}};
    }
    return std::nullopt;
}

// The status leads, and the type matters only for "done": "done" with "canceled" is Canceled,
// "done" with anything else is Filled. An absent or unknown status counts as New.
model::OrderStatus spot_order_status(std::string_view status, std::string_view type) {
    if (status == "match") return model::OrderStatus::PartiallyFilled;
    if (status == "done") return type == "canceled" ? model::OrderStatus::Canceled : model::OrderStatus::Filled;
    return model::OrderStatus::New;
}

// The order of the tests decides mixed cases. "canceled" wins over any status, and "match" is
// tested before the type "filled", so "match" with "filled" is still PartiallyFilled.
model::OrderStatus futures_order_status(std::string_view status, std::string_view type) {
    if (type == "canceled") return model::OrderStatus::Canceled;
    if (status == "done") return model::OrderStatus::Filled;
    if (status == "match") return model::OrderStatus::PartiallyFilled;
    if (type == "filled") return model::OrderStatus::Filled;
    return model::OrderStatus::New;
}

void read_client_id(const BufferedValue& data, model::Order& order) {
    // An empty client id is treated like an absent one, so the order's field stays as it was and
    // does not hold an empty text.
    if (const std::string* client = optional_stream_text(data, "clientOid"); client != nullptr && !client->empty())
        order.client_order_id = *client;
}

// The fields both order forms read alike, after the market, client id and id: side, type,
// price.
std::optional<model::ExchangeError> read_side_and_type(const BufferedValue& data, model::Order& order) {
    // The returned optional holds the failure, so an empty result means success. The order may
    // already have its side when the type fails; both callers then drop the order.
    auto side = side_field(data);
    if (!side) return std::move(side.error());
    order.side = *side;
    auto type = order_type_field(data);
    if (!type) return std::move(type.error());
    order.order_type = *type;
    return std::nullopt;
}

Read<model::Order> spot_order(const BufferedValue& data) {
    model::Order order;
    auto market = required_text(data, "symbol");
    if (!market) return std::unexpected(std::move(market.error()));
    auto split = split_symbol(**market);
    // A market text that does not split is kept whole as the base with an empty quote, so an order
    // on an unfamiliar market is still reported.
    order.symbol = split ? std::move(*split) : create_symbol(**market, "");
    read_client_id(data, order);
    auto id = required_text(data, "orderId");
    if (!id) return std::unexpected(std::move(id.error()));
    order.id = **id;
    if (auto failed = read_side_and_type(data, order)) return std::unexpected(std::move(*failed));
    order.status = spot_order_status(optional_text(data, "status"), optional_text(data, "type"));
    // The ordered size is required, but "filledSize" may be absent and then counts as zero filled.
    auto quantity = strict_decimal(data, "size");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.quantity = *quantity;
    order.filled_quantity = stream_decimal_or_zero(data, "filledSize");
    order.price = positive_decimal(optional_text(data, "price"));
    return order;
}

// The id is read before the market here, the reverse of spot_order, so with both missing the error
// names "orderId".
Read<model::Order> futures_order(const BufferedValue& data) {
    model::Order order;
    read_client_id(data, order);
    auto id = required_text(data, "orderId");
    if (!id) return std::unexpected(std::move(id.error()));
    order.id = **id;
    auto market = required_text(data, "symbol");
    if (!market) return std::unexpected(std::move(market.error()));
    // The symbol is worked out from the contract's name alone; this path has no SymbolMap to look
    // in.
    order.symbol = kucoin_contract_symbol(**market);
    if (auto failed = read_side_and_type(data, order)) return std::unexpected(std::move(*failed));
    order.status = futures_order_status(optional_text(data, "status"), optional_text(data, "type"));
    // Both sizes may come as text or integer, and an unreadable one becomes zero instead of
    // failing the order as on spot.
    order.quantity = decimal_or_zero(data, "size");
    order.filled_quantity = decimal_or_zero(data, "filledSize");
    order.price = positive_decimal(optional_text(data, "price"));
    return order;
}

// Fits a reader that must give an event or fail to the decoder's result, which can also be "no
// event". The error passes through unchanged.
Read<std::optional<Event>> some(Read<Event>&& event) {
    if (!event) return std::unexpected(std::move(event.error()));
    return std::optional<Event>{std::move(*event)};
}

Read<std::optional<Event>> order_update(Read<model::Order>&& order) {
    if (!order) return std::unexpected(std::move(order.error()));
    return std::optional<Event>{Event{std::move(*order)}};
}

}  // namespace

// Tries three sources in order: the map of known markets, then splitting the text itself, then the
// whole text as base with no quote. It therefore always yields a symbol, even for a market the map
// does not hold.
model::Symbol kucoin_resolve_symbol(const SymbolMap& symbols, std::string_view venue_text) {
    if (const model::Symbol* known = symbols.find(venue_text)) return *known;
    if (auto split = split_symbol(venue_text)) return std::move(*split);
    return create_symbol(venue_text, "");
}

// Takes a contract name apart from its end: "XBTUSDTM" loses the M, gives the quote USDT and the
// base XBT, and becomes BTC with USDT. An empty name gives an empty symbol.
model::Symbol kucoin_contract_symbol(std::string_view contract) {
    if (contract.empty()) return {};
    if (contract.ends_with('M')) contract.remove_suffix(1);
    std::string_view quote;
    // The length tests keep the base from being empty: "USDT" alone has four characters and is not
    // split. A name with no known quote stays whole as the base.
    if (contract.size() >= 5 && (contract.ends_with("USDT") || contract.ends_with("USDC"))) {
        quote = contract.substr(contract.size() - 4);
    } else if (contract.size() >= 4 && contract.ends_with("USD")) {
        quote = contract.substr(contract.size() - 3);
    }
    std::string_view base = contract.substr(0, contract.size() - quote.size());
    // XBT is renamed only when a quote was found; a bare "XBT" is left as it came.
    if (!quote.empty() && base == "XBT") base = "BTC";
    return create_symbol(base, quote);
}

// Reads "price,side,size", as in "5000.0,sell,83". None means the text does not read or its level
// is impossible, and futures_book_delta then fails the message.
std::optional<KucoinChange> kucoin_parse_change(std::string_view change) {
    std::string_view parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const size_t comma = change.find(',');
        // The first two parts must each end in a comma, so "5000,sell" is refused. The third runs
        // to the next comma or the end, and whatever follows it is ignored.
        if (comma == std::string_view::npos && i < 2) return std::nullopt;
        parts[i] = change.substr(0, comma);
        change = comma == std::string_view::npos ? std::string_view{} : change.substr(comma + 1);
    }
    // Only the side is trimmed here; price and size go to parse_decimal as they stand.
    const std::string_view side = detail::trim_unicode_whitespace(parts[1]);
    if (side != "buy" && side != "sell") return std::nullopt;
    auto price = parse_decimal(parts[0]);
    auto size = parse_decimal(parts[2]);
    if (!price || !size) return std::nullopt;
    // A placeholder is read as it stands, price and size zero: the caller passes over its level.
    if (!placeholder_level(*price, *size) && impossible_level(*price, *size)) return std::nullopt;
    return KucoinChange{model::BookLevel{*price, *size}, side == "buy"};
}

// Tells which book may have lost a change when a message was refused: every book when that cannot
// be known, none when it was no book message, otherwise the one named by the topic.
RefusedBook kucoin_refused_book(std::string_view text, const SymbolMap& symbols) {
    auto parsed = parse_stream_message(text);
    // A text that is not readable JSON might have been a change to any book, so none of them can
    // be ruled out.
    if (!parsed) return RefusedBook::every();
    // Welcomes, acks, pongs, errors and notices carry no book.
    const std::string* type = optional_stream_text(*parsed, "type");
    if (type != nullptr && *type != "message") return RefusedBook::none();
    const std::string* topic_text = optional_stream_text(*parsed, "topic");
    // With no topic the market is unknown, so this too has to count against every book.
    if (topic_text == nullptr) return RefusedBook::every();
    const std::string_view topic = *topic_text;
    if (!topic.starts_with(spot_level2_topic) && !topic.starts_with(futures_level2_topic)) return RefusedBook::none();
    // The market as the general reader takes it: the text after the topic's last ':'.
    return RefusedBook::of(kucoin_resolve_symbol(symbols, topic.substr(topic.rfind(':') + 1)));
}

// Sorts incoming texts by whether they answer a request sent on the stream. Unreadable texts and
// those without a type answer nothing.
StreamAnswer kucoin_stream_answer(std::string_view text) {
    auto parsed = parse_stream_message(text);
    if (!parsed) return StreamAnswer::None;
    const std::string* type = optional_stream_text(*parsed, "type");
    if (type == nullptr) return StreamAnswer::None;
    // An ack and an ordinary error both count as Request: either way the request has been
    // answered. Only the error code 509 is set apart, as RateRefused.
    if (*type == "ack") return StreamAnswer::Request;
    if (*type != "error") return StreamAnswer::None;  // a welcome, a pong, a message
    // The code comes as a number, and now and then as a text.
    return stream_code_is(*parsed, "code", 509) ? StreamAnswer::RateRefused : StreamAnswer::Request;
}

// Three outcomes: an event, no event for messages that carry none, or an error when a message of a
// known topic does not read.
std::expected<std::optional<model::Event>, model::ExchangeError> kucoin_decode_message(std::string_view text,
                                                                                const SymbolMap& symbols,
                                                                                const DerivativesWatch& watch) {
    auto parsed = parse_stream_message(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    const BufferedValue& message = *parsed;
    const std::string* type = optional_stream_text(message, "type");
    if (type == nullptr || *type != "message") return std::optional<Event>{};
    // A message whose topic does not read may have been of any topic, a book's too.
    auto topic_text = required_text(message, "topic");
    if (!topic_text) return std::unexpected(std::move(topic_text.error()));
    const std::string_view topic = **topic_text;
    const size_t colon = topic.rfind(':');
    // The market follows the last colon. Account topics have no colon; venue_text is then the
    // whole topic and goes unused.
    const std::string_view venue_text = colon == std::string_view::npos ? topic : topic.substr(colon + 1);
    // Stands in for a missing "data", so each reader meets it as fields that are not there and
    // fails or skips by its own rules. It is static because data may refer to it, and const
    // because all calls share it.
    static const BufferedValue null_data;
    const BufferedValue* data_member = find_member(message, "data");
    const BufferedValue& data = data_member != nullptr ? *data_member : null_data;

    // Returned without some(), as derivatives already gives an optional event and has no error to
    // pass on. The prefixes tested from here on exclude one another, so their order does not
    // affect the result.
    if (topic.starts_with("/contract/instrument:"))
        return derivatives(message, data, venue_text, kucoin_resolve_symbol(symbols, venue_text), watch);
    if (topic.starts_with("/contractMarket/execution:"))
        return some(futures_trade(data, kucoin_resolve_symbol(symbols, venue_text)));
    if (topic.starts_with("/contractMarket/ticker:"))
        return some(futures_ticker(data, kucoin_resolve_symbol(symbols, venue_text)));
    if (topic.starts_with(futures_level2_topic))
        return some(futures_book_delta(data, kucoin_resolve_symbol(symbols, venue_text)));
    if (topic.starts_with("/market/match:")) return some(spot_trade(data, kucoin_resolve_symbol(symbols, venue_text)));
    if (topic.starts_with("/market/ticker:"))
        return some(spot_ticker(data, kucoin_resolve_symbol(symbols, venue_text)));
    if (topic.starts_with(spot_level2_topic))
        return some(spot_book_delta(data, kucoin_resolve_symbol(symbols, venue_text)));
    // Account topics name no market, so they are compared whole and not by prefix. The spot and
    // futures forms of balances and orders are told apart by topic alone.
    if (topic == "/account/balance") return some(balance(data, "available", "hold"));
    if (topic == "/contractMarket/tradeOrders") return order_update(futures_order(data));
    if (topic == "/spotMarket/tradeOrders") return order_update(spot_order(data));
    if (topic == "/contractAccount/wallet") return some(balance(data, "availableBalance", "holdBalance"));
    // A topic not handled above gives no event and no error, so an unexpected subscription does
    // not disturb the stream.
    return std::optional<Event>{};
}

}  // namespace tarvex::exchanges::kucoin
