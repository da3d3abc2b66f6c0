// The stream: the connection's whole subscription in one message (the venue replaces the earlier
// one with each it receives), the poll with its supervision, the venue's answers to the stream's
// own texts, and the decoding of the venue's trade, orderbook and ticker messages, one event a
// message at most; a book level or a trade that cannot exist skips its message, and so does an
// orderbook message any part of which does not read.
#include <charconv>

#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/text_case.hpp"

namespace tarvex::exchanges::upbit {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;


// The whole book of one market: every unit's four fields, or none when anything of the message
// does not read (its market, its time where it has one, its units, any field of a unit). A book
// with a unit or its market left out is a wrong book, so the message is skipped whole; the next
// one, which is again the whole book, puts the terminal's book right.
std::optional<Event> stream_orderbook(const BufferedValue& message, const std::string* code) {
    if (code == nullptr) return std::nullopt;
    int64_t time = 0;
    if (const BufferedValue* value = find_member(message, "timestamp")) {
        const std::optional<int64_t> read = json_signed_integer(*value);
        if (!read) return std::nullopt;
        time = *read;
    }
    const BufferedValue* units = find_member(message, "orderbook_units");
    if (units == nullptr || units->kind() != Kind::List) return std::nullopt;
    model::OrderBookSnapshot book{upbit_market_symbol(*code), 0, {}, {}, time};
    book.bids.reserve(units->as_list().size());
    book.asks.reserve(units->as_list().size());
    for (const BufferedValue& unit : units->as_list()) {
        auto bid_price = upbit_decimal_field(unit, "bid_price");
        auto bid_size = upbit_decimal_field(unit, "bid_size");
        auto ask_price = upbit_decimal_field(unit, "ask_price");
        auto ask_size = upbit_decimal_field(unit, "ask_size");
        if (!bid_price || !bid_size || !ask_price || !ask_size) return std::nullopt;
        // A level no book can hold makes the message skipped, as a field that does not read does.
        if (upbit_unit_side_fault(*bid_price, *bid_size) || upbit_unit_side_fault(*ask_price, *ask_size))
            return std::nullopt;
        book.bids.push_back(model::BookLevel{*bid_price, *bid_size});
        book.asks.push_back(model::BookLevel{*ask_price, *ask_size});
    }
    // The message holds the whole book: a side of zero size is no level.
    drop_empty_levels(book);
    return Event{std::move(book)};
}

std::optional<Event> stream_ticker(const BufferedValue& message, model::Symbol symbol) {
    auto price = upbit_decimal_field(message, "trade_price");
    if (!price) return std::nullopt;
    const model::Decimal volume = upbit_decimal_field(message, "acc_trade_volume_24h").value_or(model::Decimal{});
    return Event{model::Ticker{std::move(symbol), *price, *price, *price, volume, stream_time(message, "trade_timestamp")}};
}

std::optional<Event> stream_trade(const BufferedValue& message, model::Symbol symbol) {
    auto price = upbit_decimal_field(message, "trade_price");
    auto volume = upbit_decimal_field(message, "trade_volume");
    if (!price || !volume || impossible_trade(*price, *volume)) return std::nullopt;
    // Only the exact "ASK" marks a trade the seller started.
    const std::string* ask_bid = optional_stream_text(message, "ask_bid");
    const model::Side side = ask_bid != nullptr && *ask_bid == "ASK" ? model::Side::Sell : model::Side::Buy;
    return Event{model::TradePrint{std::move(symbol), *price, *volume, side, stream_time(message, "trade_timestamp")}};
}

}  // namespace

std::optional<Event> upbit_decode_message(std::string_view text) {
    // Only these members of a message are read; the rest is checked and let go.
    static constexpr model::KeptMember message_members[] = {
        {"type"},         {"code"},         {"timestamp"},   {"orderbook_units"}, {"trade_price"},
        {"trade_volume"}, {"acc_trade_volume_24h"}, {"trade_timestamp"}, {"ask_bid"}};
    static constexpr model::KeptValue message_keep{message_members};
    auto message = parse_stream_message(text, message_keep);
    if (!message || message->kind() != Kind::Object || message->as_object().empty()) return std::nullopt;
    const std::string* type = optional_stream_text(*message, "type");
    if (type == nullptr) return std::nullopt;
    const std::string* code = optional_stream_text(*message, "code");
    if (*type == "orderbook") return stream_orderbook(*message, code);
    model::Symbol symbol = upbit_market_symbol(code != nullptr ? std::string_view(*code) : std::string_view{});
    if (*type == "ticker") return stream_ticker(*message, std::move(symbol));
    if (*type == "trade") return stream_trade(*message, std::move(symbol));
    return std::nullopt;
}

StreamAnswer upbit_stream_answer(std::string_view text) {
    static constexpr model::KeptMember answer_members[] = {{"status"}, {"error"}};
    static constexpr model::KeptValue answer_keep{answer_members};
    auto message = parse_stream_message(text, answer_keep);
    if (!message || message->kind() != Kind::Object) return StreamAnswer::None;
    if (const std::string* status = optional_stream_text(*message, "status"); status != nullptr && *status == "UP")
        return StreamAnswer::KeepAlive;
    const BufferedValue* error = find_member(*message, "error");
    if (error == nullptr) return StreamAnswer::None;
    // The venue names its rate refusal as its REST replies do (429, "too_many_requests"), in
    // whichever case; its message says "too many requests".
    const auto says_rate = [](std::string_view said) {
        const std::string lower = ascii_lowercase(said);
        return lower.find("too_many") != std::string::npos || lower.find("too many request") != std::string::npos ||
               lower == "429";
    };
    if (error->kind() == Kind::Text) return says_rate(error->as_text()) ? StreamAnswer::RateRefused : StreamAnswer::Request;
    if (error->kind() != Kind::Object) return StreamAnswer::Request;
    for (std::string_view key : {"name", "message"}) {
        const BufferedValue* said = find_member(*error, key);
        if (said == nullptr) continue;
        if (said->kind() == Kind::Text && says_rate(said->as_text())) return StreamAnswer::RateRefused;
        if (const std::optional<int64_t> code = json_signed_integer(*said); code && *code == 429) return StreamAnswer::RateRefused;
    }
    return StreamAnswer::Request;
}

std::string upbit_subscription(std::span<const StreamChannel> channels, uint64_t now_ms) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, now_ms);
    std::string text = fill_stream_template(R"([{"ticket":"tvex-{}"})", {std::string_view(digits, written.ptr)});
    // One entry per type, in the order the types were first subscribed, with every code of it.
    // Each new set has the venue send its snapshot of every code afresh: a book or a ticker as it
    // stands, which is welcome, but for trades the latest trade again, which the tape already
    // holds; so trades come as they happen only.
    std::vector<std::string_view> types;
    for (const StreamChannel& channel : channels)
        if (std::ranges::find(types, channel.group) == types.end()) types.push_back(channel.group);
    std::vector<StreamChannel> codes;
    for (std::string_view type : types) {
        codes.clear();
        for (const StreamChannel& channel : channels)
            if (channel.group == type) codes.push_back(channel);
        text += join_stream_parts(fill_stream_template(R"(,{"type":"{}","codes":[)", {type}), codes, ",",
                                  type == "trade" ? R"(],"isOnlyRealtime":true})" : "]}", PartForm::Quoted);
    }
    return text + R"(,{"format":"DEFAULT"}])";
}

std::expected<void, model::ExchangeError> UpbitAdapter::subscribe_public(const model::Symbol& symbol, std::string_view type) {
    if (auto routed = route_check(); !routed) return routed;
    return public_stream_.subscribe(setup_.connector.get(), StreamChannel{std::string(type), upbit_market_code(symbol), symbol});
}

void UpbitAdapter::unsubscribe(const model::Symbol& symbol) { public_stream_.unsubscribe(symbol); }

std::expected<void, model::ExchangeError> UpbitAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade");
}

std::expected<void, model::ExchangeError> UpbitAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, "orderbook");
}

std::expected<void, model::ExchangeError> UpbitAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "ticker");
}

std::vector<Event> UpbitAdapter::poll_events() {
    std::vector<Event> events;
    public_stream_.drain([&](const std::string& text) {
        std::optional<Event> event = upbit_scan_hot_message(text);
        if (!event) event = upbit_decode_message(text);
        if (event) {
            events.push_back(std::move(*event));
            return;
        }
        // Past both readers: the venue's answers to the stream's own texts. A refusal for the
        // rate puts the whole set back in the queue, which waits before it leaves again; the
        // keep-alive's answer and every other refusal ask nothing.
        (void)public_stream_.take_answer(upbit_stream_answer(text));
    });
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

}  // namespace tarvex::exchanges::upbit
