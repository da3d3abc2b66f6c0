// REST market data on both interfaces: the book, the candles (the interval tables, spot OHLC
// starts scaled from seconds to milliseconds, Futures chart candles as sent) and the ticker,
// with the readers of their replies.
#include <algorithm>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/text_case.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

struct CandleWidth {
    std::string_view interval;  // as the live source writes it
    std::string_view spot;      // minutes, or empty where spot has no such candle
    std::string_view futures;   // the chart resolution
};

// Only these widths are asked for: a text outside the table, and 12 hours on spot (whose OHLC
// widths stop at 4 hours below a day), are refused rather than answered with hourly candles a
// backfill would take for candles of the width asked.
constexpr CandleWidth candle_widths[] = {
    {"1m", "1", "1m"},      {"5m", "5", "5m"},     {"15m", "15", "15m"},   {"30m", "30", "30m"}, {"1h", "60", "1h"},
    {"4h", "240", "4h"},    {"12h", "", "12h"},    {"1d", "1440", "1d"},   {"1w", "10080", "1w"},
};

// What each reader reads of its reply; nothing else of it is built.
constexpr model::KeptMember futures_candle_members[] = {{"time"}, {"open"}, {"high"}, {"low"}, {"close"}, {"volume"}};
constexpr model::KeptValue futures_candle{futures_candle_members};
constexpr model::KeptMember futures_candles_members[] = {{"candles", &futures_candle}};
constexpr model::KeptValue futures_candles{futures_candles_members};

constexpr model::KeptMember book_sides_members[] = {{"bids"}, {"asks"}};
constexpr model::KeptValue book_sides{book_sides_members};
constexpr model::KeptMember futures_book_members[] = {{"orderBook", &book_sides}};
constexpr model::KeptValue futures_book{futures_book_members};
// The spot result holds its one entry under the pair's key, whatever the venue names it: every
// member is kept, and only the kind of one that is no object is read.
constexpr model::KeptValue spot_book_entry{book_sides_members, nullptr, true, false};
constexpr model::KeptValue spot_book_keep{{}, &spot_book_entry, false};

constexpr model::KeptMember futures_ticker_members[] = {{"symbol"}, {"last"}, {"markPrice"}, {"bid"}, {"ask"}, {"vol24h"}};
constexpr model::KeptValue futures_ticker{futures_ticker_members};
constexpr model::KeptMember futures_tickers_members[] = {{"tickers", &futures_ticker}};
constexpr model::KeptValue futures_tickers{futures_tickers_members};
constexpr model::KeptMember spot_ticker_members[] = {{"a"}, {"b"}, {"c"}, {"v"}};
constexpr model::KeptValue spot_ticker_entry{spot_ticker_members, nullptr, true, false};
constexpr model::KeptValue spot_ticker_keep{{}, &spot_ticker_entry, false};

model::ExchangeError market_error(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// The value of the first entry of a "result" object, or "empty result".
std::expected<const BufferedValue*, model::ExchangeError> first_entry(const BufferedValue& result) {
    if (result.kind() != Kind::Object || result.as_object().empty())
        return std::unexpected(market_error("empty result"));
    return &result.as_object().front().second;
}

std::expected<model::Candle, model::ExchangeError> checked_candle(const double (&v)[5], int64_t start) {
    auto candle = model::Candle::create(v[0], v[1], v[2], v[3], v[4], start);
    if (!candle) return std::unexpected(market_error(candle.error().display()));
    return *candle;
}

// Element `index` of the list under `key`, as a decimal; "missing {}[{}]" without one.
std::expected<model::Decimal, model::ExchangeError> ticker_element(const BufferedValue& entry, std::string_view key, size_t index) {
    const BufferedValue* list = document_member(entry, key);
    if (list == nullptr || list->kind() != Kind::List || list->as_list().size() <= index)
        return std::unexpected(market_error("missing " + std::string(key) + "[" + std::to_string(index) + "]"));
    return json_decimal(list->as_list()[index]);
}

std::optional<model::Decimal> readable_decimal(const BufferedValue& object, std::string_view key) {
    auto value = kraken_decimal_field(object, key);
    return value ? std::optional<model::Decimal>(*value) : std::nullopt;
}

}  // namespace

std::expected<model::Candle, model::ExchangeError> kraken_ohlc_row(const BufferedValue& row) {
    if (row.kind() != Kind::List) return std::unexpected(market_error("kline row not an array"));
    const model::BufferedList& fields = row.as_list();
    if (fields.size() < 7) return std::unexpected(market_error("kline row too short"));
    // The venue's start is in whole seconds; candles carry milliseconds.
    const std::optional<int64_t> seconds = json_signed_integer(fields[0]);
    const auto start = candle_start_from_seconds(seconds.value_or(0));
    if (!seconds || !start) return std::unexpected(market_error("kline time not an integer"));
    double values[5];
    constexpr size_t columns[] = {1, 2, 3, 4, 6};  // open, high, low, close, volume; 5 is the vwap
    for (size_t i = 0; i < 5; ++i) {
        const std::optional<double> number = json_float(fields[columns[i]]);
        if (!number) return std::unexpected(market_error("kline field not a number"));
        values[i] = *number;
    }
    return checked_candle(values, *start);
}

std::expected<model::Candle, model::ExchangeError> kraken_futures_candle(const BufferedValue& candle) {
    const BufferedValue* time = document_member(candle, "time");
    const std::optional<int64_t> start = time != nullptr ? json_signed_integer(*time) : std::nullopt;
    if (!start) return std::unexpected(market_error("candle time missing"));
    double values[5];
    constexpr std::string_view keys[] = {"open", "high", "low", "close", "volume"};
    for (size_t i = 0; i < 5; ++i) {
        const BufferedValue* field = document_member(candle, keys[i]);
        if (field == nullptr) return std::unexpected(market_error("candle " + std::string(keys[i]) + " missing"));
        const std::optional<double> number = json_float(*field);
        if (!number) return std::unexpected(market_error("candle " + std::string(keys[i]) + " not a number"));
        values[i] = *number;
    }
    return checked_candle(values, *start);
}

std::expected<std::vector<model::Candle>, model::ExchangeError> KrakenAdapter::candles(const model::Symbol& symbol,
                                                                                std::string_view interval, uint32_t) {
    if (auto routed = route_check(); !routed) return std::unexpected(std::move(routed.error()));
    const auto width = std::ranges::find(candle_widths, interval, &CandleWidth::interval);
    const std::string_view unit = width == std::end(candle_widths) ? std::string_view()
                                  : futures()                      ? width->futures
                                                                   : width->spot;
    if (unit.empty()) return std::unexpected(unmatched_candle_interval(kraken_venue().display_name, interval));

    // No count is sent and every row of the reply is kept: the venue's own window.
    if (futures()) {
        const std::string path =
            "/api/charts/v1/trade/" + percent_encode(kraken_futures_symbol(symbol)) + "/" + std::string(unit);
        auto document = kraken_futures_public_get(*this, path, "", &futures_candles);
        if (!document) return std::unexpected(std::move(document.error()));
        const BufferedValue* rows = document_member(*document, "candles");
        if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(market_error("missing candles"));
        return convert_rows<model::Candle>(rows->as_list(), kraken_futures_candle);
    }
    const std::string query = "pair=" + percent_encode(kraken_spot_pair(symbol)) + "&interval=" + std::string(unit);
    auto result = kraken_public_get(*this, "/0/public/OHLC", query);
    if (!result) return std::unexpected(std::move(result.error()));
    // The rows stand under the pair's key, whatever the venue names the pair, beside "last".
    const BufferedValue* rows = nullptr;
    if (result->kind() == Kind::Object) {
        for (const auto& [key, value] : result->as_object()) {
            if (key != "last" && value.kind() == Kind::List) {
                rows = &value;
                break;
            }
        }
    }
    if (rows == nullptr) return std::unexpected(market_error("missing OHLC rows"));
    return convert_rows<model::Candle>(rows->as_list(), kraken_ohlc_row);
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> KrakenAdapter::order_book(const model::Symbol& symbol,
                                                                                 uint32_t depth) {
    const BufferedValue* book = nullptr;
    BufferedValue reply;
    if (futures()) {
        // The venue's whole book; the depth is not sent.
        auto document = kraken_futures_public_get(*this, "/derivatives/api/v3/orderbook",
                                                  "symbol=" + percent_encode(kraken_futures_symbol(symbol)), &futures_book);
        if (!document) return std::unexpected(std::move(document.error()));
        reply = std::move(*document);
        book = document_member(reply, "orderBook");
        if (book == nullptr) return std::unexpected(market_error("missing orderBook"));
    } else {
        auto result = kraken_public_get(
            *this, "/0/public/Depth", "pair=" + percent_encode(kraken_spot_pair(symbol)) + "&count=" + std::to_string(depth),
            &spot_book_keep);
        if (!result) return std::unexpected(std::move(result.error()));
        reply = std::move(*result);
        auto entry = first_entry(reply);
        if (!entry) return std::unexpected(std::move(entry.error()));
        book = *entry;
    }
    auto bids = parse_depth_levels(document_member(*book, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_depth_levels(document_member(*book, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot snapshot{symbol, 0, std::move(*bids), std::move(*asks), 0};
    drop_empty_levels(snapshot);  // a level of nothing in a whole book is no level
    return snapshot;
}

std::expected<model::Ticker, model::ExchangeError> KrakenAdapter::ticker(const model::Symbol& symbol) {
    if (futures()) {
        auto document = kraken_futures_public_get(*this, "/derivatives/api/v3/tickers", "", &futures_tickers);
        if (!document) return std::unexpected(std::move(document.error()));
        const std::string product = kraken_futures_symbol(symbol);
        const BufferedValue* tickers = document_member(*document, "tickers");
        const BufferedValue* found = nullptr;
        if (tickers != nullptr && tickers->kind() == Kind::List) {
            const auto match = std::ranges::find_if(tickers->as_list(), [&](const BufferedValue& element) {
                const std::string* id = optional_stream_text(element, "symbol");
                return element.kind() == Kind::Object && id != nullptr && equals_ignoring_ascii_case(*id, product);
            });
            if (match != tickers->as_list().end()) found = &*match;
        }
        if (found == nullptr) return std::unexpected(model::ExchangeError::not_found("no ticker for " + kraken_ws_symbol(symbol)));
        std::optional<model::Decimal> last = readable_decimal(*found, "last");
        if (!last) {
            auto mark = kraken_decimal_field(*found, "markPrice");
            if (!mark) return std::unexpected(std::move(mark.error()));
            last = *mark;
        }
        return model::Ticker{symbol,
                             *last,
                             readable_decimal(*found, "bid").value_or(model::Decimal{}),
                             readable_decimal(*found, "ask").value_or(model::Decimal{}),
                             readable_decimal(*found, "vol24h").value_or(model::Decimal{}),
                             0};
    }
    auto result =
        kraken_public_get(*this, "/0/public/Ticker", "pair=" + percent_encode(kraken_spot_pair(symbol)), &spot_ticker_keep);
    if (!result) return std::unexpected(std::move(result.error()));
    auto entry = first_entry(*result);
    if (!entry) return std::unexpected(std::move(entry.error()));
    model::Ticker ticker{symbol, {}, {}, {}, {}, 0};
    for (auto [key, index, field] : {std::tuple{"c", 0u, &ticker.last}, std::tuple{"b", 0u, &ticker.bid},
                                     std::tuple{"a", 0u, &ticker.ask}, std::tuple{"v", 1u, &ticker.volume}}) {
        auto value = ticker_element(**entry, key, index);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

}  // namespace tarvex::exchanges::kraken
