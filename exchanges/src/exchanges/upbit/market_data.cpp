// REST market data: the ticker, the book of every unit the venue sends, and the candles by the
// interval's path, oldest first.
#include <algorithm>

#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/utc_time.hpp"

namespace tarvex::exchanges::upbit {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// The venue's candle widths. An interval it has none of is refused: candles of another width
// would seed a backfill with bars taken for the interval's own.
constexpr std::pair<std::string_view, std::string_view> candle_paths[] = {
    {"1m", "/v1/candles/minutes/1"},   {"3m", "/v1/candles/minutes/3"},   {"5m", "/v1/candles/minutes/5"},
    {"15m", "/v1/candles/minutes/15"}, {"30m", "/v1/candles/minutes/30"}, {"1h", "/v1/candles/minutes/60"},
    {"4h", "/v1/candles/minutes/240"}, {"1d", "/v1/candles/days"},        {"1w", "/v1/candles/weeks"},
};

// The first element of a reply list, or none for anything else and an empty list.
const BufferedValue* market_first_element(const BufferedValue& reply) {
    if (reply.kind() != Kind::List || reply.as_list().empty()) return nullptr;
    return &reply.as_list().front();
}

std::string market_display(const model::Symbol& symbol) { return symbol.base + "/" + symbol.quote; }

}  // namespace

std::optional<std::string_view> upbit_candle_path(std::string_view interval) {
    for (const auto& [ours, path] : candle_paths)
        if (interval == ours) return path;
    return std::nullopt;
}

std::expected<model::Candle, model::ExchangeError> upbit_candle_row(const BufferedValue& row) {
    const bool object = row.kind() == Kind::Object && !row.as_object().empty();
    // The candle's start is its UTC date and time; "timestamp" is the time of its last trade.
    const std::string* start_text = object ? optional_stream_text(row, "candle_date_time_utc") : nullptr;
    const std::optional<int64_t> start = start_text != nullptr ? utc_seconds_time_ms(*start_text) : std::nullopt;
    if (!start) return std::unexpected(model::ExchangeError::deserialization("candle timestamp missing"));
    double values[5];
    constexpr std::string_view keys[] = {"opening_price", "high_price", "low_price", "trade_price",
                                         "candle_acc_trade_volume"};
    for (size_t i = 0; i < 5; ++i) {
        auto number = upbit_float_field(row, keys[i]);
        if (!number) return std::unexpected(std::move(number.error()));
        values[i] = *number;
    }
    auto candle = model::Candle::create(values[0], values[1], values[2], values[3], values[4], *start);
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

std::expected<model::Ticker, model::ExchangeError> UpbitAdapter::ticker(const model::Symbol& symbol) {
    static constexpr model::KeptMember ticker_members[] = {{"trade_price"}, {"acc_trade_volume_24h"}, {"trade_timestamp"}};
    static constexpr model::KeptValue ticker_keep{ticker_members};
    auto reply =
        upbit_public_request(*this, "/v1/ticker", encoded_query({{"markets", upbit_market_code(symbol)}}), &ticker_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* first = market_first_element(*reply);
    if (first == nullptr) return std::unexpected(model::ExchangeError::not_found("no ticker for " + market_display(symbol)));
    auto price = upbit_decimal_field(*first, "trade_price");
    if (!price) return std::unexpected(std::move(price.error()));
    const model::Decimal volume = upbit_decimal_field(*first, "acc_trade_volume_24h").value_or(model::Decimal{});
    return model::Ticker{symbol, *price, *price, *price, volume, stream_time(*first, "trade_timestamp")};
}

std::expected<model::OrderBookSnapshot, model::ExchangeError> UpbitAdapter::order_book(const model::Symbol& symbol, uint32_t) {
    // The venue sends the units it has; the depth is neither sent nor applied.
    static constexpr model::KeptMember unit_members[] = {{"bid_price"}, {"bid_size"}, {"ask_price"}, {"ask_size"}};
    static constexpr model::KeptValue unit{unit_members};
    static constexpr model::KeptMember book_members[] = {{"orderbook_units", &unit}, {"timestamp"}};
    static constexpr model::KeptValue book_keep{book_members};
    auto reply =
        upbit_public_request(*this, "/v1/orderbook", encoded_query({{"markets", upbit_market_code(symbol)}}), &book_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* first = market_first_element(*reply);
    if (first == nullptr) return std::unexpected(model::ExchangeError::not_found("no book for " + market_display(symbol)));
    const BufferedValue* units = find_member(*first, "orderbook_units");
    if (units == nullptr || units->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing orderbook_units"));
    model::OrderBookSnapshot book{symbol, 0, {}, {}, stream_time(*first, "timestamp")};
    book.bids.reserve(units->as_list().size());
    book.asks.reserve(units->as_list().size());
    for (const BufferedValue& unit : units->as_list()) {
        constexpr std::string_view keys[] = {"bid_price", "bid_size", "ask_price", "ask_size"};
        model::Decimal values[4];
        for (size_t i = 0; i < 4; ++i) {
            auto value = upbit_decimal_field(unit, keys[i]);
            if (!value) return std::unexpected(std::move(value.error()));
            values[i] = *value;
        }
        // A level no book can hold ends the reading as a field that does not read does.
        for (size_t i = 0; i < 4; i += 2) {
            if (const char* fault = upbit_unit_side_fault(values[i], values[i + 1]))
                return std::unexpected(model::ExchangeError::deserialization(fault));
        }
        book.bids.push_back(model::BookLevel{values[0], values[1]});
        book.asks.push_back(model::BookLevel{values[2], values[3]});
    }
    // A unit's side of zero size is no level of the book.
    drop_empty_levels(book);
    return book;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> UpbitAdapter::candles(const model::Symbol& symbol,
                                                                            std::string_view interval, uint32_t limit) {
    // Refused before anything is sent, the market check included.
    const std::optional<std::string_view> path = upbit_candle_path(interval);
    if (!path) return std::unexpected(unmatched_candle_interval(upbit_venue().display_name, interval));
    const std::string count = std::to_string(limit);
    static constexpr model::KeptMember row_members[] = {{"candle_date_time_utc"}, {"opening_price"}, {"high_price"},
                                                        {"low_price"},            {"trade_price"},   {"candle_acc_trade_volume"}};
    static constexpr model::KeptValue row_keep{row_members};
    auto reply = upbit_public_request(*this, *path,
                                      encoded_query({{"market", upbit_market_code(symbol)}, {"count", count}}), &row_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization("missing candles"));
    auto candles = convert_rows<model::Candle>(reply->as_list(), upbit_candle_row);
    if (!candles) return candles;
    // The venue lists the newest row first.
    std::ranges::reverse(*candles);
    return candles;
}

}  // namespace tarvex::exchanges::upbit
