// REST market data: the candles (granularity table, rows in the reply's order), the ticker and
// the book snapshot, with the readers of their replies' rows.
#include <span>

#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::MarketKind;
using model::Presence;
using LevelPairs = std::vector<std::pair<std::string, std::string>>;

// The numbers stay texts until ticker() converts them, so a reply of the right shape with a bad
// number fails there, with parse_decimal's error, and not while it is being read.
struct RawTicker {
    std::string lastPr;
    std::string bidPr;
    std::string askPr;
    std::string baseVolume;
    std::string ts;
};

// A row without one of the four market numbers is refused. One without "ts" is accepted, as the
// time is converted with i64_text_or_zero, which has no error to return.
constexpr model::FieldSpec<RawTicker> ticker_fields[] = {
    value_text_field<&RawTicker::lastPr>("lastPr", Presence::Required),
    value_text_field<&RawTicker::bidPr>("bidPr", Presence::Required),
    value_text_field<&RawTicker::askPr>("askPr", Presence::Required),
    value_text_field<&RawTicker::baseVolume>("baseVolume", Presence::Required),
    value_text_field<&RawTicker::ts>("ts", Presence::Defaulted),
};
constexpr model::RecordSpec<RawTicker> ticker_record{"struct RawTicker", "struct RawTicker with 5 elements",
                                                     ticker_fields};

// Each level is a pair of texts, turned into decimals by parse_level_pairs in order_book().
struct RawDepth {
    LevelPairs bids;
    LevelPairs asks;
    std::string ts;
};

// Both sides must be present, so a reply that lacks one is an error and is not taken for a book
// with an empty side.
constexpr model::FieldSpec<RawDepth> depth_fields[] = {
    {"bids", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::bids>},
    {"asks", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::asks>},
    value_text_field<&RawDepth::ts>("ts", Presence::Defaulted),
};
constexpr model::RecordSpec<RawDepth> depth_record{"struct RawDepth", "struct RawDepth with 3 elements", depth_fields};

// The venue's names of the intervals it writes otherwise, one table per line: the futures line
// refuses the spot texts ("1min", "1day") and reads hours, days and weeks in capitals. Every
// other interval goes out as given, for the venue to judge.
std::string_view granularity(std::string_view interval, bool futures) {
    using Row = std::pair<std::string_view, std::string_view>;
    // Hours are not listed, so "1h" and "4h" go out unchanged on the spot line.
    constexpr Row spot[] = {{"1m", "1min"},   {"3m", "3min"}, {"5m", "5min"},  {"15m", "15min"},
                            {"30m", "30min"}, {"1d", "1day"}, {"1w", "1week"}};
    // Minutes are not listed: "1m" stays "1m" here, while the spot table makes it "1min". "1d" is
    // in both tables and becomes "1D" here, "1day" there.
    constexpr Row mix[] = {{"1h", "1H"},  {"4h", "4H"}, {"6h", "6H"}, {"12h", "12H"},
                           {"1d", "1D"},  {"1w", "1W"}};
    // The tables have different lengths and so different types, and the spans give the conditional
    // one common type. The match is exact, letter case included. Returning `theirs` from a local
    // table is sound because the view points at a string literal.
    for (const auto& [ours, theirs] : futures ? std::span<const Row>(mix) : std::span<const Row>(spot))
        if (interval == ours) return theirs;
    // This view is the caller's own text, so the result must not outlive the interval passed in.
    return interval;
}

// The instrument id as a query value.
std::string symbol_value(const model::Symbol& symbol) { return percent_encode(bitget_inst_id(symbol)); }

constexpr std::string_view futures_product_query = "productType=USDT-FUTURES";

}  // namespace

std::expected<std::vector<model::Candle>, model::ExchangeError> BitgetAdapter::candles(const model::Symbol& symbol,
                                                                             std::string_view interval,
                                                                             uint32_t limit) {
    // The same test as inst_type_of: UsdMFutures takes the futures path and product type, any
    // other market the spot path. The flag also picks the granularity table, and these must agree,
    // since each line has its own interval names.
    const bool futures = market_ == MarketKind::UsdMFutures;
    std::string query = "symbol=" + symbol_value(symbol) + "&granularity=" + percent_encode(granularity(interval, futures)) +
                        "&limit=" + std::to_string(limit);
    if (futures) query.append("&").append(futures_product_query);
    auto data = bitget_public_request(*this, futures ? "/api/v2/mix/market/candles" : "/api/v2/spot/market/candles",
                                      query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = read_text_rows(std::move(*data));
    // The row reader's error is of another type than the adapter's, so its text is wrapped. An
    // error from parse_kline_rows below is returned as it comes.
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return parse_kline_rows(*rows);
}

std::expected<model::Ticker, model::ExchangeError> BitgetAdapter::ticker(const model::Symbol& symbol) {
    const bool futures = market_ == MarketKind::UsdMFutures;
    std::string query = "symbol=" + symbol_value(symbol);
    if (futures) query.append("&").append(futures_product_query);
    auto data = bitget_public_request(*this, futures ? "/api/v2/mix/market/ticker" : "/api/v2/spot/market/tickers",
                                      query);
    if (!data) return std::unexpected(std::move(data.error()));
    auto rows = read_value_records(std::move(*data), ticker_record);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    // The reply is a list even for a single symbol. An empty one is reported as not found, which
    // lets a caller tell an unlisted symbol from a malformed reply.
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("no ticker for " + symbol.base + "/" + symbol.quote));
    const RawTicker& row = rows->front();
    // The four empty values are placeholders for the decimals that the loop below fills in. Only
    // the symbol and the time are final here.
    model::Ticker ticker{symbol, {}, {}, {}, {}, i64_text_or_zero(row.ts)};
    // Each pair joins a row's text to the member it fills. Both are pointers, so the loop writes
    // into the ticker itself, not into a copy. The first text that parse_decimal refuses ends the
    // call, and no half-filled ticker is returned.
    for (auto [text, field] : {std::pair{&row.lastPr, &ticker.last}, std::pair{&row.bidPr, &ticker.bid},
                               std::pair{&row.askPr, &ticker.ask}, std::pair{&row.baseVolume, &ticker.volume}}) {
        auto value = parse_decimal(*text);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    return ticker;
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> BitgetAdapter::order_book(const model::Symbol& symbol,
                                                                                uint32_t depth) {
    const bool futures = market_ == MarketKind::UsdMFutures;
    std::string query = "symbol=" + symbol_value(symbol);
    if (futures) query.append("&").append(futures_product_query);
    // For BTC and USDT with depth 50 the futures query reads
    // "symbol=BTCUSDT&productType=USDT-FUTURES&limit=50"; the spot query lacks the middle part.
    query.append("&limit=").append(std::to_string(depth));
    auto data = bitget_public_request(*this, futures ? "/api/v2/mix/market/merge-depth" : "/api/v2/spot/market/orderbook",
                                      query);
    if (!data) return std::unexpected(std::move(data.error()));
    // This reader already returns the adapter's error type, so the error is passed on without the
    // wrapping that candles() and ticker() need.
    auto raw = read_value_reply(std::move(*data), depth_record);
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto bids = parse_level_pairs(raw->bids);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_level_pairs(raw->asks);
    if (!asks) return std::unexpected(std::move(asks.error()));
    // The one "ts" text gives both the book's id and its time. A streamed book takes its id from
    // "seq" when the row has one (see bitget_book_event), so the two kinds of id do not share a
    // numbering and should not be compared.
    model::OrderBookSnapshot book{symbol, u64_text_or_zero(raw->ts), std::move(*bids), std::move(*asks),
                                  i64_text_or_zero(raw->ts)};
    drop_empty_levels(book);  // in a whole book a level of no quantity is no level
    return book;
}

}  // namespace tarvex::exchanges::bitget
