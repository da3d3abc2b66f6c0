// REST market data: the ticker (on futures with its depth-1 book), the candles with their starts
// scaled from seconds to milliseconds, and the book snapshot, with the records of their replies.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::BufferedValue;
using model::Presence;
namespace fields = model::fields;

// Prices and volume stay as the reply's texts here and become decimals only in
// GateAdapter::ticker, so no digit is lost through a double. The futures candle below is
// different, since its volume is read straight into one.
struct RawTicker {
    std::string last;
    std::string highest_bid;
    std::string lowest_ask;
    std::string base_volume;
};
// There is no bid or ask in this record. GateAdapter::ticker takes them from a depth-1 book
// instead, which makes a futures ticker two requests.
struct RawFuturesTicker {
    std::string last;
    std::string volume_24h_base;
};
// "t" is the start in whole seconds and is scaled only in market_futures_candle. The four prices
// are texts, while "v" is a JSON number, so it needs no parsing later.
struct RawFuturesCandle {
    int64_t t = 0;
    std::string o;
    std::string h;
    std::string l;
    std::string c;
    double v = 0;
};

// Builds the table entry for a text member M of record R. The third place holds the reader for the
// text path and the fourth the one for a buffered value, so an entry that can only be read
// buffered, such as "bids", puts buffered_path_only in the third place.
template <class R, auto M>
constexpr model::FieldSpec<R> market_text(std::string_view key, Presence presence = Presence::Required) {
    return {key, presence, fields::text_text<M>, fields::text<M>};
}

constexpr model::FieldSpec<RawTicker> ticker_fields[] = {
    market_text<RawTicker, &RawTicker::last>("last"),
    market_text<RawTicker, &RawTicker::highest_bid>("highest_bid"),
    market_text<RawTicker, &RawTicker::lowest_ask>("lowest_ask"),
    market_text<RawTicker, &RawTicker::base_volume>("base_volume"),
};
// The element count in the second text is written by hand, so a field added to or taken from the
// table has to change it too.
constexpr model::RecordSpec<RawTicker> raw_ticker{"struct RawTicker", "struct RawTicker with 4 elements", ticker_fields};

constexpr model::FieldSpec<RawFuturesTicker> futures_ticker_fields[] = {
    market_text<RawFuturesTicker, &RawFuturesTicker::last>("last"),
    market_text<RawFuturesTicker, &RawFuturesTicker::volume_24h_base>("volume_24h_base", Presence::Defaulted),
};
constexpr model::RecordSpec<RawFuturesTicker> raw_futures_ticker{
    "struct RawFuturesTicker", "struct RawFuturesTicker with 2 elements", futures_ticker_fields};

// A candle without "v" is still accepted and keeps the member's initial 0, while one without a
// start or any of its four prices is refused.
constexpr model::FieldSpec<RawFuturesCandle> candle_fields[] = {
    {"t", Presence::Required, fields::text_i64<&RawFuturesCandle::t>, fields::i64<&RawFuturesCandle::t>},
    market_text<RawFuturesCandle, &RawFuturesCandle::o>("o"),
    market_text<RawFuturesCandle, &RawFuturesCandle::h>("h"),
    market_text<RawFuturesCandle, &RawFuturesCandle::l>("l"),
    market_text<RawFuturesCandle, &RawFuturesCandle::c>("c"),
    {"v", Presence::Defaulted, fields::text_f64<&RawFuturesCandle::v>, fields::f64<&RawFuturesCandle::v>},
};
constexpr model::RecordSpec<RawFuturesCandle> raw_futures_candle{
    "struct RawFuturesCandle", "struct RawFuturesCandle with 6 elements", candle_fields};

// "id" is missing from this table on purpose of the layout: gate_order_book reads it from the
// reply separately, before this record consumes it. Only "update" may be absent; a reply without
// either side is refused, though a side may be an empty list.
constexpr model::FieldSpec<RawDepth> depth_fields[] = {
    {"update", Presence::Defaulted, fields::text_u64<&RawDepth::update>, fields::u64<&RawDepth::update>},
    {"bids", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::bids>},
    {"asks", Presence::Required, buffered_path_only<RawDepth>, value_text_pairs_field<&RawDepth::asks>},
};
constexpr model::RecordSpec<RawDepth> raw_depth{"struct RawDepth", "struct RawDepth with 3 elements", depth_fields};

// A futures size may come as an integer or as a decimal text, so it needs its own reader instead
// of one of the shared ones. The value is passed by address and stays intact, because the failure
// below still describes it.
model::JsonResult<void> level_size(BufferedValue&& value, RawFuturesLevel& level) {
    const std::optional<model::Decimal> size = gate_level_size(&value);
    if (!size) return std::unexpected(model::buffered::invalid_type(value, "an integer or a decimal text"));
    level.s = *size;
    return {};
}

constexpr model::FieldSpec<RawFuturesLevel> level_fields[] = {
    market_text<RawFuturesLevel, &RawFuturesLevel::p>("p"),
    {"s", Presence::Required, buffered_path_only<RawFuturesLevel>, level_size},
};
constexpr model::RecordSpec<RawFuturesLevel> raw_futures_level{
    "struct RawFuturesLevel", "struct RawFuturesLevel with 2 elements", level_fields};

// Unlike the spot sides, which are pairs of texts, each futures side is a list of records with "p"
// and "s", so every row goes through raw_futures_level.
constexpr model::FieldSpec<RawFuturesDepth> futures_depth_fields[] = {
    {"id", Presence::Defaulted, fields::text_u64<&RawFuturesDepth::id>, fields::u64<&RawFuturesDepth::id>},
    {"bids", Presence::Required, buffered_path_only<RawFuturesDepth>,
     value_records_field<&RawFuturesDepth::bids, raw_futures_level>},
    {"asks", Presence::Required, buffered_path_only<RawFuturesDepth>,
     value_records_field<&RawFuturesDepth::asks, raw_futures_level>},
};
constexpr model::RecordSpec<RawFuturesDepth> raw_futures_depth{
    "struct RawFuturesDepth", "struct RawFuturesDepth with 3 elements", futures_depth_fields};

// What each reader reads of its reply, the fields of its records; nothing else is built.
constexpr model::KeptMember ticker_members[] = {{"last"}, {"highest_bid"}, {"lowest_ask"}, {"base_volume"}};
constexpr model::KeptValue ticker_keep{ticker_members};
// The names have to match futures_ticker_fields. A field added there but not here would be dropped
// before the record is read: a required one would then fail every reply, and a defaulted one would
// quietly stay at its default.
constexpr model::KeptMember futures_ticker_members[] = {{"last"}, {"volume_24h_base"}};
constexpr model::KeptValue futures_ticker_keep{futures_ticker_members};
constexpr model::KeptMember futures_candle_members[] = {{"t"}, {"o"}, {"h"}, {"l"}, {"c"}, {"v"}};
constexpr model::KeptValue futures_candle_keep{futures_candle_members};
// "id" is kept although raw_depth has no such field, because gate_order_book looks it up in the
// reply itself. Without it here the update id would read as 0 even when the venue sent one.
constexpr model::KeptMember depth_members[] = {{"id"}, {"update"}, {"bids"}, {"asks"}};
constexpr model::KeptValue depth_keep{depth_members};
constexpr model::KeptMember futures_depth_members[] = {{"id"}, {"bids"}, {"asks"}};
constexpr model::KeptValue futures_depth_keep{futures_depth_members};

// Turns a JSON reading failure into the exchange's deserialization error with the same text, and
// moves the value out otherwise. The readers in this file pass through it so that callers see one
// error type.
template <class T>
std::expected<T, model::ExchangeError> market_read(model::JsonResult<T>&& read) {
    if (!read) return std::unexpected(model::ExchangeError::deserialization(read.error().display()));
    return std::move(*read);
}

// "kline ts not an integer: {}" for a start whose milliseconds do not fit.
model::ExchangeError market_start_failure(std::string_view reason) {
    return model::ExchangeError::deserialization("kline ts not an integer: " + std::string(reason));
}

// A spot row: start (whole seconds), volume in quote, close, high, low, open, volume in base.
std::expected<model::Candle, model::ExchangeError> market_spot_candle(const TextRow& row) {
    // The highest index used below is 6, so seven entries are the least a row can have. Longer
    // rows pass and their extra entries are ignored.
    if (row.size() < 7) return std::unexpected(model::ExchangeError::deserialization("kline row too short"));
    // The start has to be a number before it can be scaled: "1700000000" becomes 1700000000000
    // milliseconds. A text that is no integer and a value too large to scale both end in
    // market_start_failure.
    auto seconds = parse_i64_text(row[0]);
    if (!seconds) return std::unexpected(market_start_failure(seconds.error()));
    auto start = candle_start_from_seconds(*seconds);
    if (!start) return std::unexpected(market_start_failure(start.error()));
    // The shared row reader takes start, open, high, low and close, then volume, in that order.
    const std::string shared[] = {std::to_string(*start), row[5], row[3], row[4], row[2], row[6]};
    // For the row 1700000000, 500, 11, 12, 9, 10, 50 the reader gets 1700000000000, 10, 12, 9, 11,
    // 50. The quote volume in row[1] is left out, and the start goes back to text because the
    // reader parses every entry itself.
    return parse_kline_row(shared, "kline ts not an integer: {}");
}

// Reads the named fields of a futures candle, where the spot version goes by position. The texts
// are listed as open, high, low, close, and that order has to hold, since Candle::create below
// takes the prices by their index.
std::expected<model::Candle, model::ExchangeError> market_futures_candle(const RawFuturesCandle& raw) {
    double prices[4];
    const std::string* texts[] = {&raw.o, &raw.h, &raw.l, &raw.c};
    for (size_t i = 0; i < 4; ++i) {
        auto number = parse_f64_text(*texts[i]);
        if (!number)
            return std::unexpected(model::ExchangeError::deserialization("candle field not a number: " + std::string(number.error())));
        prices[i] = *number;
    }
    auto start = candle_start_from_seconds(raw.t);
    if (!start) return std::unexpected(market_start_failure(start.error()));
    // Candle::create can refuse the values even when each of them parsed, and its refusal is
    // reported as a reply that could not be read.
    auto candle = model::Candle::create(prices[0], prices[1], prices[2], prices[3], raw.v, *start);
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

// The first record of a tickers reply, or "no ticker for {}".
template <class R>
std::expected<R, model::ExchangeError> market_first_ticker(BufferedValue&& reply, const model::RecordSpec<R>& spec,
                                                   const model::Symbol& symbol) {
    // Three outcomes are kept apart: a reply that does not read is a deserialization error, an
    // empty list is "not found", and otherwise the front record is moved out. front() would be
    // undefined on an empty list, so the check must stay before it.
    auto rows = market_read(read_value_records(std::move(reply), spec));
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return std::unexpected(model::ExchangeError::not_found("no ticker for " + symbol.base + "/" + symbol.quote));
    return std::move(rows->front());
}

// Gives one key and value without a leading "&", so it has to come first in a query: BTC and USDT
// under "contract" give "contract=BTC_USDT". Callers append "&limit=" and the like after it.
std::string market_query(std::string_view key, const model::Symbol& symbol) {
    return std::string(key) + "=" + percent_encode(gate_market(symbol));
}

}  // namespace

// Fetches and converts a book for either market. With in_poll set, the request asks for the update
// id, and on spot the snapshot is numbered by that id instead of the reply's "update". order_book
// and the futures ticker both call it without naming in_poll.
std::expected<model::OrderBookSnapshot, model::ExchangeError> gate_order_book(const GateAdapter& adapter,
                                                                       const model::Symbol& symbol, uint32_t depth,
                                                                       bool in_poll) {
    const bool futures = adapter.futures();
    std::string query = market_query(futures ? "contract" : "currency_pair", symbol) + "&limit=" + std::to_string(depth);
    // The book that restores a streamed one is asked with its update id, which counts as the
    // deltas' "U" and "u" do, so that the deltas it already holds are told apart.
    if (in_poll) query.append("&with_id=true");
    const std::string_view path = futures ? "/api/v4/futures/usdt/order_book" : "/api/v4/spot/order_book";
    // The keep list has to belong to the same market as the path, because the records read further
    // down find only the members it names.
    auto reply = gate_public_request(adapter, path, query, futures ? &futures_depth_keep : &depth_keep, in_poll);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (futures) {
        auto raw = market_read(read_value_record(std::move(*reply), raw_futures_depth));
        if (!raw) return std::unexpected(std::move(raw.error()));
        // The record's "id" becomes the snapshot's update id. The last field is the time, which
        // stays 0 because this record reads none.
        model::OrderBookSnapshot snapshot{symbol, raw->id, {}, {}, 0};
        // Pairs each side's rows with the levels they fill, so bids and asks go through the same
        // checks. The pointers let the loop write straight into the snapshot.
        for (auto [rows, levels] : {std::pair{&raw->bids, &snapshot.bids}, std::pair{&raw->asks, &snapshot.asks}}) {
            levels->reserve(rows->size());
            for (const RawFuturesLevel& row : *rows) {
                auto price = parse_decimal(row.p);
                if (!price) return std::unexpected(std::move(price.error()));
                // This test has to come before level_fault: a placeholder row is skipped, while a
                // faulty one fails the whole book instead of leaving a gap in it.
                if (placeholder_level(*price, row.s)) continue;  // no level, and no fault
                if (const char* why = level_fault(*price, row.s))
                    return std::unexpected(model::ExchangeError::deserialization(why));
                levels->push_back(model::BookLevel{*price, row.s});
            }
        }
        drop_empty_levels(snapshot);
        return snapshot;
    }
    // The spot book's "update" is a time; its update id comes only when asked for (0 when the
    // reply has none, which tells nothing of the deltas it holds).
    const uint64_t update_id = stream_update_id(*reply, "id");
    // The reply is moved away here, which is why the update id is taken from it above. Reading
    // "id" after this line would look into a consumed value.
    auto raw = market_read(read_value_record(std::move(*reply), raw_depth));
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto bids = parse_level_pairs(raw->bids);
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_level_pairs(raw->asks);
    if (!asks) return std::unexpected(std::move(asks.error()));
    // A value above the signed range would turn negative in the cast, so 9223372036854775808 gives
    // a time of 0 instead.
    const int64_t time = raw->update <= uint64_t{INT64_MAX} ? static_cast<int64_t>(raw->update) : 0;
    // When the id was not asked for, "update" fills both places, the snapshot's update id and its
    // time. Such a number is not comparable with the deltas' counts; only an in_poll snapshot is.
    model::OrderBookSnapshot snapshot{symbol, in_poll ? update_id : raw->update, std::move(*bids), std::move(*asks), time};
    // A level of no quantity is no level of a whole book.
    drop_empty_levels(snapshot);
    return snapshot;
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> GateAdapter::order_book(const model::Symbol& symbol,
                                                                               uint32_t depth) {
    return gate_order_book(*this, symbol, depth);
}

// On spot one request fills every field. On futures the ticker is fetched first and the book after
// it, so last price and bid or ask come from two replies and can belong to slightly different
// moments.
std::expected<model::Ticker, model::ExchangeError> GateAdapter::ticker(const model::Symbol& symbol) {
    if (!futures()) {
        auto reply = gate_public_request(*this, "/api/v4/spot/tickers", market_query("currency_pair", symbol), &ticker_keep);
        if (!reply) return std::unexpected(std::move(reply.error()));
        auto raw = market_first_ticker(std::move(*reply), raw_ticker, symbol);
        if (!raw) return std::unexpected(std::move(raw.error()));
        model::Ticker ticker{symbol, {}, {}, {}, {}, 0};
        // Each text is paired with the field it fills, and the first one that is no decimal fails
        // the whole ticker, so a caller never gets one that is partly filled.
        for (auto [text, field] : {std::pair{&raw->last, &ticker.last}, std::pair{&raw->highest_bid, &ticker.bid},
                                   std::pair{&raw->lowest_ask, &ticker.ask},
                                   std::pair{&raw->base_volume, &ticker.volume}}) {
            auto value = parse_decimal(*text);
            if (!value) return std::unexpected(std::move(value.error()));
            *field = *value;
        }
        return ticker;
    }
    auto reply =
        gate_public_request(*this, "/api/v4/futures/usdt/tickers", market_query("contract", symbol), &futures_ticker_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto raw = market_first_ticker(std::move(*reply), raw_futures_ticker, symbol);
    if (!raw) return std::unexpected(std::move(raw.error()));
    // The futures ticker carries no bid or ask: the top of the book gives them.
    auto book = gate_order_book(*this, symbol, 1);
    // A failed book request fails the ticker as well, even though the last price and the volume
    // have already arrived.
    if (!book) return std::unexpected(std::move(book.error()));
    auto last = parse_decimal(raw->last);
    if (!last) return std::unexpected(std::move(last.error()));
    // Only one level was asked for, so the front is the best price. A side with no level gives a
    // zero price, not an error, so callers have to read a zero bid or ask as "none".
    const model::Decimal bid = book->bids.empty() ? model::Decimal{} : book->bids.front().price;
    const model::Decimal ask = book->asks.empty() ? model::Decimal{} : book->asks.front().price;
    auto volume = parse_decimal(raw->volume_24h_base);
    if (!volume) return std::unexpected(std::move(volume.error()));
    return model::Ticker{symbol, *last, bid, ask, *volume, 0};
}

std::expected<std::vector<model::Candle>, model::ExchangeError> GateAdapter::candles(const model::Symbol& symbol,
                                                                              std::string_view interval,
                                                                              uint32_t limit) {
    // The venue names a week "7d"; every other interval goes out as it came.
    const std::string_view venue_interval = interval == "1w" ? std::string_view("7d") : interval;
    // A week on spot for BTC and USDT with a limit of 100 gives
    // "currency_pair=BTC_USDT&interval=7d&limit=100". The limit is passed on as the caller gave
    // it.
    const std::string query = market_query(futures() ? "contract" : "currency_pair", symbol) +
                              "&interval=" + percent_encode(venue_interval) + "&limit=" + std::to_string(limit);
    // The spot rows are arrays read by position and have no member names to pick from, so no keep
    // list is given for them.
    auto reply = gate_public_request(*this, futures() ? "/api/v4/futures/usdt/candlesticks" : "/api/v4/spot/candlesticks",
                                     query, futures() ? &futures_candle_keep : nullptr);
    if (!reply) return std::unexpected(std::move(reply.error()));
    // In the reply's order, which is not sorted here.
    if (futures()) {
        auto rows = market_read(read_value_records(std::move(*reply), raw_futures_candle));
        if (!rows) return std::unexpected(std::move(rows.error()));
        return convert_rows<model::Candle>(*rows, market_futures_candle);
    }
    // The rows are read as lists of texts, which lets market_spot_candle index them and check
    // their length itself.
    auto rows = market_read(read_text_rows(std::move(*reply)));
    if (!rows) return std::unexpected(std::move(rows.error()));
    return convert_rows<model::Candle>(*rows, market_spot_candle);
}

}  // namespace tarvex::exchanges::gate
