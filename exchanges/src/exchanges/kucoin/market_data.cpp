// REST market data: candles (the venue's candle types, rows newest first, starts in seconds), the
// 20-level book and the 24-hour statistics, with the readers of their replies' "data". The
// futures host serves its own paths, named by the contract (XBTUSDTM), with numbers where spot
// has texts.
#include <algorithm>

#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/member_numbers.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::BufferedValue;
using model::JsonResult;
using model::Presence;
namespace fields = model::fields;

using LevelPair = std::pair<std::string, std::string>;

struct RawDepth {
    int64_t time = 0;
    std::string sequence;
    std::vector<LevelPair> bids;
    std::vector<LevelPair> asks;
};

struct RawStats {
    int64_t time = 0;
    std::string last;
    std::string buy;
    std::string sell;
    std::string vol;
};

template <auto M>
JsonResult<void> text_levels(model::TextReader& in, fields::record_of<M>& r) {
    return model::assign(
        r.*M, model::read_list<LevelPair>(in, [](model::TextReader& level) { return read_text_pair(level); }));
}

template <auto M>
JsonResult<void> buffered_levels(BufferedValue&& value, fields::record_of<M>& r) {
    return model::assign(r.*M, model::read_list<LevelPair>(std::move(value), [](BufferedValue&& level) {
                             return read_text_pair(std::move(level));
                         }));
}

constexpr model::FieldSpec<RawDepth> depth_fields[] = {
    {"time", Presence::Defaulted, fields::text_i64<&RawDepth::time>, fields::i64<&RawDepth::time>},
    {"sequence", Presence::Defaulted, fields::text_text<&RawDepth::sequence>, fields::text<&RawDepth::sequence>},
    {"bids", Presence::Required, text_levels<&RawDepth::bids>, buffered_levels<&RawDepth::bids>},
    {"asks", Presence::Required, text_levels<&RawDepth::asks>, buffered_levels<&RawDepth::asks>},
};
constexpr model::RecordSpec<RawDepth> raw_depth{"struct RawDepth", "struct RawDepth with 4 elements", depth_fields};

constexpr model::FieldSpec<RawStats> stats_fields[] = {
    {"time", Presence::Defaulted, fields::text_i64<&RawStats::time>, fields::i64<&RawStats::time>},
    {"last", Presence::Required, fields::text_text<&RawStats::last>, fields::text<&RawStats::last>},
    {"buy", Presence::Required, fields::text_text<&RawStats::buy>, fields::text<&RawStats::buy>},
    {"sell", Presence::Required, fields::text_text<&RawStats::sell>, fields::text<&RawStats::sell>},
    {"vol", Presence::Required, fields::text_text<&RawStats::vol>, fields::text<&RawStats::vol>},
};
constexpr model::RecordSpec<RawStats> raw_stats{"struct RawStats", "struct RawStats with 5 elements", stats_fields};

// The venue's name of a candle interval; any other text goes out as it came.
std::string_view candle_type(std::string_view interval) {
    constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"1m", "1min"},  {"3m", "3min"},  {"5m", "5min"},  {"15m", "15min"},  {"30m", "30min"}, {"1h", "1hour"},
        {"2h", "2hour"}, {"4h", "4hour"}, {"6h", "6hour"}, {"12h", "12hour"}, {"1d", "1day"},   {"1w", "1week"},
    };
    for (const auto& [text, type] : types)
        if (text == interval) return type;
    return interval;
}

// The futures granularities, in minutes; any other interval goes out as it came.
std::optional<uint32_t> futures_granularity(std::string_view interval) {
    constexpr std::pair<std::string_view, uint32_t> minutes[] = {
        {"1m", 1},    {"5m", 5},    {"15m", 15},  {"30m", 30},   {"1h", 60},    {"2h", 120},
        {"4h", 240},  {"8h", 480},  {"12h", 720}, {"1d", 1440},  {"1w", 10080},
    };
    for (const auto& [text, count] : minutes)
        if (text == interval) return count;
    return std::nullopt;
}

std::string symbol_query(const model::Symbol& symbol) { return "symbol=" + percent_encode(kucoin_spot_market(symbol)); }
std::string contract_query(const model::Symbol& symbol) {
    return "symbol=" + percent_encode(kucoin_futures_market(symbol));
}

constexpr std::string_view start_failure = "kline time not an integer: {}";

// The venue's columns are start (whole seconds), open, close, high, low and volume; the shared
// row reader takes the start in milliseconds, then open, high, low, close and volume, and reads
// the numbers in that order, as the venue's rows are to be read.
std::expected<model::Candle, model::ExchangeError> kline_candle(TextRow& row) {
    if (row.size() < 6) return std::unexpected(model::ExchangeError::deserialization("kline row too short"));
    auto seconds = parse_i64_text(row[0]);
    if (!seconds) return parse_kline_row(row, start_failure);  // the row reader words the failure
    auto start = candle_start_from_seconds(*seconds);
    if (!start) return std::unexpected(model::ExchangeError::deserialization("kline time not an integer: " + std::string(start.error())));
    row[0] = std::to_string(*start);
    std::swap(row[2], row[3]);  // time, open, high, close, low
    std::swap(row[3], row[4]);  // time, open, high, low, close
    return parse_kline_row(row, start_failure);
}

// A futures row: start in milliseconds, open, high, low, close and volume, as JSON numbers (or
// texts), which is the shared row reader's order.
model::JsonResult<std::vector<TextRow>> read_futures_rows(BufferedValue&& data) {
    return model::read_list<TextRow>(std::move(data), [](BufferedValue&& row) {
        return model::read_list<std::string>(std::move(row), kucoin_number_text);
    });
}

// The futures replies time their books and tickers in nanoseconds.
int64_t futures_time_ms(const BufferedValue& data) { return kucoin_nanos_to_ms(stream_time(data, "ts")); }

std::expected<std::vector<model::Candle>, model::ExchangeError> futures_candles(const KucoinAdapter& adapter,
                                                                         const model::Symbol& symbol,
                                                                         std::string_view interval, uint32_t limit,
                                                                         uint64_t now_ms) {
    std::string query = contract_query(symbol) + "&granularity=";
    // The window of `limit` candles up to now; an interval the venue has no granularity for goes
    // out as it came, for the venue to judge.
    if (const std::optional<uint32_t> minutes = futures_granularity(interval)) {
        const int64_t to = static_cast<int64_t>(now_ms);
        const int64_t from = to - static_cast<int64_t>(*minutes) * 60'000 * static_cast<int64_t>(limit);
        query.append(std::to_string(*minutes)).append("&from=").append(std::to_string(from)).append("&to=").append(
            std::to_string(to));
    } else {
        query.append(percent_encode(interval));
    }
    auto data = kucoin_public_request(adapter, "/api/v1/kline/query", query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = data_as(read_futures_rows(std::move(*data)));
    if (!rows) return std::unexpected(std::move(rows.error()));
    // The venue sends the oldest first.
    return parse_kline_rows(*rows, start_failure);
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> futures_book(const KucoinAdapter& adapter,
                                                                    const model::Symbol& symbol, bool in_poll) {
    const std::string_view path = in_poll ? "/api/v1/level2/depth100" : "/api/v1/level2/depth20";
    auto data = kucoin_public_request(adapter, path, contract_query(symbol), in_poll);
    if (!data) return std::unexpected(std::move(data.error()));
    auto bids = parse_depth_levels(find_member(*data, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_depth_levels(find_member(*data, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot snapshot{symbol, stream_update_id(*data, "sequence"), std::move(*bids), std::move(*asks),
                                      futures_time_ms(*data)};
    drop_empty_levels(snapshot);
    return snapshot;
}

// The last trade and the best bid and ask; the reply holds no 24-hour volume, so it is zero.
std::expected<model::Ticker, model::ExchangeError> futures_ticker(const KucoinAdapter& adapter, const model::Symbol& symbol) {
    auto data = kucoin_public_request(adapter, "/api/v1/ticker", contract_query(symbol));
    if (!data) return std::unexpected(std::move(data.error()));
    model::Ticker ticker{symbol, {}, {}, {}, {}, futures_time_ms(*data)};
    for (auto [key, field] : {std::pair{"price", &ticker.last}, std::pair{"bestBidPrice", &ticker.bid},
                              std::pair{"bestAskPrice", &ticker.ask}}) {
        auto value = json_decimal_field(*data, key);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

}  // namespace

model::JsonResult<std::string> kucoin_number_text(BufferedValue&& value) {
    switch (value.kind()) {
        case BufferedValue::Kind::Unsigned:
        case BufferedValue::Kind::Negative:
        case BufferedValue::Kind::Float: return compact_json(value);
        default: return model::buffered::read_string(std::move(value));
    }
}

std::expected<std::vector<model::Candle>, model::ExchangeError> KucoinAdapter::candles(const model::Symbol& symbol,
                                                                                std::string_view interval,
                                                                                uint32_t limit) {
    if (futures()) return futures_candles(*this, symbol, interval, limit, setup_.clock());
    // No count or window is sent: the venue's default window, every row of it.
    const std::string query = symbol_query(symbol) + "&type=" + percent_encode(candle_type(interval));
    auto data = kucoin_public_request(*this, "/api/v1/market/candles", query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = data_as(read_text_rows(std::move(*data)));
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<model::Candle> candles;
    candles.reserve(rows->size());
    for (TextRow& row : *rows) {
        auto candle = kline_candle(row);
        if (!candle) return std::unexpected(std::move(candle.error()));
        candles.push_back(*candle);
    }
    // The venue sends the newest first.
    std::ranges::reverse(candles);
    return candles;
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> KucoinAdapter::order_book(const model::Symbol& symbol,
                                                                                 uint32_t) {
    return book_snapshot(symbol, false);
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> KucoinAdapter::book_snapshot(const model::Symbol& symbol,
                                                                                    bool in_poll) {
    // The venue's 20-level book, whole; the one that restores a streamed book is its deepest
    // without a key, which lasts longest before removals thin it out.
    if (futures()) return futures_book(*this, symbol, in_poll);
    const std::string_view path = in_poll ? "/api/v1/market/orderbook/level2_100" : "/api/v1/market/orderbook/level2_20";
    auto data = kucoin_public_request(*this, path, symbol_query(symbol), in_poll);
    if (!data) return std::unexpected(std::move(data.error()));
    auto raw = data_as(read_value_record(std::move(*data), raw_depth));
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto bids = parse_level_pairs(raw->bids);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_level_pairs(raw->asks);
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot snapshot{symbol, u64_text_or_zero(raw->sequence), std::move(*bids), std::move(*asks),
                                      raw->time};
    // A level of no quantity is no level of a whole book.
    drop_empty_levels(snapshot);
    return snapshot;
}

std::expected<model::Ticker, model::ExchangeError> KucoinAdapter::ticker(const model::Symbol& symbol) {
    if (futures()) return futures_ticker(*this, symbol);
    auto data = kucoin_public_request(*this, "/api/v1/market/stats", symbol_query(symbol));
    if (!data) return std::unexpected(std::move(data.error()));
    auto raw = data_as(read_value_record(std::move(*data), raw_stats));
    if (!raw) return std::unexpected(std::move(raw.error()));
    model::Ticker ticker{symbol, {}, {}, {}, {}, raw->time};
    for (auto [text, field] : {std::pair{&raw->last, &ticker.last}, std::pair{&raw->buy, &ticker.bid},
                               std::pair{&raw->sell, &ticker.ask}, std::pair{&raw->vol, &ticker.volume}}) {
        auto value = parse_decimal(*text);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

}  // namespace tarvex::exchanges::kucoin
