// The stream message decoder: the channel named by "arg", then the events of the rows of
// "data". Every text is read whole into a JSON value first, so a failure names exactly what is
// wrong, and the first row that fails loses the whole message.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_answer.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

constexpr KeyForm quoted_key = KeyForm::Quoted;

Read<Event> trade_row(const BufferedValue& row, const model::Symbol& symbol) {
    auto price = stream_decimal(row, "price", quoted_key);
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = stream_decimal(row, "size", quoted_key);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    if (const char* why = trade_fault(*price, *quantity))
        return std::unexpected(model::ExchangeError::deserialization(why));
    auto side = stream_text(row, "side", quoted_key);
    if (!side) return std::unexpected(std::move(side.error()));
    auto aggressor = bitget_side(**side);
    if (!aggressor) return std::unexpected(std::move(aggressor.error()));
    return Event{model::TradePrint{symbol, *price, *quantity, *aggressor, stream_time_text(row, "ts")}};
}

// The row's "ts", its time: 0 without one; a "ts" that is no text of an unsigned integer fails
// the message.
Read<uint64_t> book_time(const BufferedValue& row) {
    const BufferedValue* ts = find_member(row, "ts");
    if (ts == nullptr) return 0;
    if (ts->kind() != Kind::Text) return std::unexpected(model::ExchangeError::deserialization("book ts not a text"));
    auto time = parse_u64_text(ts->as_text());
    if (!time)
        return std::unexpected(model::ExchangeError::deserialization("book ts not a number: " + std::string(time.error())));
    return *time;
}

// The row's "checksum", none without one.
Read<std::optional<int32_t>> book_checksum(const BufferedValue& row) {
    const BufferedValue* member = find_member(row, "checksum");
    if (member == nullptr) return std::nullopt;
    const std::optional<int64_t> value = json_signed_integer(*member);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::unexpected(model::ExchangeError::deserialization("book checksum not a 32-bit integer"));
    return static_cast<int32_t>(*value);
}

// The row's "seq" or "pseq" (`key`), none without one: a JSON integer, or a text of digits, as the
// venue's pages call "pseq" a String.
Read<std::optional<uint64_t>> book_sequence(const BufferedValue& row, std::string_view key) {
    const BufferedValue* member = find_member(row, key);
    if (member == nullptr) return std::nullopt;
    if (member->kind() == Kind::Unsigned) return member->as_unsigned();
    if (member->kind() == Kind::Text) {
        if (auto number = u64_digits_text(member->as_text())) return *number;
    }
    return std::unexpected(
        model::ExchangeError::deserialization("book " + std::string(key) + " not an unsigned 64-bit integer"));
}

// A snapshot when the message's action says so, else a delta, whose id is the row's "seq" (its
// "ts" where it has none) and whose time is its "ts".
Read<Event> book_row(const BufferedValue& row, const model::Symbol& symbol, bool snapshot, BookRowChecks& checks) {
    auto time = book_time(row);
    if (!time) return std::unexpected(std::move(time.error()));
    auto seq = book_sequence(row, "seq");
    if (!seq) return std::unexpected(std::move(seq.error()));
    auto pseq = book_sequence(row, "pseq");
    if (!pseq) return std::unexpected(std::move(pseq.error()));
    auto checksum = book_checksum(row);
    if (!checksum) return std::unexpected(std::move(checksum.error()));
    auto bids = parse_string_depth_levels(find_member(row, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(row, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    checks.push_back(BookRowCheck{*seq, *pseq, *checksum});
    return bitget_book_event(symbol, snapshot, BitgetBookRow{std::move(*bids), std::move(*asks), *time, checks.back()});
}

// A readable decimal text under `key`, or none: derivatives values never fail a message.
std::optional<model::Decimal> derivative_value(const BufferedValue& row, std::string_view key) {
    const std::string* text = optional_stream_text(row, key);
    if (text == nullptr) return std::nullopt;
    auto value = parse_decimal(*text);
    return value ? std::optional(*value) : std::nullopt;
}

// The ticker of a row, then the funding and the mark and index events its instrument id is
// watched for.
Read<void> ticker_row(const BufferedValue& row, const model::Symbol& symbol, const DerivativesWatch& watch,
                      std::vector<Event>& events) {
    const std::string* id = optional_stream_text(row, "instId");
    const std::string_view inst_id = id != nullptr ? std::string_view(*id) : std::string_view();
    const int64_t ts = stream_time_text(row, "ts");
    auto last = stream_decimal(row, "lastPr", quoted_key);
    if (!last) return std::unexpected(std::move(last.error()));
    events.push_back(Event{model::Ticker{symbol, *last, stream_decimal_or_zero(row, "bidPr"),
                                         stream_decimal_or_zero(row, "askPr"), stream_decimal_or_zero(row, "baseVolume"),
                                         ts}});
    const bool funding = is_subscribed(watch, inst_id, DerivativeStream::Funding);
    const bool mark_index = is_subscribed(watch, inst_id, DerivativeStream::MarkIndex);
    if (!funding && !mark_index) return {};
    const std::optional<model::Decimal> mark = derivative_value(row, "markPrice");
    if (!mark) return {};
    if (funding) {
        if (auto rate = derivative_value(row, "fundingRate"))
            events.push_back(Event{model::DerivativesEvent{model::FundingRate{symbol, *rate, *mark, ts}}});
    }
    if (mark_index) {
        if (auto index = derivative_value(row, "indexPrice"))
            events.push_back(Event{model::DerivativesEvent{model::MarkIndex{symbol, *mark, *index, ts}}});
    }
    return {};
}

Read<std::vector<Event>> order_rows(model::BufferedList& rows, BitgetLine line) {
    std::vector<Event> events;
    events.reserve(rows.size());
    std::optional<model::ExchangeError> error;
    auto next = rows.begin();
    while (auto order = bitget_next_stream_order(next, rows.end(), line, error))
        events.push_back(Event{std::move(*order)});
    if (error) return std::unexpected(std::move(*error));
    return events;
}

Read<model::Balance> asset_row(BufferedValue& row) {
    auto asset = read_raw_asset(std::move(row));
    if (!asset) return std::unexpected(model::ExchangeError::deserialization(asset.error().display()));
    return bitget_asset_balance(*asset);
}

// The whole account message is one balance update, empty when it has no rows.
Read<std::vector<Event>> account_rows(model::BufferedList* rows) {
    model::BufferedList none;
    auto balances = convert_rows<model::Balance>(rows != nullptr ? *rows : none, asset_row);
    if (!balances) return std::unexpected(std::move(balances.error()));
    std::vector<Event> events;
    events.push_back(Event{std::move(*balances)});
    return events;
}

}  // namespace

std::expected<std::vector<model::Event>, model::ExchangeError> bitget_decode_message(std::string_view text,
                                                                              const SymbolMap& instruments,
                                                                              const DerivativesWatch& watch) {
    BookRowChecks checks;
    return bitget_decode_message(text, instruments, watch, checks);
}

std::expected<std::vector<model::Event>, model::ExchangeError> bitget_decode_message(std::string_view text,
                                                                              const SymbolMap& instruments,
                                                                              const DerivativesWatch& watch,
                                                                              BookRowChecks& checks) {
    checks.clear();
    auto message = parse_stream_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    const BufferedValue* arg = find_member(*message, "arg");
    const std::string* channel =
        arg != nullptr && arg->kind() == Kind::Object ? optional_stream_text(*arg, "channel") : nullptr;
    if (channel == nullptr) return std::vector<Event>{};
    BufferedValue* data = find_member(*message, "data");
    model::BufferedList* rows = data != nullptr && data->kind() == Kind::List ? &data->as_list() : nullptr;

    // Compared as views, which the compiler keeps inline, rather than through the string's compare.
    const std::string_view name = *channel;
    if (name == "account") return account_rows(rows);
    if (rows == nullptr) return std::vector<Event>{};
    const std::string* id = optional_stream_text(*arg, "instId");
    const auto symbol = [&] { return resolve_symbol(instruments, id != nullptr ? std::string_view(*id) : ""); };

    if (name == "trade") {
        const model::Symbol market = symbol();
        return convert_rows<Event>(*rows, [&](const BufferedValue& row) { return trade_row(row, market); });
    }
    if (name == "books") {
        const model::Symbol market = symbol();
        const std::string* action = optional_stream_text(*message, "action");
        const bool snapshot = action != nullptr && std::string_view(*action) == "snapshot";
        return convert_rows<Event>(*rows,
                                   [&](const BufferedValue& row) { return book_row(row, market, snapshot, checks); });
    }
    if (name == "ticker") {
        const model::Symbol market = symbol();
        std::vector<Event> events;
        events.reserve(rows->size());
        for (const BufferedValue& row : *rows)
            if (auto read = ticker_row(row, market, watch, events); !read) return std::unexpected(std::move(read.error()));
        return events;
    }
    if (name == "orders") {
        // The subscription's instType says which line the rows come from.
        const std::string* inst_type = optional_stream_text(*arg, "instType");
        return order_rows(*rows, inst_type != nullptr && std::string_view(*inst_type) == "SPOT" ? BitgetLine::Spot : BitgetLine::Futures);
    }
    return std::vector<Event>{};
}

StreamAnswer bitget_stream_answer(std::string_view text) {
    // A refusal of one channel names it; one without is of the whole request.
    return event_answer(text, [](const BufferedValue& message) {
        const BufferedValue* arg = find_member(message, "arg");
        return arg != nullptr && arg->kind() == Kind::Object ? StreamAnswer::Channel : StreamAnswer::Request;
    });
}

RefusedBook bitget_refused_book(std::string_view text, const SymbolMap& instruments) {
    if (text == "pong") return RefusedBook::none();  // the answer to the stream's "ping"
    auto message = parse_stream_message(text);
    if (!message) return RefusedBook::every();
    // The channel decides, as it does for the reader.
    const BufferedValue* arg = find_member(*message, "arg");
    const std::string* channel =
        arg != nullptr && arg->kind() == Kind::Object ? optional_stream_text(*arg, "channel") : nullptr;
    if (channel == nullptr) return find_member(*message, "event") != nullptr ? RefusedBook::none() : RefusedBook::every();
    if (*channel != "books") return RefusedBook::none();
    const std::string* id = optional_stream_text(*arg, "instId");
    return id != nullptr ? RefusedBook::of(resolve_symbol(instruments, *id)) : RefusedBook::every();
}

}  // namespace tarvex::exchanges::bitget
