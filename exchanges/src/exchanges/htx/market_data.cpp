// REST market data: the ticker, the candles (period table, rows reversed, starts scaled to
// milliseconds) and the book snapshot, with the readers of their replies' members.
#include <algorithm>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// The kline "id": the start in whole seconds, which must fit a signed 64-bit integer and, scaled
// to milliseconds, still fit one.
std::optional<int64_t> market_kline_start(const BufferedValue& row) {
    const BufferedValue* id = document_member(row, "id");
    if (id == nullptr) return std::nullopt;
    const std::optional<int64_t> seconds = json_signed_integer(*id);
    if (!seconds) return std::nullopt;
    // The scaling is checked: 1700000000 becomes 1700000000000, while a start above
    // 9223372036854775 seconds would leave the 64-bit range and gives no start.
    auto start = candle_start_from_seconds(*seconds);
    return start ? std::optional<int64_t>(*start) : std::nullopt;
}

// The first entry of the list under `key`, as a decimal; "missing {}[{}]" without one.
std::expected<model::Decimal, model::ExchangeError> market_level_price(const BufferedValue& tick, std::string_view key) {
    // A missing member, one that is not a list and an empty list all end in the same error, so
    // front() below is reached with an entry present. A level of [100.5, 3] gives 100.5; the rest
    // of the list is not looked at.
    const BufferedValue* level = document_member(tick, key);
    if (level == nullptr || level->kind() != Kind::List || level->as_list().empty())
        return std::unexpected(model::ExchangeError::deserialization("missing " + std::string(key) + "[0]"));
    return json_decimal(level->as_list().front());
}

const BufferedValue* market_tick(const BufferedValue& document) { return document_member(document, "tick"); }

// What each reader reads of its reply beside the envelope; nothing else is built.
constexpr model::KeptMember kline_members[] = {{"id"}, {"open"}, {"high"}, {"low"}, {"close"}, {"amount"}};
// The tables link by address from the inside out, so an inner one has to be defined before the
// table that names it. A member that a reader below starts to use must be added here too, or it
// will read as missing.
constexpr model::KeptValue kline{kline_members};
constexpr model::KeptMember klines_members[] = {{"data", &kline}};
constexpr model::KeptValue klines{klines_members};
constexpr model::KeptMember ticker_members[] = {{"close"}, {"bid"}, {"ask"}, {"amount"}};
constexpr model::KeptValue ticker_tick{ticker_members};
// The ticker's "ts" stands beside "tick", at the top of the reply.
constexpr model::KeptMember merged_members[] = {{"tick", &ticker_tick}, {"ts"}};
constexpr model::KeptValue merged{merged_members};
// Here "ts" lies inside "tick", unlike in the ticker's reply, and order_book reads it from there.
constexpr model::KeptMember depth_members[] = {{"version"}, {"bids"}, {"asks"}, {"ts"}};
constexpr model::KeptValue depth_tick{depth_members};
constexpr model::KeptMember depth_reply_members[] = {{"tick", &depth_tick}};
constexpr model::KeptValue depth_reply{depth_reply_members};

}  // namespace

// The result views either a literal of the table or the caller's own text, so it must not be kept
// longer than the argument.
std::string_view htx_period(std::string_view interval) {
    constexpr std::pair<std::string_view, std::string_view> periods[] = {
        {"1m", "1min"}, {"5m", "5min"}, {"15m", "15min"}, {"30m", "30min"},
        {"1h", "60min"}, {"4h", "4hour"}, {"1d", "1day"}, {"1w", "1week"}};
    for (const auto& [ours, theirs] : periods)
        if (interval == ours) return theirs;
    // An interval outside the table goes through unchanged, leaving the venue to accept or refuse
    // it: "1h" becomes "60min", but "1mon" stays "1mon".
    return interval;
}

// Converts one row or fails as a whole: the start first, then the five numbers, then the checks of
// Candle::create. The first problem met is the one reported.
std::expected<model::Candle, model::ExchangeError> htx_kline_row(const BufferedValue& row) {
    const std::optional<int64_t> start = market_kline_start(row);
    if (!start) return std::unexpected(model::ExchangeError::deserialization("kline id missing"));
    double values[5];
    // The order of the keys is the order of the arguments to Candle::create below, with "amount"
    // as the volume. Changing one without the other would swap prices silently.
    constexpr std::string_view keys[] = {"open", "high", "low", "close", "amount"};
    for (size_t i = 0; i < 5; ++i) {
        auto number = json_float_field(row, keys[i]);
        if (!number) return std::unexpected(std::move(number.error()));
        values[i] = *number;
    }
    auto candle = model::Candle::create(values[0], values[1], values[2], values[3], values[4], *start);
    // Numbers that read well can still be refused together as a candle; that refusal is passed on
    // as a deserialization error with its own text.
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

// An empty result means either the end of the list or a row that failed, and `error` tells the two
// apart. It is never cleared here, so the caller must pass it in empty and look at it once the
// loop stops.
std::optional<model::Candle> htx_next_kline(model::BufferedList::const_iterator& next,
                                            model::BufferedList::const_iterator end, std::optional<model::ExchangeError>& error) {
    if (next == end) return std::nullopt;
    // The cursor moves before the row is known to be good, so after a failure it already stands
    // past the bad row.
    auto candle = htx_kline_row(*next++);
    if (!candle) {
        error = std::move(candle.error());
        return std::nullopt;
    }
    return *candle;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> HtxAdapter::candles(const model::Symbol& symbol,
                                                                          std::string_view interval, uint32_t limit) {
    // For BTC and USDT at "1h" with a limit of 200, the swap query is
    // "contract_code=BTC-USDT&period=60min&size=200" and the spot one
    // "symbol=btcusdt&period=60min&size=200". The limit is sent as given.
    const std::string query = (linear() ? "contract_code=" : "symbol=") + percent_encode(htx_symbol_text(market_, symbol)) +
                              "&period=" + percent_encode(htx_period(interval)) + "&size=" + std::to_string(limit);
    auto document = htx_public_request(*this, linear() ? "/linear-swap-ex/market/history/kline" : "/market/history/kline",
                                       query, &klines);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    // An empty list is a valid reply and gives an empty result; a missing or differently shaped
    // "data" is an error.
    if (data == nullptr || data->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing kline data"));
    std::vector<model::Candle> candles;
    candles.reserve(data->as_list().size());
    std::optional<model::ExchangeError> error;
    // The cursor points into the document's list, so `document` has to stay alive and unchanged
    // until the loop ends.
    auto next = data->as_list().cbegin();
    while (auto candle = htx_next_kline(next, data->as_list().cend(), error)) candles.push_back(*candle);
    // One bad row discards the candles already read, so a caller never gets a list with a gap in
    // it.
    if (error) return std::unexpected(std::move(*error));
    // The venue lists the newest candle first.
    std::ranges::reverse(candles);
    // After the reversal the oldest candle stands first.
    return candles;
}

std::expected<model::Ticker, model::ExchangeError> HtxAdapter::ticker(const model::Symbol& symbol) {
    const std::string query = (linear() ? "contract_code=" : "symbol=") + percent_encode(htx_symbol_text(market_, symbol));
    auto document = htx_public_request(*this, linear() ? "/linear-swap-ex/market/detail/merged" : "/market/detail/merged",
                                       query, &merged);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* tick = market_tick(*document);
    if (tick == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing tick"));
    // The last price, bid, ask and volume are all required: a ticker with any of them missing or
    // unreadable is refused, not filled with zeros.
    auto last = json_decimal_field(*tick, "close");
    if (!last) return std::unexpected(std::move(last.error()));
    // "bid" and "ask" are lists here, the price in front, so they need market_level_price where
    // "close" is read as a plain member.
    auto bid = market_level_price(*tick, "bid");
    if (!bid) return std::unexpected(std::move(bid.error()));
    auto ask = market_level_price(*tick, "ask");
    if (!ask) return std::unexpected(std::move(ask.error()));
    // "vol" is the quote turnover; the base volume, which every ticker carries, is "amount".
    auto volume = json_decimal_field(*tick, "amount");
    if (!volume) return std::unexpected(std::move(volume.error()));
    // The time is taken from the document, not from the tick that supplied the prices.
    return model::Ticker{symbol, *last, *bid, *ask, *volume, stream_time(*document, "ts")};
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> HtxAdapter::order_book(const model::Symbol& symbol, uint32_t) {
    // The venue's step0 book holds every level it has; the depth is neither sent nor applied.
    const std::string query =
        (linear() ? "contract_code=" : "symbol=") + percent_encode(htx_symbol_text(market_, symbol)) + "&type=step0";
    auto document =
        htx_public_request(*this, linear() ? "/linear-swap-ex/market/depth" : "/market/depth", query, &depth_reply);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* tick = market_tick(*document);
    if (tick == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing tick"));
    // The version is read from the tick and travels with the levels of the same reply, so the
    // snapshot's number and its content belong together.
    const uint64_t version = stream_update_id(*tick, "version");
    // A missing side reaches parse_depth_levels as a null pointer, so that function decides what
    // its absence means. An error on either side fails the whole book.
    auto bids = parse_depth_levels(document_member(*tick, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_depth_levels(document_member(*tick, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot book{symbol, version, std::move(*bids), std::move(*asks), stream_time(*tick, "ts")};
    // A level of zero quantity in a whole book is no level.
    drop_empty_levels(book);
    return book;
}

}  // namespace tarvex::exchanges::htx
