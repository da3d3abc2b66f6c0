// REST market data: the queries sent, the records read from the venue's results, the interval
// table, and every refusal of a result that does not read.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_market_data_test {

using model::MarketKind;
using namespace testing;

TEST(BybitMarketData, TickerReadsTheFirstRowForTheRequestedMarket) {
    ScriptedBybit venue;
    venue.ok(ticker_result);
    auto ticker = venue.adapter->ticker(btc_usdt);
    // The lines below dereference the result, which is valid on success alone, so a failure has to
    // stop the test here and print its error.
    ASSERT_TRUE(ticker) << ticker.error().to_string();
    EXPECT_EQ(*ticker, (model::Ticker{btc_usdt, dec("20533.13"), dec("20517.96"), dec("20527.77"), dec("11801.27771"), 0}));
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/market/tickers?category=spot&symbol=BTCUSDT");
    // Market data goes out unsigned: no key or signature header accompanies the query.
    EXPECT_TRUE(venue.last().headers.empty());
}

// An empty list is a well-formed answer with nothing in it and becomes not_found naming the
// market. A result of the wrong shape, or with an unreadable number, is a deserialization error
// whose text is compared exactly.
TEST(BybitMarketData, TickerRefusalsNameTheirCause) {
    struct Case {
        std::string_view result;
        model::ExchangeError error;
    };
    // Objects are read by key and arrays by position, and the texts differ accordingly: the row of
    // three strings is one short of four elements, while `[]` lacks the one element of the outer
    // struct. Prices must be strings, so the bare number 1 is refused, not converted.
    const Case cases[] = {
        {R"({"list":[]})", model::ExchangeError::not_found("no ticker for BTC/USDT")},
        {R"({"list":[{"lastPrice":"1","bid1Price":"","ask1Price":"1","volume24h":"1"}]})",
         model::ExchangeError::deserialization("invalid decimal : empty text")},
        {R"({"list":[{"lastPrice":"1","bid1Price":"1","ask1Price":"1"}]})",
         model::ExchangeError::deserialization("missing field `volume24h`")},
        {R"({"list":[["1","2","3"]]})",
         model::ExchangeError::deserialization("invalid length 3, expected struct RawTicker with 4 elements")},
        {R"({"list":[{"lastPrice":1,"bid1Price":"1","ask1Price":"1","volume24h":"1"}]})",
         model::ExchangeError::deserialization("invalid type: integer `1`, expected a string")},
        {R"({"list":{}})", model::ExchangeError::deserialization("invalid type: map, expected a sequence")},
        {R"({})", model::ExchangeError::deserialization("missing field `list`")},
        {R"([])", model::ExchangeError::deserialization("invalid length 0, expected struct TickerList with 1 element")},
        {R"(7)", model::ExchangeError::deserialization("invalid type: integer `7`, expected struct TickerList")},
        {R"(null)", model::ExchangeError::deserialization("invalid type: null, expected struct TickerList")},
    };
    for (const Case& c : cases) {
        // A new adapter per case keeps the replies and requests of one case out of the next.
        ScriptedBybit venue;
        venue.ok(c.result);
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), c.error) << c.result;
    }
    // The array forms read as the objects do.
    ScriptedBybit arrays;
    // From the outside in, the brackets are the result struct, its list and one row. The row's
    // fourth string is the volume, hence the 4 below.
    arrays.ok(R"([[["1","2","3","4"]]])");
    EXPECT_EQ(arrays.adapter->ticker(btc_usdt)->volume, dec("4"));
}

TEST(BybitMarketData, CandlesMapTheIntervalAndComeOldestFirst) {
    ScriptedBybit venue;
    venue.ok(kline_result);
    auto candles = venue.adapter->candles(btc_usdt, "1m", 200);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/market/kline?category=spot&symbol=BTCUSDT&interval=1&limit=200");
    // A candle is open, high, low, close, volume, start. The starts rise by 3600000, an hour in
    // milliseconds, although 1m was requested: the spacing of the rows is not checked against the
    // interval.
    EXPECT_EQ(*candles, (std::vector<model::Candle>{{17086.5, 17088, 16978, 17071.5, 6356, 1670601600000},
                                                    {17071.5, 17071.5, 17061, 17071, 4177, 1670605200000},
                                                    {17071, 17073, 17027, 17055.5, 268611, 1670608800000}}));
    // Hours are sent as minutes, so 4h becomes 4 * 60 = 240. Case matters: 1m is a minute and 1M a
    // month, and 1H, not being in the table, is not taken for 1h.
    const std::pair<std::string_view, std::string_view> table[] = {
        {"1m", "1"},  {"3m", "3"},   {"5m", "5"},   {"15m", "15"}, {"30m", "30"}, {"1h", "60"},  {"2h", "120"},
        {"4h", "240"}, {"6h", "360"}, {"12h", "720"}, {"1d", "D"}, {"1w", "W"},   {"1M", "M"},
        // Anything else goes out as given, encoded.
        {"15s", "15s"}, {"2m", "2m"}, {"", ""},   {"1H", "1H"},  {"a&b", "a%26b"}};
    for (const auto& [given, sent] : table) {
        ScriptedBybit linear(config_for(MarketKind::UsdMFutures));
        // An empty list is a success here and gives no candles, where a ticker would be not_found.
        // The limit of 0 is sent as given, neither dropped nor replaced by a default.
        linear.ok(R"({"list":[]})");
        EXPECT_TRUE(linear.adapter->candles(btc_usdt, given, 0)->empty());
        EXPECT_EQ(linear.last().url, "https://rest.test/v5/market/kline?category=linear&symbol=BTCUSDT&interval=" +
                                         std::string(sent) + "&limit=0");
    }
}

TEST(BybitMarketData, CandleRowsFailAtTheFirstFault) {
    struct Case {
        std::string_view result;
        std::string_view text;
    };
    // A row is start, open, high, low, close, volume, so five strings are too few. The start must
    // parse as an integer, which refuses 1.5e12. The other fields parse as floats, so NaN passes
    // the parser and is stopped by the candle check, as is a high of 1 under a low of 2. A good
    // first row does not save a list whose second row is bad.
    const Case cases[] = {
        {R"({"list":[["1000","1","1","1","1"]]})", "kline row too short"},
        {R"({"list":[["1.5e12","1","1","1","1","1"]]})", "kline start not an integer: invalid digit found in string"},
        {R"({"list":[["1000","1","1","2","1","1"]]})", "invalid candle: high must be >= low"},
        {R"({"list":[["1000","1","1","1","1","NaN"]]})", "invalid candle: volume must be finite"},
        {R"({"list":[["1000","x","1","1","1","1"]]})", "kline field not a number: invalid float literal"},
        {R"({"list":[["1000",1,"1","1","1","1"]]})", "invalid type: integer `1`, expected a string"},
        {R"({"list":[["2000","1","1","1","1","1"],"row"]})", "invalid type: string \"row\", expected a sequence"},
        {R"({"list":null})", "invalid type: null, expected a sequence"},
        {R"({"lists":[]})", "missing field `list`"},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.ok(c.result);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 1)), model::ExchangeError::deserialization(std::string(c.text)))
            << c.result;
    }
}

TEST(BybitMarketData, OrderBookPassesTheDepthThroughAndKeepsTheVenueOrder) {
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    venue.ok(book_result);
    auto book = venue.adapter->order_book(btc_usdt, 0);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/market/orderbook?category=linear&symbol=BTCUSDT&limit=0");
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usdt,
                                               5277055,
                                               {{dec("16638.27"), dec("0.305749")}, {dec("16638.10"), dec("1.2")}},
                                               {{dec("16638.64"), dec("0.008479")}},
                                               1672765737733}));
    struct Case {
        std::string_view result;
        std::optional<std::string_view> text;  // none: reads, with timestamp 0
    };
    // In the array form `u` comes first and `ts` second. With `[1]` the 1 fills `u`, `ts` falls
    // back to its default, and the third place is the first real gap, so the length reported is 2,
    // not 1. A level must have exactly two strings, and one too few and one too many give
    // different texts.
    const Case cases[] = {
        {R"({"u":1,"b":[],"a":[]})", std::nullopt},
        // "ts" takes its default in the array form too.
        {R"([1])", "invalid length 2, expected struct RawDepth with 4 elements"},
        {R"([1,2,[],[],5])", "invalid length 5, expected fewer elements in array"},
        {R"({"ts":1,"b":[],"a":[]})", "missing field `u`"},
        {R"({"u":-1,"b":[],"a":[]})", "invalid value: integer `-1`, expected u64"},
        {R"({"u":1,"b":[["1"]],"a":[]})", "invalid length 1, expected an array of length 2"},
        {R"({"u":1,"b":[["1","2","3"]],"a":[]})", "invalid length 3, expected fewer elements in array"},
        {R"({"u":1,"b":[["1",2]],"a":[]})", "invalid type: integer `2`, expected a string"},
        {R"({"u":1,"b":[["0","2"]],"a":[]})", "depth price not positive"},
        {R"({"u":1,"b":[],"a":[["1","-2"]]})", "depth quantity negative"},
        {R"({"u":1,"b":[["x","2"]],"a":[]})", "invalid decimal x: invalid character"},
    };
    for (const Case& c : cases) {
        ScriptedBybit v;
        v.ok(c.result);
        auto read = v.adapter->order_book(btc_usdt, 50);
        // The case without a text is the success path. It must leave the loop body here, because
        // failure_of below needs a result that holds an error.
        if (!c.text) {
            ASSERT_TRUE(read) << c.result;
            EXPECT_EQ(read->timestamp, 0);
            continue;
        }
        EXPECT_EQ(failure_of(read), model::ExchangeError::deserialization(std::string(*c.text))) << c.result;
    }
}

// In a whole book a level of zero quantity is no level: the snapshot keeps none.
TEST(BybitMarketData, OrderBookKeepsNoLevelOfZeroSize) {
    ScriptedBybit venue;
    // Zero is judged by value, not by text: 0, -0 and 0.000 are dropped alike, and -0 is not
    // refused as a negative quantity. One ask, 16639.00, and one bid, 16638.10, remain.
    venue.ok(R"({"s":"BTCUSDT","a":[["16638.64","0"],["16639.00","0.5"]],"b":[["16638.27","-0"],["16638.10","1.2"],["16638.00","0.000"]],"ts":5,"u":6})");
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 50),
              (model::OrderBookSnapshot{btc_usdt, 6, {{dec("16638.10"), dec("1.2")}}, {{dec("16639.00"), dec("0.5")}}, 5}));
}

}  // namespace bybit_market_data_test
}  // namespace tarvex::exchanges::bybit
