// REST market data: the ticker, klines and the order book, with the readers of their results.
#include <algorithm>
#include <array>

#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bybit {
namespace {

using model::BufferedValue;
using model::FieldSpec;
using model::JsonResult;
using model::Presence;
using model::RecordSpec;
namespace fields = model::fields;

using LevelPair = std::pair<std::string, std::string>;

struct RawTicker {
    std::string lastPrice;
    std::string bid1Price;
    std::string ask1Price;
    std::string volume24h;
};

// Each field is required, so a row lacking one of them fails the whole reply instead of giving a
// ticker with a hole in it. The third slot is the reader from raw text and the fourth the reader
// from a buffered value. Results arrive here already buffered by the envelope, so just the fourth
// is filled in.
constexpr FieldSpec<RawTicker> ticker_fields[] = {
    {"lastPrice", Presence::Required, buffered_path_only<RawTicker>, fields::text<&RawTicker::lastPrice>},
    {"bid1Price", Presence::Required, buffered_path_only<RawTicker>, fields::text<&RawTicker::bid1Price>},
    {"ask1Price", Presence::Required, buffered_path_only<RawTicker>, fields::text<&RawTicker::ask1Price>},
    {"volume24h", Presence::Required, buffered_path_only<RawTicker>, fields::text<&RawTicker::volume24h>},
};
// The element count in the description is plain text, not computed, so it has to be changed by
// hand whenever a field is added or removed.
constexpr RecordSpec<RawTicker> raw_ticker{"struct RawTicker", "struct RawTicker with 4 elements", ticker_fields};

struct TickerList {
    std::vector<RawTicker> list;
};

constexpr FieldSpec<TickerList> ticker_list_fields[] = {
    {"list", Presence::Required, buffered_path_only<TickerList>, value_records_field<&TickerList::list, raw_ticker>},
};
constexpr RecordSpec<TickerList> ticker_list{"struct TickerList", "struct TickerList with 1 element",
                                             ticker_list_fields};

struct KlineList {
    std::vector<TextRow> list;
};

// A field reader of its own, because a kline is a bare row of texts and not an object with named
// members. Nothing is parsed as a number yet; parse_kline_rows does that later.
JsonResult<void> kline_rows(BufferedValue&& value, KlineList& r) {
    return model::assign(r.list, read_text_rows(std::move(value)));
}

constexpr FieldSpec<KlineList> kline_list_fields[] = {
    {"list", Presence::Required, buffered_path_only<KlineList>, kline_rows},
};
constexpr RecordSpec<KlineList> kline_list{"struct KlineList", "struct KlineList with 1 element", kline_list_fields};

// The book as the venue sends it: b becomes the bids, a the asks, u the snapshot's update id and
// ts its time. Prices and quantities stay text until parse_level_pairs turns them into decimals.
struct RawDepth {
    uint64_t u = 0;
    int64_t ts = 0;
    std::vector<LevelPair> b;
    std::vector<LevelPair> a;
};

// Just ts may be missing, and then the book's time stays 0. A reply without an id or without one
// of the two sides is refused, since it can't stand for a whole book.
constexpr FieldSpec<RawDepth> depth_fields[] = {
    {"u", Presence::Required, buffered_path_only<RawDepth>, fields::u64<&RawDepth::u>},
    {"ts", Presence::Defaulted, buffered_path_only<RawDepth>, fields::i64<&RawDepth::ts>},
    {"b", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::b>},
    {"a", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::a>},
};
constexpr RecordSpec<RawDepth> raw_depth{"struct RawDepth", "struct RawDepth with 4 elements", depth_fields};

// The venue's interval texts; any other text is sent as given, for the venue to judge.
std::string_view venue_interval(std::string_view interval) {
    // Matching is exact and case matters: "1m" gives "1" while "1M" gives "M". The array's size is
    // written out, so a new row also needs the 13 raised or the table won't compile.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 13> table = {{
        {"1m", "1"}, {"3m", "3"}, {"5m", "5"}, {"15m", "15"}, {"30m", "30"}, {"1h", "60"}, {"2h", "120"},
        {"4h", "240"}, {"6h", "360"}, {"12h", "720"}, {"1d", "D"}, {"1w", "W"}, {"1M", "M"},
    }};
    for (const auto& [given, sent] : table)
        if (given == interval) return sent;
    // The returned view may be the caller's own text, so it must not be kept longer than the
    // argument.
    return interval;
}

// For category "spot" and the symbol BTC/USDT this gives "category=spot&symbol=BTCUSDT". Callers
// append further parameters, each starting with "&".
std::string market_query(std::string_view category, const model::Symbol& symbol) {
    return "category=" + std::string(category) + "&symbol=" + percent_encode(symbol.base + symbol.quote);
}

}  // namespace

// Turns the result part of a reply into a ticker, apart from the request that fetched it. The
// result is consumed, and the first failure ends the reading.
std::expected<model::Ticker, model::ExchangeError> bybit_ticker_from_result(BufferedValue&& result,
                                                                     const model::Symbol& symbol) {
    auto list = read_value_reply(std::move(result), ticker_list);
    if (!list) return std::unexpected(std::move(list.error()));
    // An empty list is a well-formed reply, so it becomes a not-found error that names the market,
    // not a decoding error.
    if (list->list.empty()) return std::unexpected(model::ExchangeError::not_found("no ticker for " + symbol.base + "/" + symbol.quote));
    const RawTicker& row = list->list.front();
    // The last member is the time. The rows read here carry none, so it stays 0.
    model::Ticker ticker{symbol, {}, {}, {}, {}, 0};
    // Pairs each text with the member it fills. The pairs hold pointers, so copying them into the
    // loop variables still writes through to the ticker itself.
    for (auto [text, field] : {std::pair{&row.lastPrice, &ticker.last}, std::pair{&row.bid1Price, &ticker.bid},
                               std::pair{&row.ask1Price, &ticker.ask}, std::pair{&row.volume24h, &ticker.volume}}) {
        auto value = parse_decimal(*text);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

// Rows are read as text, then parsed as candles, then reversed. One bad row fails the whole call,
// so a caller gets no series with a silent gap.
std::expected<std::vector<model::Candle>, model::ExchangeError> bybit_candles_from_result(BufferedValue&& result) {
    auto list = read_value_reply(std::move(result), kline_list);
    if (!list) return std::unexpected(std::move(list.error()));
    // The braces in the text are the place for the start that failed to parse.
    auto candles = parse_kline_rows(list->list, "kline start not an integer: {}");
    if (!candles) return std::unexpected(std::move(candles.error()));
    // Turns the venue's order around: rows starting at 3000, 2000 and 1000 come out as 1000, 2000
    // and 3000.
    std::ranges::reverse(*candles);
    return candles;
}

// Both sides must parse before a snapshot is built, so a failure on the asks also discards the
// bids already read.
std::expected<model::OrderBookSnapshot, model::ExchangeError> bybit_book_from_result(BufferedValue&& result,
                                                                              const model::Symbol& symbol) {
    auto raw = read_value_reply(std::move(result), raw_depth);
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto bids = parse_level_pairs(raw->b);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_level_pairs(raw->a);
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot book{symbol, raw->u, std::move(*bids), std::move(*asks), raw->ts};
    // In a whole book a level of zero quantity is no level.
    drop_empty_levels(book);
    return book;
}

std::expected<model::Ticker, model::ExchangeError> BybitAdapter::ticker(const model::Symbol& symbol) {
    auto result = bybit_public_request(*this, "/v5/market/tickers", market_query(category_, symbol));
    if (!result) return std::unexpected(std::move(result.error()));
    return bybit_ticker_from_result(std::move(*result), symbol);
}

std::expected<std::vector<model::Candle>, model::ExchangeError> BybitAdapter::candles(const model::Symbol& symbol,
                                                                            std::string_view interval, uint32_t limit) {
    // The interval is encoded after the table lookup because an unlisted text passes through
    // unchanged, and an "&" in it would otherwise start a new parameter. The limit is sent as
    // given, zero included, with no clamping here.
    const std::string query = market_query(category_, symbol) + "&interval=" + percent_encode(venue_interval(interval)) +
                              "&limit=" + std::to_string(limit);
    auto result = bybit_public_request(*this, "/v5/market/kline", query);
    if (!result) return std::unexpected(std::move(result.error()));
    return bybit_candles_from_result(std::move(*result));
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> BybitAdapter::order_book(const model::Symbol& symbol,
                                                                               uint32_t depth) {
    // The requested depth travels as "limit". It isn't checked against the number of levels that
    // come back.
    auto result = bybit_public_request(*this, "/v5/market/orderbook",
                                       market_query(category_, symbol) + "&limit=" + std::to_string(depth));
    if (!result) return std::unexpected(std::move(result.error()));
    return bybit_book_from_result(std::move(*result), symbol);
}

}  // namespace tarvex::exchanges::bybit
