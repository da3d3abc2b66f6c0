// The rows of a unified account's replies: the status tables of ordinary and strategy orders, the
// venue's nulls, and what does not read or convert.
#include "bitget/fixture.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_unified_rows_test {

using model::ExchangeError;
using model::OrderStatus;
using model::OrderType;
using namespace testing;

// The parse result is dereferenced unchecked, so the text must be well-formed JSON. The errors
// these tests expect arise after parsing, in the row readers and converters.
model::BufferedValue value(std::string_view text) { return std::move(*parse_stream_message(text)); }

// Takes an ordinary order through both steps, reading the row and converting it, and hands back
// the error of whichever step fails. A caller therefore sees what was refused but not at which
// step.
std::expected<model::Order, ExchangeError> ordinary(std::string_view members, BitgetLine line = BitgetLine::Futures) {
    // The members are spliced in straight after the quantity, so they must start with a comma and
    // leave the closing brace out: `,"orderStatus":"live"` completes a limit buy of 2.
    auto row = bitget_unified_order_row(value(R"({"orderId":"1","side":"buy","orderType":"limit","qty":"2")" +
                                              std::string(members) + "}"));
    if (!row) return std::unexpected(row.error());
    return bitget_unified_order_from_row(std::move(*row), btc_usdt, line);
}

// The strategy counterpart of ordinary(). The fixed part holds neither the status nor the trigger
// order type, so a caller supplies both, or omits one to see the refusal.
std::expected<model::Order, ExchangeError> strategy(std::string_view members) {
    // The row is wrapped in an array because the strategy reader takes the whole list; front()
    // below relies on this one object coming back as a row.
    auto rows = bitget_strategy_order_rows(value(R"([{"orderId":"1","side":"sell","qty":"2")" + std::string(members) + "}]"));
    if (!rows) return std::unexpected(rows.error());
    return bitget_strategy_order_from_row(std::move(rows->front()), btc_usdt);
}

TEST(BitgetUnifiedRows, TheStatusTablesReadTheVenuesTextsAndNothingElse) {
    // Ordinary orders accept both spellings of cancelled; the strategy table further down accepts
    // only the one with two l's.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, OrderStatus>>{
             {"live", OrderStatus::New},
             {"new", OrderStatus::New},
             {"partially_filled", OrderStatus::PartiallyFilled},
             {"filled", OrderStatus::Filled},
             {"cancelled", OrderStatus::Canceled},
             {"canceled", OrderStatus::Canceled}}) {
        // The raw string opens the quotes of the status value, so the closing quote has to be
        // appended here.
        auto order = ordinary(R"(,"orderStatus":")" + text + "\"");
        ASSERT_TRUE(order) << text;
        EXPECT_EQ(order->status, expected) << text;
    }
    for (const auto& [text, expected] : std::vector<std::pair<std::string, OrderStatus>>{
             {"pending", OrderStatus::New},
             {"submitting", OrderStatus::New},
             {"success", OrderStatus::Filled},
             {"failed", OrderStatus::Rejected},
             {"cancelled", OrderStatus::Canceled}}) {
        auto order = strategy(R"(,"triggerOrderType":"market","status":")" + text + "\"");
        ASSERT_TRUE(order) << text;
        EXPECT_EQ(order->status, expected) << text;
        // The type comes from the trigger order type, so "market" gives StopMarket whatever the
        // status says.
        EXPECT_EQ(order->order_type, OrderType::StopMarket);
    }
    // The classic texts, and any other, are not the unified account's.
    for (const auto& [members, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"(,"orderStatus":"init")", R"(unknown status "init")"},
             {R"(,"orderStatus":"full_fill")", R"(unknown status "full_fill")"},
             {R"(,"orderStatus":"LIVE")", R"(unknown status "LIVE")"}}) {
        // The whole error is compared, including the quoted text that was refused. "LIVE" fails
        // where "live" passes, so matching is case-sensitive.
        EXPECT_EQ(failure_of(ordinary(members)), ExchangeError::deserialization(expected)) << members;
    }
    // "live" and "canceled" are good ordinary statuses yet fail here, so merging the two tables
    // would break these cases. The last row has a valid status, which leaves the trigger order
    // type as the only cause.
    for (const auto& [members, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"(,"triggerOrderType":"market","status":"live")", R"(unknown strategy status "live")"},
             {R"(,"triggerOrderType":"market","status":"canceled")", R"(unknown strategy status "canceled")"},
             {R"(,"triggerOrderType":"stop","status":"pending")", R"(unknown trigger order type "stop")"}}) {
        EXPECT_EQ(failure_of(strategy(members)), ExchangeError::deserialization(expected)) << members;
    }
}

TEST(BitgetUnifiedRows, IdsAmountsAndPrices) {
    // A row without an order id is named by its client id; "feeDetail" entries may be null.
    auto row = bitget_unified_order_row(value(
        R"({"orderId":null,"clientOid":"c-1","side":"sell","orderType":"limit","qty":"2","orderStatus":"partially_filled","cumExecQty":"0.5","price":"10","avgPrice":"9.5","feeDetail":[{"feeCoin":null,"fee":null}]})"));
    // The streamed error() is evaluated only when the assertion fails, so it is not called on a
    // row that was read.
    ASSERT_TRUE(row) << row.error().to_string();
    auto order = bitget_unified_order_from_row(std::move(*row), btc_usdt, BitgetLine::Spot);
    // An expected that holds an error compares unequal to an order, so no separate check for
    // success is needed.
    EXPECT_EQ(order, (model::Order{"c-1", "c-1", btc_usdt, model::Side::Sell, OrderType::Limit, OrderStatus::PartiallyFilled,
                                   dec("2"), dec("0.5"), dec("10"), dec("9.5")}));
    // Only a spot market buy is sized by its quote amount.
    for (const auto& [line, side, quantity] : std::vector<std::tuple<BitgetLine, std::string, std::string>>{
             {BitgetLine::Spot, "buy", "0.0372"}, {BitgetLine::Spot, "sell", "2"}, {BitgetLine::Futures, "buy", "2"}}) {
        // The three amounts differ so that the result shows its source: 0.0372 is the executed
        // quantity and 2 is `qty`. The spot buy must yield the first, the other two cases the
        // second.
        auto market = bitget_unified_order_row(value(R"({"orderId":"1","side":")" + side +
                                                     R"(","orderType":"market","qty":"2","amount":"100","cumExecQty":"0.0372","orderStatus":"filled"})"));
        EXPECT_EQ(bitget_unified_order_from_row(std::move(*market), btc_usdt, line)->quantity, dec(quantity)) << side;
    }
    // A stop market row's trigger order price is not its price.
    auto stop = strategy(R"(,"status":"pending","triggerOrderType":"market","triggerOrderPrice":"5")");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->price, std::nullopt);
}

TEST(BitgetUnifiedRows, WhatDoesNotRead) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"({"side":"buy","orderType":"limit","qty":"1","orderStatus":"live"})", "missing field `orderId`"},
             {R"({"orderId":"1","side":"buy","orderType":"limit","orderStatus":"live"})", "missing field `qty`"},
             {R"({"orderId":1,"side":"buy","orderType":"limit","qty":"1","orderStatus":"live"})",
              "invalid type: integer `1`, expected a string"},
             {R"({"orderId":"1","side":null,"orderType":"limit","qty":"1","orderStatus":"live"})",
              "invalid type: null, expected a string"}}) {
        // Only the reading step runs here. An absent `orderId` is refused, although a null one
        // beside a client id passes in the test above, and the number 1 is not turned into a
        // string.
        EXPECT_EQ(failure_of(bitget_unified_order_row(value(text))), ExchangeError::deserialization(expected)) << text;
    }
    // An empty object is valid JSON, so it gets past value() and is refused by the reader for not
    // being an array.
    EXPECT_EQ(failure_of(bitget_strategy_order_rows(value("{}"))),
              ExchangeError::deserialization("invalid type: map, expected a sequence"));
    EXPECT_EQ(failure_of(strategy(R"(,"status":"pending")")), ExchangeError::deserialization("missing field `triggerOrderType`"));
    // "x" is a valid string, so the row still reads and front() has something to return; the
    // decimal is parsed only on conversion, which is where the error must appear.
    auto bad_qty = bitget_strategy_order_rows(
        value(R"([{"orderId":"1","side":"sell","qty":"x","status":"pending","triggerOrderType":"limit"}])"));
    EXPECT_EQ(failure_of(bitget_strategy_order_from_row(std::move(bad_qty->front()), btc_usdt)),
              ExchangeError::deserialization("invalid decimal x: invalid character"));
}

}  // namespace bitget_unified_rows_test
}  // namespace tarvex::exchanges::bitget
