// REST market data: the ticker, the candles (bar table, rows reversed) and the book snapshot,
// with the readers of their replies' rows.
#include <algorithm>

#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::okx {
namespace {

using model::Presence;
namespace fields = model::fields;

// A book row as texts. It takes no sequence number, so order_book has only "ts" to date and number
// the snapshot with.
struct RawDepth {
    std::vector<TextRow> bids;
    std::vector<TextRow> asks;
    std::string ts;
};

struct RawTicker {
    std::string last;
    std::string bidPx;
    std::string askPx;
    std::string vol24h;
    std::string ts;
};

// The member pointer is a template argument, so each side gets a plain function of its own that
// fits the field table, with one body for both.
template <auto M>
model::JsonResult<void> depth_side(model::BufferedValue&& value, fields::record_of<M>& r) {
    return model::assign(r.*M, read_text_rows(std::move(value)));
}

// Both sides are required, so a reply that leaves one out is an error and does not pass as a
// one-sided book. Only the time may be absent.
constexpr model::FieldSpec<RawDepth> depth_fields[] = {
    {"bids", Presence::Required, buffered_path_only<RawDepth>, depth_side<&RawDepth::bids>},
    {"asks", Presence::Required, buffered_path_only<RawDepth>, depth_side<&RawDepth::asks>},
    value_text_field<&RawDepth::ts>("ts", Presence::Defaulted),
};
constexpr model::RecordSpec<RawDepth> depth_record{"struct RawDepth", "struct RawDepth with 3 elements", depth_fields};

// The four figures are required here and must also parse as decimals in ticker(). A missing "ts"
// fails nothing.
constexpr model::FieldSpec<RawTicker> ticker_fields[] = {
    value_text_field<&RawTicker::last>("last", Presence::Required),
    value_text_field<&RawTicker::bidPx>("bidPx", Presence::Required),
    value_text_field<&RawTicker::askPx>("askPx", Presence::Required),
    value_text_field<&RawTicker::vol24h>("vol24h", Presence::Required),
    value_text_field<&RawTicker::ts>("ts", Presence::Defaulted),
};
constexpr model::RecordSpec<RawTicker> ticker_record{"struct RawTicker", "struct RawTicker with 5 elements",
                                                     ticker_fields};

// The venue writes hours, days and weeks in upper case; every other interval goes out as given.
std::string_view bar_text(std::string_view interval) {
    // The match is exact and respects case, which keeps "1m" and "1M" apart: neither is in the
    // table, so both go out unchanged. An interval already written as "1H" also passes through as
    // it is.
    constexpr std::pair<std::string_view, std::string_view> bars[] = {
        {"1h", "1H"}, {"2h", "2H"}, {"4h", "4H"}, {"6h", "6H"}, {"12h", "12H"}, {"1d", "1D"}, {"1w", "1W"}};
    // A hit returns a view of a literal; otherwise the result views the caller's own text and is
    // valid only as long as that text.
    for (const auto& [ours, theirs] : bars)
        if (interval == ours) return theirs;
    return interval;
}

// Shared by the book and the ticker: reads the "data" list by the given record and turns a reading
// error into the adapter's error type. An empty list is no error here, so callers must test for it
// before taking the first row.
template <class R>
std::expected<std::vector<R>, model::ExchangeError> market_rows(model::BufferedValue&& data, const model::RecordSpec<R>& spec) {
    auto rows = read_value_records(std::move(data), spec);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return std::move(*rows);
}

// Wording for the not-found errors only, such as "BTC/USDT"; requests use inst_id.
std::string market_text(const model::Symbol& symbol) { return symbol.base + "/" + symbol.quote; }

}  // namespace

// Reads each level's price before it looks for the size, so a row with a bad price and no size
// reports the price. From "64000.5", "0.2", "0", "3" the level is 64000.5 with size 0.2. One bad
// level fails the whole side.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> okx_parse_levels(std::span<const TextRow> levels) {
    std::vector<model::BookLevel> out;
    out.reserve(levels.size());
    for (const TextRow& level : levels) {
        if (level.empty()) return std::unexpected(model::ExchangeError::deserialization("level price missing"));
        auto price = parse_decimal(level[0]);
        if (!price) return std::unexpected(std::move(price.error()));
        if (level.size() < 2) return std::unexpected(model::ExchangeError::deserialization("level quantity missing"));
        auto quantity = parse_decimal(level[1]);
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        // This test has to come before level_fault, which would refuse the zero price of a
        // placeholder and fail the reading.
        if (placeholder_level(*price, *quantity)) continue;  // no level, and no fault
        if (const char* why = level_fault(*price, *quantity))
            return std::unexpected(model::ExchangeError::deserialization(why));
        // A level with a price above zero and a size of zero is kept here; order_book removes such
        // levels from its snapshot afterwards.
        out.push_back(model::BookLevel{*price, *quantity});
    }
    return out;
}

// The depth goes to the venue as given, with no local limit. The first row is the book, and a side
// that does not parse fails the call, so no half book is returned.
std::expected<model::OrderBookSnapshot, model::ExchangeError> OkxAdapter::order_book(const model::Symbol& symbol,
                                                                             uint32_t depth) {
    const std::string query = "instId=" + percent_encode(inst_id(symbol)) + "&sz=" + std::to_string(depth);
    auto data = okx_public_request(*this, "/api/v5/market/books", query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = market_rows(std::move(*data), depth_record);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("no book for " + market_text(symbol)));
    const RawDepth& row = rows->front();
    auto bids = okx_parse_levels(row.bids);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = okx_parse_levels(row.asks);
    if (!asks) return std::unexpected(std::move(asks.error()));
    // The row's time fills both the update id and the timestamp, and an unreadable time makes both
    // zero. The id is therefore a time in the venue's units and cannot be compared with the
    // "seqId" of the stream's book links.
    model::OrderBookSnapshot book{symbol, u64_text_or_zero(row.ts), std::move(*bids), std::move(*asks),
                                  i64_text_or_zero(row.ts)};
    drop_empty_levels(book);  // in a whole book a level of no quantity is no level
    return book;
}

// Candle rows are bare lists of texts without keys, so they go through read_text_rows and
// parse_kline_rows and need no record table. An empty reply is not turned into a not-found error
// here, unlike in ticker() and order_book().
std::expected<std::vector<model::Candle>, model::ExchangeError> OkxAdapter::candles(const model::Symbol& symbol,
                                                                          std::string_view interval, uint32_t limit) {
    const std::string query = "instId=" + percent_encode(inst_id(symbol)) + "&bar=" + percent_encode(bar_text(interval)) +
                              "&limit=" + std::to_string(limit);
    auto data = okx_public_request(*this, "/api/v5/market/candles", query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = read_text_rows(std::move(*data));
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    auto candles = parse_kline_rows(*rows);
    if (!candles) return std::unexpected(std::move(candles.error()));
    // The venue lists the newest candle first.
    std::ranges::reverse(*candles);
    return candles;
}

// The venue answers with a list even for one instrument; the first row is the ticker, and an empty
// list means not found.
std::expected<model::Ticker, model::ExchangeError> OkxAdapter::ticker(const model::Symbol& symbol) {
    auto data = okx_public_request(*this, "/api/v5/market/ticker", "instId=" + percent_encode(inst_id(symbol)));
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = market_rows(std::move(*data), ticker_record);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("no ticker for " + market_text(symbol)));
    const RawTicker& row = rows->front();
    model::Ticker ticker{symbol, {}, {}, {}, {}, i64_text_or_zero(row.ts)};
    // Each text is paired with the field it fills, so the four share one parse and one error path.
    // They are parsed in the order listed, and the first that is no decimal fails the call; no
    // ticker with a gap is returned.
    for (auto [text, field] : {std::pair{&row.last, &ticker.last}, std::pair{&row.bidPx, &ticker.bid},
                               std::pair{&row.askPx, &ticker.ask}, std::pair{&row.vol24h, &ticker.volume}}) {
        auto value = parse_decimal(*text);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

}  // namespace tarvex::exchanges::okx
