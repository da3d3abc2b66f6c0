// REST market data: the 24-hour ticker (futures adds the book ticker), klines and the depth
// snapshot, with the readers of their replies.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::FieldSpec;
using model::JsonResult;
using model::Presence;
using model::RecordSpec;
using model::TextReader;
namespace fields = model::fields;

using LevelPair = std::pair<std::string, std::string>;

// Requests depth, klines and 24-hour tickers over public REST and converts the replies to model
// types. Each adapter method builds a query, picks the path by market, sends it, reads the body
// into raw records and parses their texts, returning the first error met. Depth and tickers are
// read through field tables, while kline rows are arrays and have a reader of their own that works
// by column position. No state is kept here between calls.
struct RawDepth {
    uint64_t lastUpdateId = 0;
    std::vector<LevelPair> bids;
    std::vector<LevelPair> asks;
    int64_t T = 0;
};

struct RawTicker {
    std::string lastPrice;
    std::string bidPrice;
    std::string askPrice;
    std::string volume;
    int64_t closeTime = 0;
};

struct RawFuturesTicker {
    std::string lastPrice;
    std::string volume;
    int64_t closeTime = 0;
};

struct RawBookTicker {
    std::string bidPrice;
    std::string askPrice;
};

// One reader serves both sides of the book: the member pointer M selects bids or asks, and the
// record type is derived from it.
template <auto M>
JsonResult<void> text_levels(TextReader& in, fields::record_of<M>& r) {
    return model::assign(r.*M, model::read_list<LevelPair>(in, read_text_pair));
}

// A reply without "T" is accepted and leaves 0, which depth_snapshot passes on unchanged.
constexpr FieldSpec<RawDepth> depth_fields[] = {
    {"lastUpdateId", Presence::Required, fields::text_u64<&RawDepth::lastUpdateId>, text_path_only<RawDepth>},
    {"bids", Presence::Required, text_levels<&RawDepth::bids>, text_path_only<RawDepth>},
    {"asks", Presence::Required, text_levels<&RawDepth::asks>, text_path_only<RawDepth>},
    {"T", Presence::Defaulted, fields::text_i64<&RawDepth::T>, text_path_only<RawDepth>},
};
constexpr RecordSpec<RawDepth> raw_depth{"struct RawDepth", "struct RawDepth with 4 elements", depth_fields};

// The four price and volume texts must be present; a missing closeTime leaves the ticker's
// timestamp at 0.
constexpr FieldSpec<RawTicker> ticker_fields[] = {
    {"lastPrice", Presence::Required, fields::text_text<&RawTicker::lastPrice>, text_path_only<RawTicker>},
    {"bidPrice", Presence::Required, fields::text_text<&RawTicker::bidPrice>, text_path_only<RawTicker>},
    {"askPrice", Presence::Required, fields::text_text<&RawTicker::askPrice>, text_path_only<RawTicker>},
    {"volume", Presence::Required, fields::text_text<&RawTicker::volume>, text_path_only<RawTicker>},
    {"closeTime", Presence::Defaulted, fields::text_i64<&RawTicker::closeTime>, text_path_only<RawTicker>},
};
constexpr RecordSpec<RawTicker> raw_ticker{"struct RawTicker", "struct RawTicker with 5 elements", ticker_fields};

constexpr FieldSpec<RawFuturesTicker> futures_ticker_fields[] = {
    {"lastPrice", Presence::Required, fields::text_text<&RawFuturesTicker::lastPrice>, text_path_only<RawFuturesTicker>},
    {"volume", Presence::Required, fields::text_text<&RawFuturesTicker::volume>, text_path_only<RawFuturesTicker>},
    {"closeTime", Presence::Defaulted, fields::text_i64<&RawFuturesTicker::closeTime>, text_path_only<RawFuturesTicker>},
};
constexpr RecordSpec<RawFuturesTicker> raw_futures_ticker{"struct RawFuturesTicker",
                                                          "struct RawFuturesTicker with 3 elements",
                                                          futures_ticker_fields};

constexpr FieldSpec<RawBookTicker> book_ticker_fields[] = {
    {"bidPrice", Presence::Required, fields::text_text<&RawBookTicker::bidPrice>, text_path_only<RawBookTicker>},
    {"askPrice", Presence::Required, fields::text_text<&RawBookTicker::askPrice>, text_path_only<RawBookTicker>},
};
constexpr RecordSpec<RawBookTicker> raw_book_ticker{"struct RawBookTicker", "struct RawBookTicker with 2 elements",
                                                    book_ticker_fields};

// Base and quote are joined with no separator before the encoding: BTC and USDT give
// "symbol=BTCUSDT".
std::string symbol_query(const model::Symbol& symbol) {
    return "symbol=" + percent_encode(symbol.base + symbol.quote);
}

// The columns of a kline row that are read; later ones are only checked to be JSON.
constexpr size_t kline_columns = 6;

// The number of stored columns is the smaller of width and six: a row of 12 keeps 6 with width 12,
// a row of 4 keeps 4 with width 4.
struct KlineRow {
    std::vector<model::BufferedValue> columns;  // the first six at most
    size_t width = 0;                           // every column of the row
};

// Reads one array of mixed JSON values, leaving their types to kline_candle. It does not refuse a
// short row either; the width it records lets the conversion do that.
JsonResult<KlineRow> read_kline_row(TextReader& in) {
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek != '[') return std::unexpected(in.peek_invalid_type("a sequence"));
    // Entering comes before the bracket is consumed, and an error here returns without close_list,
    // as no list has been opened yet.
    if (auto entered = in.enter(); !entered) return std::unexpected(std::move(entered.error()));
    in.eat();
    // The loop runs in a lambda so that its end and its errors leave by one way, through
    // close_list. A plain return from inside the loop would skip that call.
    auto body = [&]() -> JsonResult<KlineRow> {
        KlineRow row;
        row.columns.reserve(kline_columns);
        bool first = true;
        for (;;) {
            auto more = in.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return row;
            // The value is read even when it will not be kept, because the reader has to get past
            // it to reach the next column.
            auto value = in.read_buffered();
            if (!value) return std::unexpected(std::move(value.error()));
            // The comparison uses the width before the increment: the sixth column sees 5 and is
            // stored, the seventh sees 6 and is only counted.
            if (row.width++ < kline_columns) row.columns.push_back(std::move(*value));
        }
    }();
    return in.close_list(std::move(body));
}

// Prices and volumes have to be JSON strings: "0.5" in quotes is parsed, a bare 0.5 is refused.
// The result is a double, unlike the decimals used for the ticker.
std::expected<double, model::ExchangeError> kline_number(const model::BufferedValue& column) {
    if (column.kind() != model::BufferedValue::Kind::Text)
        return std::unexpected(model::ExchangeError::deserialization("kline field not a string"));
    auto number = parse_f64_text(column.as_text());
    if (!number) return std::unexpected(model::ExchangeError::deserialization("kline field not a number: " + std::string(number.error())));
    return *number;
}

// Column 0 is the open time and columns 1 to 5 are the candle's numbers. The width test comes
// first, since it is what makes the fixed indexes below valid.
std::expected<model::Candle, model::ExchangeError> kline_candle(const KlineRow& row) {
    if (row.width < kline_columns) return std::unexpected(model::ExchangeError::deserialization("kline row too short"));
    const model::BufferedValue& start = row.columns[0];
    int64_t timestamp = 0;
    // An unsigned value is cast only when it fits int64_t; a larger one falls through to the error
    // branch instead of wrapping to a negative time. Fractions and strings end there too.
    if (start.kind() == model::BufferedValue::Kind::Unsigned && start.as_unsigned() <= uint64_t{INT64_MAX}) {
        timestamp = static_cast<int64_t>(start.as_unsigned());
    } else if (start.kind() == model::BufferedValue::Kind::Negative) {
        timestamp = start.as_negative();
    } else {
        return std::unexpected(model::ExchangeError::deserialization("kline open time not an integer"));
    }
    double values[5];
    for (size_t i = 0; i < 5; ++i) {
        // The shift by one skips the open time: i = 0 reads column 1 and i = 4 reads column 5, the
        // last one stored.
        auto number = kline_number(row.columns[i + 1]);
        if (!number) return std::unexpected(std::move(number.error()));
        values[i] = *number;
    }
    // The values go in by position, so the argument order of create has to match the column order.
    // create can refuse numbers that parsed well, and its refusal becomes a deserialization error.
    auto candle = model::Candle::create(values[0], values[1], values[2], values[3], values[4], timestamp);
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

}  // namespace

std::expected<model::OrderBookSnapshot, model::ExchangeError> BinanceAdapter::order_book(const model::Symbol& symbol,
                                                                                 uint32_t depth) {
    // A direct call is not part of a poll, so it does not take the short deadline.
    return depth_snapshot(symbol, depth, false);
}

// Shared by order_book and callers inside a poll; in_poll changes how the request is sent, not how
// the reply is read.
std::expected<model::OrderBookSnapshot, model::ExchangeError> BinanceAdapter::depth_snapshot(const model::Symbol& symbol,
                                                                                     uint32_t depth, bool in_poll) {
    // The depth goes out as given, with no rounding or limit applied here.
    const std::string query = symbol_query(symbol) + "&limit=" + std::to_string(depth);
    const std::string_view path = futures() ? "/fapi/v1/depth" : "/api/v3/depth";
    // Inside a poll the snapshot is sent once, within the short deadline a poll can wait for.
    auto body = binance_public_request(*this, path, query, in_poll);
    if (!body) return std::unexpected(std::move(body.error()));
    auto raw = read_reply_record(*body, raw_depth);
    if (!raw) return std::unexpected(std::move(raw.error()));
    // Both sides are parsed in full before the book is built, so one bad level on either side
    // fails the snapshot.
    auto bids = parse_level_pairs(raw->bids);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_level_pairs(raw->asks);
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot book{symbol, raw->lastUpdateId, std::move(*bids), std::move(*asks), raw->T};
    // In a whole book a level of zero quantity is no level.
    drop_empty_levels(book);
    return book;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> BinanceAdapter::candles(const model::Symbol& symbol,
                                                                              std::string_view interval,
                                                                              uint32_t limit) {
    // The interval goes out as the caller wrote it: the venue judges it.
    const std::string query = symbol_query(symbol) + "&interval=" + percent_encode(interval) +
                              "&limit=" + std::to_string(limit);
    auto body = binance_public_request(*this, futures() ? "/fapi/v1/klines" : "/api/v3/klines", query);
    if (!body) return std::unexpected(std::move(body.error()));
    // The outer list is read with read_kline_row for its elements, so the whole body is checked as
    // JSON before the first candle is made.
    auto rows = read_reply<std::vector<KlineRow>>(*body, [](TextReader& in) { return model::read_list<KlineRow>(in, read_kline_row); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<model::Candle> candles;
    candles.reserve(rows->size());
    // Candles keep the order of the reply. One refused row discards those already converted, so a
    // caller does not get a series with a gap left by a bad row.
    for (const KlineRow& row : *rows) {
        auto candle = kline_candle(row);
        if (!candle) return std::unexpected(std::move(candle.error()));
        candles.push_back(*candle);
    }
    return candles;
}

// Spot needs one request, futures two in sequence. On futures the bid and ask therefore come from
// a later reply than the last price and volume, and the timestamp belongs to the 24-hour record.
// If either request fails, no ticker is returned.
std::expected<model::Ticker, model::ExchangeError> BinanceAdapter::ticker(const model::Symbol& symbol) {
    const std::string query = symbol_query(symbol);
    std::string last, bid, ask, volume;
    int64_t timestamp = 0;
    if (!futures()) {
        auto body = binance_public_request(*this, "/api/v3/ticker/24hr", query);
        if (!body) return std::unexpected(std::move(body.error()));
        auto raw = read_reply_record(*body, raw_ticker);
        if (!raw) return std::unexpected(std::move(raw.error()));
        // Both branches fill the same four texts and the timestamp, so the parsing below is
        // written once for the two markets.
        last = std::move(raw->lastPrice), bid = std::move(raw->bidPrice), ask = std::move(raw->askPrice);
        volume = std::move(raw->volume), timestamp = raw->closeTime;
    } else {
        // The futures 24-hour record has no best bid or ask; the book ticker has them.
        auto day_body = binance_public_request(*this, "/fapi/v1/ticker/24hr", query);
        if (!day_body) return std::unexpected(std::move(day_body.error()));
        auto day = read_reply_record(*day_body, raw_futures_ticker);
        if (!day) return std::unexpected(std::move(day.error()));
        auto book_body = binance_public_request(*this, "/fapi/v1/ticker/bookTicker", query);
        if (!book_body) return std::unexpected(std::move(book_body.error()));
        auto book = read_reply_record(*book_body, raw_book_ticker);
        if (!book) return std::unexpected(std::move(book.error()));
        last = std::move(day->lastPrice), bid = std::move(book->bidPrice), ask = std::move(book->askPrice);
        volume = std::move(day->volume), timestamp = day->closeTime;
    }
    // The four amounts start empty and are filled by the loop; the ticker is returned only after
    // all of them parsed.
    model::Ticker ticker{symbol, {}, {}, {}, {}, timestamp};
    // Pairs each text with the field it fills. The pointers let the loop write into the ticker
    // itself; pairs of values would change copies.
    for (auto [text, field] : {std::pair{&last, &ticker.last}, std::pair{&bid, &ticker.bid},
                               std::pair{&ask, &ticker.ask}, std::pair{&volume, &ticker.volume}}) {
        auto value = parse_decimal(*text);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

}  // namespace tarvex::exchanges::binance
