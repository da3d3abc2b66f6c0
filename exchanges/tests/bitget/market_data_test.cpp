// REST market data: the candles, the ticker and the book snapshot from the venue's replies, with
// their paths and queries by market and the readers' failures.
#include "bitget/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_market_data_test {

using model::BookLevel;
using model::MarketKind;
using namespace testing;

// The first part checks how rows are read, the second how interval names are translated for the
// two markets.
TEST(BitgetCandles, RequestTheMappedGranularityAndKeepTheRowsOrder) {
    ScriptedBitget spot;
    spot.reply_data(candles_data);
    auto candles = spot.adapter->candles(btc_usdt, "15m", 500);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), 2u);
    // The rows are 60000 ms apart although 15m was requested: the reply is scripted, and the
    // interval affects nothing but the URL. The earlier row stays first, as the venue sent it.
    EXPECT_EQ(candles->at(0).timestamp, 1656604800000);
    EXPECT_EQ(candles->at(0).open, 37834.5);
    EXPECT_EQ(candles->at(0).high, 37849.5);
    EXPECT_EQ(candles->at(0).low, 37773.5);
    EXPECT_EQ(candles->at(0).close, 37773.5);
    EXPECT_EQ(candles->at(0).volume, 428.3462);
    EXPECT_EQ(candles->at(1).timestamp, 1656604860000);
    EXPECT_EQ(spot.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/spot/market/candles?symbol=BTCUSDT&granularity=15min&limit=500");

    // A new venue for each interval means that entry 0 of the sent list is the request just made.
    // An empty list is a valid reply and gives a successful, empty result. EXPECT is used because
    // ASSERT cannot appear in a lambda that returns a value.
    const auto sent_for = [](MarketKind market, std::string_view interval) {
        ScriptedBitget venue(config_for(market));
        venue.reply_data("[]");
        EXPECT_TRUE(venue.adapter->candles(btc_usdt, interval, 7));
        return venue.rest->sent.at(0).url;
    };
    const std::string spot_base = "https://rest.bitget.test/api/v2/spot/market/candles?symbol=BTCUSDT&granularity=";
    // On spot, minutes gain "min", 1d becomes 1day and 1w becomes 1week. Texts without a mapping,
    // such as 2m, 90s and 1M, are passed on unchanged rather than refused, which leaves the
    // decision to the venue.
    for (const auto& [interval, sent] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"1m", "1min"}, {"3m", "3min"}, {"5m", "5min"}, {"15m", "15min"}, {"30m", "30min"}, {"1d", "1day"},
             {"1w", "1week"}, {"1h", "1h"}, {"4h", "4h"}, {"2m", "2m"}, {"90s", "90s"}, {"1M", "1M"}})
        EXPECT_EQ(sent_for(MarketKind::Spot, interval), spot_base + std::string(sent) + "&limit=7") << interval;
    // The futures line has its own texts and refuses the spot ones.
    const std::string mix_base = "https://rest.bitget.test/api/v2/mix/market/candles?symbol=BTCUSDT&granularity=";
    // Here hours, days and weeks take a capital letter, so 4h goes out as 4H where spot keeps 4h.
    // Minutes, 1M and the utc forms pass unchanged, and productType follows the limit.
    for (const auto& [interval, sent] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"1m", "1m"}, {"3m", "3m"}, {"5m", "5m"}, {"15m", "15m"}, {"30m", "30m"}, {"1h", "1H"}, {"4h", "4H"},
             {"6h", "6H"}, {"12h", "12H"}, {"1d", "1D"}, {"1w", "1W"}, {"1M", "1M"}, {"1Dutc", "1Dutc"},
             {"1Wutc", "1Wutc"}, {"2m", "2m"}})
        EXPECT_EQ(sent_for(MarketKind::UsdMFutures, interval), mix_base + std::string(sent) + "&limit=7&productType=USDT-FUTURES")
            << interval;
}

// No partial result is returned: one unreadable row turns the whole call into an error.
TEST(BitgetCandles, TheFirstBadRowFailsTheWholeBackfill) {
    struct Case {
        std::string data;
        std::string expected;
    };
    // Rows hold time, open, high, low, close and volume. In the first case row one is whole and
    // row two has five fields, so the call still fails. In the second, high 1 lies below low 2.
    // The case with a bare 3 shows that numbers must arrive as strings.
    const Case cases[] = {
        {R"([["1","1","2","0.5","1.5","3"],["2","1","2","0.5","1.5"]])", "deserialization error: kline row too short"},
        {R"([["1","1","1","2","1.5","3"]])", "deserialization error: invalid candle: high must be >= low"},
        {R"([["1.5","1","2","0.5","1.5","3"]])", "deserialization error: kline ts not an integer: invalid digit found in string"},
        {R"([["1","x","2","0.5","1.5","3"]])", "deserialization error: kline field not a number: invalid float literal"},
        {R"([["1","1","2","0.5","1.5",3]])", "deserialization error: invalid type: integer `3`, expected a string"},
        {R"({"rows":[]})", "deserialization error: invalid type: map, expected a sequence"},
    };
    for (const Case& c : cases) {
        // A new venue per case keeps one scripted reply from reaching another case.
        ScriptedBitget venue;
        venue.reply_data(c.data);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 2)).to_string(), c.expected) << c.data;
    }
}

// The result carries the symbol as the caller gave it, not one read from the reply.
TEST(BitgetTicker, ReadsTheFirstRowForTheCallersMarket) {
    ScriptedBitget spot;
    spot.reply_data(ticker_data);
    EXPECT_EQ(spot.adapter->ticker(btc_usdt),
              (model::Ticker{btc_usdt, dec("34413.1"), dec("34413"), dec("34413.2"), dec("120.5"), 1625125755277}));
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/market/tickers?symbol=BTCUSDT");

    ScriptedBitget futures(config_for(MarketKind::UsdMFutures));
    // Later rows are read, so they must be whole, but their values are never looked at.
    futures.reply_data(R"([["1","2","3","4"],["x","y","z","w","-9"]])");
    // The lower case survives in both the URL and the result, so the adapter does not normalise
    // the caller's spelling.
    const model::Symbol lower{"btc", "usdt"};
    EXPECT_EQ(futures.adapter->ticker(lower), (model::Ticker{lower, dec("1"), dec("2"), dec("3"), dec("4"), 0}));
    EXPECT_EQ(futures.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/mix/market/ticker?symbol=btcusdt&productType=USDT-FUTURES");
}

TEST(BitgetTicker, Failures) {
    struct Case {
        std::string data;
        model::ExchangeError expected;
    };
    // An empty list means there is no such ticker and is reported as not found, unlike malformed
    // replies. The empty bid takes its expected error from parse_decimal itself, so the two cannot
    // drift apart. A numeric time is refused for its type, although an unreadable time string is
    // accepted below.
    const Case cases[] = {
        {"[]", model::ExchangeError::not_found("no ticker for BTC/USDT")},
        {R"([{"lastPr":"1","askPr":"3","baseVolume":"4"}])", model::ExchangeError::deserialization("missing field `bidPr`")},
        {R"([{"lastPr":"1","bidPr":"","askPr":"3","baseVolume":"4"}])", failure_of(parse_decimal(""))},
        {R"([{"lastPr":"1","bidPr":"2","askPr":"3","baseVolume":"4","ts":5}])",
         model::ExchangeError::deserialization("invalid type: integer `5`, expected a string")},
        {R"([{"lastPr":"1","lastPr":"1"}])", model::ExchangeError::deserialization("duplicate field `lastPr`")},
        {R"([["1","2","3"]])", model::ExchangeError::deserialization("invalid length 3, expected struct RawTicker with 5 elements")},
        {R"(["x"])", model::ExchangeError::deserialization("invalid type: string \"x\", expected struct RawTicker")},
        {"{}", model::ExchangeError::deserialization("invalid type: map, expected a sequence")},
    };
    for (const Case& c : cases) {
        ScriptedBitget venue;
        venue.reply_data(c.data);
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), c.expected) << c.data;
    }
    // The cases above compare error values, so the printed form is checked separately here.
    EXPECT_EQ(model::ExchangeError::not_found("no ticker for BTC/USDT").to_string(), "not found: no ticker for BTC/USDT");
    // The time reads leniently: a sign is allowed, anything else gives 0.
    for (const auto& [ts, expected] : std::vector<std::pair<std::string_view, int64_t>>{
             {"+12", 12}, {"-12", -12}, {"", 0}, {"1.5", 0}, {"99999999999999999999", 0}}) {
        ScriptedBitget venue;
        // The raw string ends just after the opening quote of the time value, and the last piece
        // closes that quote, the row and the list.
        venue.reply_data(R"([{"lastPr":"1","bidPr":"2","askPr":"3","baseVolume":"4","ts":")" + std::string(ts) + "\"}]");
        EXPECT_EQ(venue.adapter->ticker(btc_usdt)->timestamp, expected) << ts;
    }
}

TEST(BitgetBook, ReadsTheLevelsInOrderAndTheTimeAsUpdateId) {
    ScriptedBitget spot;
    spot.reply_data(book_data);
    // The reply's single time fills both the update id and the timestamp, which is why
    // 1695710946294 appears twice.
    const model::OrderBookSnapshot expected{btc_usdt, 1695710946294, {BookLevel{dec("29999"), dec("0.5")}},
                                            {BookLevel{dec("30002"), dec("0.25")}, BookLevel{dec("30003.5"), dec("1")}},
                                            1695710946294};
    // A depth of 0 is sent as it stands, neither dropped from the query nor replaced by a default.
    EXPECT_EQ(spot.adapter->order_book(btc_usdt, 0), expected);
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/market/orderbook?symbol=BTCUSDT&limit=0");

    ScriptedBitget futures(config_for(MarketKind::UsdMFutures));
    futures.reply_data(merge_depth_data);
    auto book = futures.adapter->order_book(btc_usdt, 50);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->bids, (std::vector<BookLevel>{{dec("26346.5"), dec("0.16")}, {dec("26346"), dec("1.2")}}));
    EXPECT_EQ(futures.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/mix/market/merge-depth?symbol=BTCUSDT&productType=USDT-FUTURES&limit=50");

    // The argument is the raw tail of the JSON object, including its leading comma, or empty to
    // leave the time out. A failed read yields 99 and 99, a pair that none of the checks expects,
    // so it shows up as a mismatch.
    const auto times = [](std::string_view ts_member) {
        ScriptedBitget v;
        v.reply_data(R"({"bids":[],"asks":[])" + std::string(ts_member) + "}");
        auto read = v.adapter->order_book(btc_usdt, 1);
        return read ? std::pair{read->last_update_id, read->timestamp} : std::pair{uint64_t{99}, int64_t{99}};
    };
    // The id is read as unsigned and the time as signed, independently, from the same text. So -5
    // gives id 0 but time -5.
    EXPECT_EQ(times(R"(,"ts":"-5")"), (std::pair{uint64_t{0}, int64_t{-5}}));
    EXPECT_EQ(times(R"(,"ts":"+7")"), (std::pair{uint64_t{7}, int64_t{7}}));
    // This is the largest uint64 value: it fits the id but overflows the signed time, which
    // becomes 0.
    EXPECT_EQ(times(R"(,"ts":"18446744073709551615")"), (std::pair{UINT64_MAX, int64_t{0}}));
    EXPECT_EQ(times(""), (std::pair{uint64_t{0}, int64_t{0}}));
}

TEST(BitgetBook, Failures) {
    struct Case {
        std::string data;
        model::ExchangeError expected;
    };
    // A level must have exactly two string elements, so lengths 1 and 3 fail with different texts.
    // The book itself may come as an array of three elements, which is why four elements and none
    // at all are refused by length, while null is refused by type.
    const Case cases[] = {
        {R"({"asks":[]})", model::ExchangeError::deserialization("missing field `bids`")},
        {R"({"bids":[],"asks":[],"ts":1})", model::ExchangeError::deserialization("invalid type: integer `1`, expected a string")},
        {R"({"bids":[["1"]],"asks":[]})",
         model::ExchangeError::deserialization("invalid length 1, expected an array of length 2")},
        {R"({"bids":[["1","2","3"]],"asks":[]})",
         model::ExchangeError::deserialization("invalid length 3, expected fewer elements in array")},
        {R"({"bids":[["1",2]],"asks":[]})", model::ExchangeError::deserialization("invalid type: integer `2`, expected a string")},
        {R"({"bids":[],"asks":[["x","1"]]})", failure_of(parse_decimal("x"))},
        {R"({"bids":[],"bids":[],"asks":[]})", model::ExchangeError::deserialization("duplicate field `bids`")},
        {R"([[],[],"1",4])", model::ExchangeError::deserialization("invalid length 4, expected fewer elements in array")},
        {"[]", model::ExchangeError::deserialization("invalid length 0, expected struct RawDepth with 3 elements")},
        {"null", model::ExchangeError::deserialization("invalid type: null, expected struct RawDepth")},
    };
    for (const Case& c : cases) {
        ScriptedBitget venue;
        venue.reply_data(c.data);
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)), c.expected) << c.data;
    }
}

// A zero quantity means that nothing rests at the price, so the level is left out. Negative
// quantities and prices that are not positive make the whole snapshot fail.
TEST(BitgetBook, ASnapshotKeepsNoEmptyLevelAndRefusesAnImpossibleOne) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        ScriptedBitget venue(config_for(market));
        // Both "-0" and "0.00" count as zero, so the minus sign alone does not make a quantity
        // negative. Of three bids 29997 is left, and of two asks 30003.5. The asks come first in
        // the text, which shows that members are matched by name.
        venue.reply_data(R"({"asks":[["30002","0"],["30003.5","1"]],"bids":[["29999","-0"],["29998","0.00"],["29997","2"]],"ts":"3"})");
        const model::OrderBookSnapshot expected{btc_usdt, 3, {BookLevel{dec("29997"), dec("2")}},
                                                {BookLevel{dec("30003.5"), dec("1")}}, 3};
        EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), expected);
    }
    // Each entry has a single defect, on one side of the book, so the expected text points at one
    // check. A price of exactly 0 is refused, unlike a quantity of 0.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"bids":[["29999","-1"]],"asks":[]})", "depth quantity negative"},
        {R"({"bids":[],"asks":[["30002","-0.5"]]})", "depth quantity negative"},
        {R"({"bids":[["-99","1"]],"asks":[]})", "depth price not positive"},
        {R"({"bids":[],"asks":[["0","1"]]})", "depth price not positive"},
    };
    for (const auto& [data, text] : refused) {
        ScriptedBitget venue;
        venue.reply_data(data);
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)), model::ExchangeError::deserialization(std::string(text)))
            << data;
    }
}

// The symbol and interval contain characters with a meaning in a URL. Unescaped, "&limit=1" would
// add a second limit and "#" would start a fragment, cutting off the rest of the query.
TEST(BitgetMarketData, CallerTextsStayOneQueryValue) {
    ScriptedBitget venue;
    // One reply is queued for each of the two calls below.
    venue.reply_data("[]").reply_data("[]");
    const model::Symbol odd{"BTC&limit=1", "USDT#"};
    // An empty reply is a success for candles but not for the ticker, which needs a row. Both
    // calls still send a request, and the URLs are what matters here.
    EXPECT_TRUE(venue.adapter->candles(odd, "1m&x=y", 3));
    EXPECT_FALSE(venue.adapter->ticker(odd));
    // The ampersand becomes %26, the equals sign %3D and the hash %23. The one real limit is the 3
    // passed by the caller.
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/spot/market/candles?symbol=BTC%26limit%3D1USDT%23&granularity=1m%26x%3Dy"
              "&limit=3");
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.bitget.test/api/v2/spot/market/tickers?symbol=BTC%26limit%3D1USDT%23");
}

}  // namespace bitget_market_data_test
}  // namespace tarvex::exchanges::bitget
