// REST market data: the product book, the candles (granularity table, window in Unix seconds,
// rows reversed, starts scaled to milliseconds) and the ticker, with the readers of their
// replies' members.
#include <algorithm>
#include <utility>

#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/candle_time.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// Each adapter call here builds a path and query, sends them with coinbase_get, and reads the
// members it needs out of the returned document into model types. Every call passes static lists
// of member names that match what its readers look up, so the two have to change together. A
// failure at any step ends the call with that error, and no partial book or list is returned. The
// coinbase_ readers sit outside the unnamed namespace and work on a BufferedValue alone, without
// an adapter or a request.
struct Granularity {
    std::string_view name;
    int64_t seconds;
};

// The venue's candle widths by interval text, matched whole and case-sensitively. An interval
// of any other width is refused: the venue would answer it with hourly candles.
std::optional<Granularity> market_granularity(std::string_view interval) {
    // The name goes into the query as it stands and the seconds size the requested window, so the
    // two must agree in each row. "1H" or "4h" matches no row and yields none.
    constexpr std::pair<std::string_view, Granularity> widths[] = {
        {"1m", {"ONE_MINUTE", 60}},   {"5m", {"FIVE_MINUTE", 300}}, {"15m", {"FIFTEEN_MINUTE", 900}},
        {"30m", {"THIRTY_MINUTE", 1800}}, {"1h", {"ONE_HOUR", 3600}},  {"2h", {"TWO_HOUR", 7200}},
        {"6h", {"SIX_HOUR", 21600}},  {"1d", {"ONE_DAY", 86400}}};
    // The texts are distinct, so the order of the rows does not affect the result.
    for (const auto& [text, width] : widths)
        if (interval == text) return width;
    return std::nullopt;
}

model::ExchangeError market_deserialization(std::string_view text) { return model::ExchangeError::deserialization(std::string(text)); }

// One price or volume of a candle row: a JSON string holding a float.
std::expected<double, model::ExchangeError> market_candle_float(const BufferedValue& row, std::string_view key) {
    // The expected holds a pointer to the text, hence the double dereference below: one for the
    // expected, one for the pointer.
    auto text = coinbase_string_field(row, key);
    if (!text) return std::unexpected(std::move(text.error()));
    auto number = parse_f64_text(**text);
    if (!number) {
        // The key is put into the message so that the faulty column can be told from the error, as
        // in "candle high not a number: " followed by the parser's reason.
        std::string message = "candle ";
        message.append(key).append(" not a number: ").append(number.error());
        return std::unexpected(model::ExchangeError::deserialization(std::move(message)));
    }
    return *number;
}

// One level of the book, or none for a placeholder row (price and size both zero), which stands
// for no level and leaves the reply's other levels standing.
std::expected<std::optional<model::BookLevel>, model::ExchangeError> market_book_level(const BufferedValue& element) {
    // There are three outcomes: an error, a success holding a level, and a success holding none.
    // Callers must test the expected first and then the optional inside it.
    auto price = stream_decimal(element, "price", KeyForm::Quoted);
    if (!price) return std::unexpected(std::move(price.error()));
    auto size = stream_decimal(element, "size", KeyForm::Quoted);
    if (!size) return std::unexpected(std::move(size.error()));
    // This test has to precede level_fault: a row with both numbers zero is skipped here, while a
    // row that is not a placeholder goes on to be judged and can fail the whole side.
    if (placeholder_level(*price, *size)) return std::nullopt;
    // level_fault gives a null pointer when it finds nothing wrong, otherwise the text that
    // becomes the error message.
    if (const char* fault = level_fault(*price, *size)) return std::unexpected(market_deserialization(fault));
    return model::BookLevel{*price, *size};
}

}  // namespace

// Obtains the error by running the ordinary member read on a default BufferedValue, so the wording
// stays the same as that of a failed read. The error is taken without a test, which relies on a
// default value having no member to find.
model::ExchangeError coinbase_missing_field(std::string_view key) {
    auto missing = stream_text(BufferedValue{}, key, KeyForm::Quoted);
    return std::move(missing.error());
}

// Callers dereference the pointer straight after testing the expected, so a success must always
// carry a real string.
std::expected<const std::string*, model::ExchangeError> coinbase_string_field(const BufferedValue& value, std::string_view key) {
    return stream_text(value, key, KeyForm::Quoted);
}

// Takes a pointer so that the result of document_member can be passed on unchecked: an absent
// member and one that is not a list give the same "missing levels" error. An empty list is a valid
// side with no levels. Levels keep the order of the reply.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> coinbase_book_levels(const BufferedValue* member) {
    if (member == nullptr || member->kind() != Kind::List) return std::unexpected(market_deserialization("missing levels"));
    std::vector<model::BookLevel> levels;
    // The list size is an upper bound, since placeholder rows add nothing.
    levels.reserve(member->as_list().size());
    for (const BufferedValue& element : member->as_list()) {
        auto level = market_book_level(element);
        if (!level) return std::unexpected(std::move(level.error()));
        // The first dereference opens the expected, the second the optional; a placeholder row
        // fails the test and is passed over.
        if (*level) levels.push_back(**level);
    }
    return levels;
}

// Fails on the first member that is absent or unreadable, so a candle is built only from a start
// and five numbers that were all read.
std::expected<model::Candle, model::ExchangeError> coinbase_candle_row(const BufferedValue& row) {
    auto start_text = coinbase_string_field(row, "start");
    if (!start_text) return std::unexpected(std::move(start_text.error()));
    // The venue names its buckets in Unix seconds; candles carry milliseconds.
    std::expected<int64_t, std::string_view> start = parse_i64_text(**start_text);
    // The scaled value goes back into the same expected, so a parse failure and a failure of the
    // scaling both reach the one check below. A start of "1700000000" becomes 1700000000000.
    if (start) start = candle_start_from_seconds(*start);
    if (!start) return std::unexpected(model::ExchangeError::deserialization("candle start not an integer: " + std::string(start.error())));
    double values[5];
    // The order of the keys is the order in which values[0] to values[4] are handed to
    // Candle::create. Moving a key here without moving the argument would swap two prices
    // silently.
    constexpr std::string_view keys[] = {"open", "high", "low", "close", "volume"};
    for (size_t i = 0; i < 5; ++i) {
        auto number = market_candle_float(row, keys[i]);
        if (!number) return std::unexpected(std::move(number.error()));
        values[i] = *number;
    }
    // Candle::create can still refuse numbers that parsed. As they came from the reply, its
    // refusal is reported as a deserialization error.
    auto candle = model::Candle::create(values[0], values[1], values[2], values[3], values[4], *start);
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> CoinbaseAdapter::order_book(const model::Symbol& symbol,
                                                                                   uint32_t depth) {
    const std::string query = "product_id=" + percent_encode(coinbase_product_id(symbol)) + "&limit=" + std::to_string(depth);
    // The lists mirror the nesting of the reply, with bids and asks inside pricebook, and are
    // static because only their address is passed on.
    static constexpr model::KeptMember side_members[] = {{"bids"}, {"asks"}};
    static constexpr model::KeptValue sides{side_members};
    static constexpr model::KeptMember book_members[] = {{"pricebook", &sides}};
    static constexpr model::KeptValue book{book_members};
    auto document = coinbase_get(*this, "/api/v3/brokerage/product_book", query, &book);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* pricebook = document_member(*document, "pricebook");
    if (pricebook == nullptr) return std::unexpected(market_deserialization("missing pricebook"));
    // A null result of document_member is allowed here, because coinbase_book_levels turns it into
    // its own error.
    auto bids = coinbase_book_levels(document_member(*pricebook, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = coinbase_book_levels(document_member(*pricebook, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot snapshot{symbol, 0, std::move(*bids), std::move(*asks), 0};
    drop_empty_levels(snapshot);  // a level of nothing in a whole book is no level
    return snapshot;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> CoinbaseAdapter::candles(const model::Symbol& symbol,
                                                                                  std::string_view interval,
                                                                                  uint32_t limit) {
    const std::optional<Granularity> granularity = market_granularity(interval);
    // The refusal comes before the clock is read or anything is sent.
    if (!granularity) return std::unexpected(unmatched_candle_interval(coinbase_venue().display_name, interval));
    const int64_t end = static_cast<int64_t>(setup_.clock() / 1000);
    // With the clock at 1700000000000, "1h" and a limit of 100, end is 1700000000 and start is
    // 1700000000 - 3600 * 100 = 1699640000. The product is taken in 64 bits: the widest candle
    // times the largest uint32_t is about 3.7e14, which fits.
    const int64_t start = end - granularity->seconds * static_cast<int64_t>(limit);
    const std::string path = "/api/v3/brokerage/products/" + percent_encode(coinbase_product_id(symbol)) + "/candles";
    const std::string query = "granularity=" + std::string(granularity->name) + "&start=" + std::to_string(start) +
                              "&end=" + std::to_string(end);
    // These are the names coinbase_candle_row looks up; a member it starts to read has to be added
    // here as well.
    static constexpr model::KeptMember row_members[] = {{"start"}, {"open"}, {"high"}, {"low"}, {"close"}, {"volume"}};
    static constexpr model::KeptValue row{row_members};
    static constexpr model::KeptMember candles_members[] = {{"candles", &row}};
    static constexpr model::KeptValue candles_keep{candles_members};
    auto document = coinbase_get(*this, path, query, &candles_keep);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* rows = document_member(*document, "candles");
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(market_deserialization("missing candles"));
    std::vector<model::Candle> candles;
    candles.reserve(rows->as_list().size());
    for (const BufferedValue& row : rows->as_list()) {
        auto candle = coinbase_candle_row(row);
        // One unreadable row fails the whole call, so the caller does not get a series with a
        // silent gap.
        if (!candle) return std::unexpected(std::move(candle.error()));
        candles.push_back(*candle);
    }
    // The venue lists the newest candle first.
    std::ranges::reverse(candles);
    return candles;
}

// The last price comes from the first entry of trades, while the best bid and ask are members of
// the document itself. All three are required.
std::expected<model::Ticker, model::ExchangeError> CoinbaseAdapter::ticker(const model::Symbol& symbol) {
    const std::string path = "/api/v3/brokerage/products/" + percent_encode(coinbase_product_id(symbol)) + "/ticker";
    static constexpr model::KeptMember trade_members[] = {{"price"}};
    static constexpr model::KeptValue trade{trade_members};
    static constexpr model::KeptMember ticker_members[] = {{"trades", &trade}, {"best_bid"}, {"best_ask"}};
    static constexpr model::KeptValue ticker_keep{ticker_members};
    // One trade is enough, since only the first entry is read.
    auto document = coinbase_get(*this, path, "limit=1", &ticker_keep);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* trades = document_member(*document, "trades");
    // The list is tested for being present, a list and not empty before front() is called, which
    // is undefined on an empty vector.
    const BufferedValue* first =
        trades != nullptr && trades->kind() == Kind::List && !trades->as_list().empty() ? &trades->as_list().front() : nullptr;
    const BufferedValue* price = first != nullptr ? document_member(*first, "price") : nullptr;
    // Every way of having no price ends here: no trades, an empty list, a trade without the
    // member, or a price that is not a JSON string.
    if (price == nullptr || price->kind() != Kind::Text) return std::unexpected(market_deserialization("missing last price"));
    auto last = parse_decimal(price->as_text());
    if (!last) return std::unexpected(std::move(last.error()));
    auto bid = stream_decimal(*document, "best_bid", KeyForm::Quoted);
    if (!bid) return std::unexpected(std::move(bid.error()));
    auto ask = stream_decimal(*document, "best_ask", KeyForm::Quoted);
    if (!ask) return std::unexpected(std::move(ask.error()));
    // Nothing read from this reply fills the last two fields, so they are set to zero.
    return model::Ticker{symbol, *last, *bid, *ask, model::Decimal{}, 0};
}

}  // namespace tarvex::exchanges::coinbase
