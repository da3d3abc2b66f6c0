// The general reader of stream texts: the market trades, the level-2 book entries (a "snapshot"
// entry as a whole book, an "update" entry as a delta) and the tickers. Trades carry their own
// times; books and tickers the message's. A message that fails anywhere yields nothing at all,
// and a text that cannot be told from a lost book message (no JSON object, no channel that
// reads) is refused, so that the adapter can take the books it held as out of step. The venue's
// answers to the stream's requests are read apart, from the texts that gave no event.
#include <algorithm>

#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;
using Events = std::vector<Event>;

const BufferedValue* decoding_list(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::List ? value : nullptr;
}

std::expected<model::Side, model::ExchangeError> decoding_side(const BufferedValue& trade) {
    auto side = stream_text(trade, "side");
    if (!side) return std::unexpected(std::move(side.error()));
    if (**side == "BUY") return model::Side::Buy;
    if (**side == "SELL") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(**side)));
}

// The RFC 3339 time under `key`, to the millisecond; 0 when the object has none. A time that is
// there but does not read refuses the message, as any other field that does not read.
std::expected<int64_t, model::ExchangeError> decoding_time(const BufferedValue& object, std::string_view key) {
    return stream_rfc3339_time(find_member(object, key), key);
}

// Every decoder of an entry takes the message's own time; trades have their own instead.
std::expected<void, model::ExchangeError> decoding_trades(const BufferedValue& entry, int64_t, Events& events) {
    const BufferedValue* trades = decoding_list(entry, "trades");
    if (trades == nullptr) return {};
    for (const BufferedValue& trade : trades->as_list()) {
        auto product = stream_text(trade, "product_id");
        if (!product) return std::unexpected(std::move(product.error()));
        auto price = stream_decimal(trade, "price");
        if (!price) return std::unexpected(std::move(price.error()));
        auto size = stream_decimal(trade, "size");
        if (!size) return std::unexpected(std::move(size.error()));
        auto side = decoding_side(trade);
        if (!side) return std::unexpected(std::move(side.error()));
        auto time = decoding_time(trade, "time");
        if (!time) return std::unexpected(std::move(time.error()));
        if (const char* fault = trade_fault(*price, *size)) return std::unexpected(model::ExchangeError::deserialization(fault));
        events.push_back(Event{model::TradePrint{coinbase_symbol_from_product(**product), *price, *size, *side, *time}});
    }
    return {};
}

// One row of an entry's "updates": its level on its side, none for a placeholder. Every member
// the row has must read, its time included, though the book takes the message's: a row passed
// over for a member that does not read would leave a level the venue changed as it was.
std::expected<void, model::ExchangeError> decoding_level(const BufferedValue& update, std::vector<model::BookLevel>& bids,
                                                  std::vector<model::BookLevel>& asks) {
    auto side = stream_text(update, "side");
    if (!side) return std::unexpected(std::move(side.error()));
    const std::string_view side_name = **side;
    if (side_name != "bid" && side_name != "offer")
        return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(side_name)));
    if (auto time = decoding_time(update, "event_time"); !time) return std::unexpected(std::move(time.error()));
    auto price = stream_decimal(update, "price_level");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = stream_decimal(update, "new_quantity");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // A row of price and size zero is a placeholder, no level: the entry's other rows count.
    if (placeholder_level(*price, *quantity)) return {};
    if (const char* fault = level_fault(*price, *quantity)) return std::unexpected(model::ExchangeError::deserialization(fault));
    (side_name == "bid" ? bids : asks).push_back(model::BookLevel{*price, *quantity});
    return {};
}

std::expected<void, model::ExchangeError> decoding_book(const BufferedValue& entry, int64_t time, Events& events) {
    auto product = stream_text(entry, "product_id");
    if (!product) return std::unexpected(std::move(product.error()));
    auto type = stream_text(entry, "type");
    if (!type) return std::unexpected(std::move(type.error()));
    const bool snapshot = **type == "snapshot";
    if (!snapshot && **type != "update")
        return std::unexpected(model::ExchangeError::deserialization("unknown book event " + model::quoted_short(**type)));
    const BufferedValue* updates = decoding_list(entry, "updates");
    if (updates == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing updates"));
    std::vector<model::BookLevel> bids, asks;
    for (const BufferedValue& update : updates->as_list()) {
        if (auto level = decoding_level(update, bids, asks); !level) return level;
    }
    model::Symbol symbol = coinbase_symbol_from_product(**product);
    // The venue sends the whole book as a "snapshot" entry after every subscription: it replaces
    // what the terminal holds, levels from before a drop included.
    if (snapshot) {
        model::OrderBookSnapshot book{std::move(symbol), 0, std::move(bids), std::move(asks), time};
        drop_empty_levels(book);
        events.push_back(Event{std::move(book)});
    } else
        events.push_back(Event{model::BookDelta{std::move(symbol), 0, 0, std::move(bids), std::move(asks), time}});
    return {};
}

std::expected<void, model::ExchangeError> decoding_tickers(const BufferedValue& entry, int64_t time, Events& events) {
    const BufferedValue* tickers = decoding_list(entry, "tickers");
    if (tickers == nullptr) return {};
    for (const BufferedValue& ticker : tickers->as_list()) {
        auto product = stream_text(ticker, "product_id");
        if (!product) return std::unexpected(std::move(product.error()));
        auto last = stream_decimal(ticker, "price");
        if (!last) return std::unexpected(std::move(last.error()));
        events.push_back(Event{model::Ticker{coinbase_symbol_from_product(**product), *last,
                                             stream_decimal_or_zero(ticker, "best_bid"),
                                             stream_decimal_or_zero(ticker, "best_ask"),
                                             stream_decimal_or_zero(ticker, "volume_24_h"), time}});
    }
    return {};
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a refusal's message speaks of the venue's rate ("rate limit exceeded"): a word that
// starts with "rate" in any case ("Rate", "ratelimit", "RateLimited"), but not one that only ends
// with it ("separate").
bool speaks_of_rate(std::string_view said) {
    const std::string lower = ascii_lowercase(said);
    for (size_t at = lower.find("rate"); at != std::string::npos; at = lower.find("rate", at + 1)) {
        const bool starts_word = at == 0 || !ascii_letter(said[at - 1]) ||
                                 (said[at] == 'R' && said[at - 1] >= 'a' && said[at - 1] <= 'z');
        if (starts_word) return true;
    }
    return false;
}

}  // namespace

std::expected<Events, model::ExchangeError> coinbase_decode_message(std::string_view text) {
    std::optional<uint64_t> sequence;
    return coinbase_decode_message(text, sequence);
}

std::expected<Events, model::ExchangeError> coinbase_decode_message(std::string_view text, std::optional<uint64_t>& sequence) {
    sequence.reset();
    // Only these members of a message are read; the rest is checked and let go.
    static constexpr model::KeptMember message_members[] = {
        {"sequence_num"}, {"type"}, {"channel"}, {"timestamp"}, {"events"}};
    static constexpr model::KeptValue message_keep{message_members};
    auto message = parse_stream_message(text, message_keep);
    if (!message) return std::unexpected(std::move(message.error()));
    if (message->kind() != Kind::Object)
        return std::unexpected(model::ExchangeError::deserialization("stream message not an object"));
    // Read before anything can fail: a message lost to a fault still took its place in the count.
    if (const BufferedValue* number = find_member(*message, "sequence_num");
        number != nullptr && number->kind() == Kind::Unsigned)
        sequence = number->as_unsigned();
    // The one message of the venue without a channel is its answer to a request it refused.
    const std::string* type = optional_stream_text(*message, "type");
    if (find_member(*message, "channel") == nullptr && type != nullptr && *type == "error") return Events{};
    auto read_channel = stream_text(*message, "channel");
    if (!read_channel) return std::unexpected(std::move(read_channel.error()));
    const std::string* channel = *read_channel;
    std::expected<void, model::ExchangeError> (*decode_entry)(const BufferedValue&, int64_t, Events&) = nullptr;
    if (*channel == "market_trades") decode_entry = decoding_trades;
    else if (*channel == "l2_data") decode_entry = decoding_book;
    else if (*channel == "ticker") decode_entry = decoding_tickers;
    else return Events{};
    // The time the venue sent the message at, which its books and tickers take; trades do not read it.
    int64_t time = 0;
    if (*channel != "market_trades") {
        auto stamped = decoding_time(*message, "timestamp");
        if (!stamped) return std::unexpected(std::move(stamped.error()));
        time = *stamped;
    }

    Events events;
    const BufferedValue* entries = decoding_list(*message, "events");
    if (entries == nullptr) {
        // A book message without its entries has lost them; other channels' lose nothing held.
        if (decode_entry == decoding_book) return std::unexpected(model::ExchangeError::deserialization("missing events"));
        return events;
    }
    for (const BufferedValue& entry : entries->as_list()) {
        if (auto decoded = decode_entry(entry, time, events); !decoded) return std::unexpected(std::move(decoded.error()));
    }
    return events;
}

std::vector<RefusedBook> coinbase_refused_book(std::string_view text) {
    auto message = parse_stream_message(text);
    if (!message || message->kind() != Kind::Object) return {RefusedBook::every()};
    if (find_member(*message, "channel") == nullptr) {
        const std::string* type = optional_stream_text(*message, "type");
        return {type != nullptr && *type == "error" ? RefusedBook::none() : RefusedBook::every()};
    }
    const std::string* channel = optional_stream_text(*message, "channel");
    if (channel == nullptr) return {RefusedBook::every()};
    if (*channel != "l2_data") return {RefusedBook::none()};
    // The events of one message may be of several products: each of them missed its change.
    const BufferedValue* entries = decoding_list(*message, "events");
    if (entries == nullptr || entries->as_list().empty()) return {RefusedBook::every()};
    std::vector<RefusedBook> books;
    for (const BufferedValue& entry : entries->as_list()) {
        const std::string* product = optional_stream_text(entry, "product_id");
        if (product == nullptr) return {RefusedBook::every()};
        RefusedBook book = RefusedBook::of(coinbase_symbol_from_product(*product));
        if (std::ranges::find(books, book) == books.end()) books.push_back(std::move(book));
    }
    return books;
}

bool coinbase_refuses_books(std::string_view text) {
    if (text.find(R"("error")") == std::string_view::npos) return false;
    static constexpr model::KeptMember answer_members[] = {{"type"}, {"channel"}, {"message"}};
    static constexpr model::KeptValue answer_keep{answer_members};
    auto message = parse_stream_message(text, answer_keep);
    if (!message || message->kind() != Kind::Object || find_member(*message, "channel") != nullptr) return false;
    const std::string* type = optional_stream_text(*message, "type");
    const std::string* said = optional_stream_text(*message, "message");
    return type != nullptr && *type == "error" && said != nullptr &&
           ascii_lowercase(*said).find("too many l2 streams") != std::string::npos;
}

StreamAnswer coinbase_stream_answer(std::string_view text) {
    // Only the answers name the "subscriptions" channel or the "error" type: every other text is
    // passed by unread.
    if (text.find(R"("subscriptions")") == std::string_view::npos && text.find(R"("error")") == std::string_view::npos)
        return StreamAnswer::None;
    static constexpr model::KeptMember answer_members[] = {{"type"}, {"channel"}, {"message"}};
    static constexpr model::KeptValue answer_keep{answer_members};
    auto message = parse_stream_message(text, answer_keep);
    if (!message || message->kind() != Kind::Object) return StreamAnswer::None;
    // Every request is answered once, with what the connection holds after it.
    if (find_member(*message, "channel") != nullptr) {
        const std::string* channel = optional_stream_text(*message, "channel");
        return channel != nullptr && *channel == "subscriptions" ? StreamAnswer::Request : StreamAnswer::None;
    }
    const std::string* type = optional_stream_text(*message, "type");
    if (type == nullptr || *type != "error") return StreamAnswer::None;
    // A refusal of any other kind answers its request too: it is not sent again.
    const std::string* said = optional_stream_text(*message, "message");
    return said != nullptr && speaks_of_rate(*said) ? StreamAnswer::RateRefused : StreamAnswer::Request;
}

}  // namespace tarvex::exchanges::coinbase
