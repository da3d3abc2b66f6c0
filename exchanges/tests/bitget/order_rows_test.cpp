// The order and asset rows: their readers in both record forms, the conversion tables and the
// texts of every failure.
#include "bitget/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_order_rows_test {

using model::OrderStatus;
using model::OrderType;
using namespace testing;

// The parse result is dereferenced with no check, so the text must be well-formed JSON. Tests of
// failures therefore use text that parses but has the wrong shape or content.
model::BufferedValue value(std::string_view text) { return std::move(*parse_stream_message(text)); }

// Runs both stages on one row: the reader, which takes a list and so needs the added brackets,
// then the conversion. An error of either stage comes back the same way, so a test that expects a
// failure must tell the stages apart by the message. The row text must not be blank, since front()
// needs a row.
std::expected<model::Order, model::ExchangeError> converted(std::string_view row_text, const model::Symbol& symbol = btc_usdt,
                                                    BitgetLine line = BitgetLine::Spot) {
    auto rows = bitget_order_rows(value("[" + std::string(row_text) + "]"));
    if (!rows) return std::unexpected(rows.error());
    return bitget_order_from_row(std::move(rows->front()), symbol, line);
}

// Builds a valid limit buy of size 1 and puts the extra members before the closing brace. They
// must start with a comma or be empty, and must not repeat a member already present, because the
// reader rejects duplicates.
std::string row(std::string_view members) {
    return R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","size":"1")" + std::string(members) + "}";
}

// Several venue words share one status: "new", "live" and "init" all read as New, and both
// spellings of cancelled read as Canceled.
TEST(BitgetOrderRows, TheTablesOfSidesTypesAndStatuses) {
    for (const auto& [status, expected] : std::vector<std::pair<std::string_view, OrderStatus>>{
             {"new", OrderStatus::New},
             {"live", OrderStatus::New},
             {"init", OrderStatus::New},
             {"partially_filled", OrderStatus::PartiallyFilled},
             {"filled", OrderStatus::Filled},
             {"full_fill", OrderStatus::Filled},
             {"canceled", OrderStatus::Canceled},
             {"cancelled", OrderStatus::Canceled}}) {
        auto order = converted(R"({"orderId":"1","side":"sell","orderType":"market","status":")" + std::string(status) +
                               R"(","size":"1"})");
        ASSERT_TRUE(order) << status;
        EXPECT_EQ(order->status, expected) << status;
        EXPECT_EQ(order->side, model::Side::Sell);
        EXPECT_EQ(order->order_type, OrderType::Market);
    }
    // The row with type "stop" and status "bad" has two faults and must report the type, which
    // fixes the order of the conversions. The tab and the NUL in a status are escaped in the
    // message, so raw control characters do not reach the error text. An empty size leaves nothing
    // between "decimal" and the colon.
    for (const auto& [members, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"({"orderId":"1","side":"BUY","orderType":"limit","status":"new","size":"1"})", R"(unknown side "BUY")"},
             {R"({"orderId":"1","side":"buy","orderType":"stop","status":"bad","size":"1"})", R"(unknown order type "stop")"},
             {R"({"orderId":"1","side":"buy","orderType":"limit","status":"expired","size":"1"})",
              R"(unknown status "expired")"},
             {R"({"orderId":"1","side":"buy","orderType":"limit","status":"a\tb\u0000","size":"1"})",
              R"(unknown status "a\tb\0")"},
             {R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","size":""})", "invalid decimal : empty text"},
             {R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","size":"x"})",
              "invalid decimal x: invalid character"}})
        EXPECT_EQ(failure_of(converted(members)), model::ExchangeError::deserialization(expected)) << members;
}

// Missing, empty and zero members must give the same order, so that callers have one way to see
// that a price or client id is not there.
TEST(BitgetOrderRows, OptionalAmountsAndPrices) {
    auto bare = converted(row(""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->client_order_id, std::nullopt);
    EXPECT_EQ(bare->filled_quantity, model::Decimal{});
    EXPECT_EQ(bare->price, std::nullopt);
    EXPECT_EQ(bare->average_price, std::nullopt);
    // A price of "0" means no price, and an empty client id means none. The word "null" as a text
    // in baseVolume counts as zero filled instead of failing as an invalid decimal.
    auto zeros = converted(row(R"(,"clientOid":"","price":"0","priceAvg":"0","baseVolume":"null")"));
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros->client_order_id, std::nullopt);
    EXPECT_EQ(zeros->price, std::nullopt);
    EXPECT_EQ(zeros->average_price, std::nullopt);
    EXPECT_EQ(zeros->filled_quantity, model::Decimal{});
    // row() already gives a size, so the second one is a duplicate and the reader refuses the row
    // before any conversion.
    auto full = converted(row(R"(,"clientOid":"c","price":"10.50","priceAvg":"-1","baseVolume":"0.25","size":"1e-3")"));
    EXPECT_EQ(failure_of(full), model::ExchangeError::deserialization("duplicate field `size`"));
    // The same members with size given once. The exponent form 1e-3 is read as 0.001.
    auto read = converted(R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","size":"1e-3","clientOid":"c",)"
                          R"("price":"10.50","priceAvg":"-1","baseVolume":"0.25"})");
    ASSERT_TRUE(read) << failure_of(read).to_string();
    EXPECT_EQ(read->client_order_id, std::optional<std::string>("c"));
    EXPECT_EQ(read->quantity, dec("0.001"));
    EXPECT_EQ(read->price, dec("10.50"));
    // An average of -1 is dropped like a zero one, while the row itself still converts.
    EXPECT_EQ(read->average_price, std::nullopt);
    EXPECT_EQ(read->filled_quantity, dec("0.25"));
}

TEST(BitgetOrderRows, ASpotMarketBuyIsReadInTheBaseItBought) {
    // The venue's "size" of a spot market buy is the quote it spends (8 USDT here).
    const std::string buy = R"({"orderId":"1","side":"buy","orderType":"market","status":"partially_filled",)"
                            R"("size":"8.0000","baseVolume":"0.0003","priceAvg":"26256.0"})";
    auto spot = converted(buy);
    ASSERT_TRUE(spot) << failure_of(spot).to_string();
    // The quantity comes from baseVolume, 0.0003, and not from size. Taking size here would report
    // 8 BTC for an order that spends 8 USDT.
    EXPECT_EQ(spot->quantity, dec("0.0003"));
    EXPECT_EQ(spot->filled_quantity, dec("0.0003"));
    EXPECT_EQ(spot->average_price, dec("26256.0"));
    // Nothing bought yet: no base amount at all, never the quote.
    auto unfilled = converted(R"({"orderId":"1","side":"buy","orderType":"market","status":"new","size":"8"})");
    ASSERT_TRUE(unfilled);
    EXPECT_EQ(unfilled->quantity, model::Decimal{});
    // A futures market buy and a spot market sell are sized in the base.
    auto futures = converted(buy, btc_usdt, BitgetLine::Futures);
    ASSERT_TRUE(futures);
    EXPECT_EQ(futures->quantity, dec("8"));
    // For a sell the two amounts stay apart: size 0.5 is the quantity and baseVolume 0.2 is the
    // filled part.
    auto sell = converted(R"({"orderId":"1","side":"sell","orderType":"market","status":"new","size":"0.5","baseVolume":"0.2"})");
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->quantity, dec("0.5"));
    EXPECT_EQ(sell->filled_quantity, dec("0.2"));
}

// On the futures line a row with tradeSide "close" carries the side of the position, so the
// order's own side is the opposite one.
TEST(BitgetOrderRows, AHedgeCloseNamesThePositionItCloses) {
    struct Case {
        BitgetLine line;
        std::string_view side;
        std::string_view trade_side;
        model::Side expected;
    };
    // Among these values "close" alone turns the side round; "open", "sell_single" and an empty
    // text leave it. The last case shows that the spot line keeps the side even with "close".
    const Case cases[] = {
        {BitgetLine::Futures, "buy", "close", model::Side::Sell},   // closes a long
        {BitgetLine::Futures, "sell", "close", model::Side::Buy},   // closes a short
        {BitgetLine::Futures, "buy", "open", model::Side::Buy},
        {BitgetLine::Futures, "sell", "sell_single", model::Side::Sell},
        {BitgetLine::Futures, "buy", "", model::Side::Buy},
        {BitgetLine::Spot, "buy", "close", model::Side::Buy},
    };
    for (const Case& c : cases) {
        auto order = converted(R"({"orderId":"1","side":")" + std::string(c.side) +
                                   R"(","orderType":"limit","status":"new","size":"1","tradeSide":")" +
                                   std::string(c.trade_side) + R"("})",
                               btc_usdt, c.line);
        ASSERT_TRUE(order) << c.side << " " << c.trade_side;
        EXPECT_EQ(order->side, c.expected) << c.side << " " << c.trade_side;
    }
}

// When a row has no price above zero and nothing filled, its priceAvg is taken as the limit price
// and the average is left empty. Otherwise an order that has not traded would appear to have an
// average fill price.
TEST(BitgetOrderRows, AnUnfilledRowMayCarryItsLimitPriceAsTheAverage) {
    struct Case {
        // Written without a leading comma; the loop adds it before calling row().
        std::string_view members;
        std::optional<std::string_view> price;
        std::optional<std::string_view> average;
    };
    // With baseVolume 0 and no price, 1600 moves to the price. A price of "0" counts as missing,
    // so it moves there too. With a real price of 1599 both values stay where they are, although
    // nothing is filled. With 0.1 filled, 1600 is a true average and the price stays empty.
    const Case cases[] = {
        {R"("priceAvg":"1600","baseVolume":"0")", "1600", std::nullopt},
        {R"("price":"0","priceAvg":"1600")", "1600", std::nullopt},
        {R"("price":"1599","priceAvg":"1600")", "1599", "1600"},
        {R"("priceAvg":"1600","baseVolume":"0.1")", std::nullopt, "1600"},
        {R"("priceAvg":"0")", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rule does not depend on the line, so each case must give the same result on both.
        for (BitgetLine line : {BitgetLine::Spot, BitgetLine::Futures}) {
            auto order = converted(row("," + std::string(c.members)), btc_usdt, line);
            ASSERT_TRUE(order) << c.members;
            EXPECT_EQ(order->price, c.price ? std::optional(dec(*c.price)) : std::nullopt) << c.members;
            EXPECT_EQ(order->average_price, c.average ? std::optional(dec(*c.average)) : std::nullopt) << c.members;
        }
    }
}

// "state" stands in for "status" and "instId" for "symbol". A row that has both keys of a pair
// fails as a duplicate, named after the first key, instead of one value silently winning.
TEST(BitgetOrderRows, TheSymbolAndStatusAreAlsoReadUnderTheirSecondKeys) {
    auto state = converted(R"({"orderId":"1","side":"buy","orderType":"limit","state":"live","size":"1"})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, OrderStatus::New);
    const std::vector<std::pair<std::string_view, std::string_view>> failures = {
        {R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","state":"live","size":"1"})",
         "duplicate field `status`"},
        {R"({"symbol":"A","instId":"B","orderId":"1","side":"buy","orderType":"limit","status":"new","size":"1"})",
         "duplicate field `symbol`"},
        {R"({"side":"buy","orderType":"limit","status":"new","size":"1"})", "missing field `orderId`"},
        {R"({"orderId":"1","side":"buy","orderType":"limit","size":"1"})", "missing field `status`"},
        {R"({"orderId":1,"side":"buy","orderType":"limit","status":"new","size":"1"})",
         "invalid type: integer `1`, expected a string"},
        {R"("x")", "invalid type: string \"x\", expected struct RawOrder"},
        {R"(["BTCUSDT","1","","buy","limit"])", "invalid length 5, expected struct RawOrder with 11 elements"},
    };
    // The conversion is not called here, so each of these failures comes from the reader alone.
    for (const auto& [text, expected] : failures)
        EXPECT_EQ(failure_of(bitget_order_rows(value("[" + std::string(text) + "]"))), model::ExchangeError::deserialization(std::string(expected)))
            << text;
    EXPECT_EQ(failure_of(bitget_order_rows(value("{}"))), model::ExchangeError::deserialization("invalid type: map, expected a sequence"));
    // The array form holds the members in field order.
    auto rows = bitget_order_rows(value(R"([["ETHBTC","5","c","sell","market","filled","2","2","0","3"]])"));
    ASSERT_TRUE(rows);
    auto orders = bitget_orders_from_rows(std::move(*rows), std::nullopt, BitgetLine::Spot);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->at(0).symbol, (model::Symbol{"ETH", "BTC"}));
    // The average of 3 stays an average with nothing filled, because the row has a price of its
    // own, 2.
    EXPECT_EQ(orders->at(0).average_price, dec("3"));
}

TEST(BitgetOrderRows, AListTakesTheGivenMarketOrSplitsEachRowsOwn) {
    auto rows = bitget_order_rows(value(R"([{"symbol":"ETHBTC","orderId":"1","side":"buy","orderType":"limit","status":"new","size":"1"},)"
                                        R"({"instId":"ABCXYZ","orderId":"2","side":"buy","orderType":"limit","status":"new","size":"1"},)"
                                        R"({"orderId":"3","side":"buy","orderType":"limit","status":"new","size":"1"}])"));
    ASSERT_TRUE(rows);
    // The rows are passed without a move because the same list is converted twice more below.
    auto own = bitget_orders_from_rows(*rows, std::nullopt, BitgetLine::Spot);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->at(0).symbol, (model::Symbol{"ETH", "BTC"}));
    // A text that cannot be split becomes the base with an empty quote, and a row with no symbol
    // gets two empty parts. Neither fails the list.
    EXPECT_EQ(own->at(1).symbol, (model::Symbol{"ABCXYZ", ""}));
    EXPECT_EQ(own->at(2).symbol, (model::Symbol{"", ""}));
    // A given market replaces the symbol of each row, including the two that name another one.
    auto given = bitget_orders_from_rows(*rows, btc_usdt, BitgetLine::Spot);
    ASSERT_TRUE(given);
    for (const model::Order& o : *given) EXPECT_EQ(o.symbol, btc_usdt);
    // One row that does not convert fails the whole list.
    rows->at(1).side = "x";
    EXPECT_EQ(failure_of(bitget_orders_from_rows(*rows, std::nullopt, BitgetLine::Spot)), model::ExchangeError::deserialization(R"(unknown side "x")"));
}

TEST(BitgetOrderRows, TheStreamStepStopsAtTheFirstFailure) {
    const std::string bad = R"({"orderId":"2","side":"sel","orderType":"limit","status":"new","size":"1"})";
    // A good row follows the bad one, so the failure is not merely the end of the list.
    model::BufferedValue rows = value("[" + row("") + "," + bad + "," + row("") + "]");
    model::BufferedList& list = rows.as_list();
    std::optional<model::ExchangeError> error;
    // The step moves this iterator itself: the second call below gets the second row without the
    // test advancing anything.
    auto next = list.begin();
    auto first = bitget_next_stream_order(next, list.end(), BitgetLine::Spot, error);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->symbol, (model::Symbol{"", ""}));
    // An empty result has two meanings. Here error is set, so the row failed; at the end of the
    // list it stays empty. Callers must look at error before they take an empty result as the end.
    EXPECT_FALSE(bitget_next_stream_order(next, list.end(), BitgetLine::Spot, error));
    EXPECT_EQ(error, model::ExchangeError::deserialization(R"(unknown side "sel")"));
    // A fresh variable is needed, since error still holds the failure of the second row.
    std::optional<model::ExchangeError> none;
    auto end = list.end();
    EXPECT_FALSE(bitget_next_stream_order(end, list.end(), BitgetLine::Spot, none));
    EXPECT_FALSE(none);
}

TEST(BitgetAssetRows, EveryRowIsABalance) {
    // Amounts that are missing count as zero; the coin is the one member this row needs.
    auto asset = read_raw_asset(value(R"({"coin":"BTC"})"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(bitget_asset_balance(*asset), (model::Balance{"BTC", {}, {}}));
    // The array form. An amount that is not a number, "x", becomes zero and the balance is kept,
    // unlike an order's size, where the same text fails the row.
    auto odd = read_raw_asset(value(R"(["ETH","x","2.5"])"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(bitget_asset_balance(*odd), (model::Balance{"ETH", {}, dec("2.5")}));
    // The reader has an error type of its own, so its text is compared through display() and not
    // as an exchange error.
    EXPECT_EQ(read_raw_asset(value(R"({"available":"1"})")).error().display(), "missing field `coin`");
    EXPECT_EQ(read_raw_asset(value("1")).error().display(), "invalid type: integer `1`, expected struct RawAsset");
}

}  // namespace bitget_order_rows_test
}  // namespace tarvex::exchanges::bitget
