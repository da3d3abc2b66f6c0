// REST market data: what each operation asks for and how each reply reads.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_market_data_test {

using model::BookLevel;
using model::Candle;
using model::MarketKind;
using namespace testing;

// The result must hold an error. The reference points into it, so with a temporary result it is
// good only within the same expression, as in the comparisons below.
const model::ExchangeError& error_of(const auto& result) { return result.error(); }

// The two markets differ in host and path, while the limit is passed on as given, even an odd one
// such as 7.
TEST(BinanceMarketData, TheOrderBookAsksForTheDepthAndReadsTheLevelsInOrder) {
    ScriptedBinance spot;
    spot.rest->reply(200, std::string(depth_reply));
    auto book = spot.adapter->order_book(btc_usdt, 100);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://spot.rest.test/api/v3/depth?symbol=BTCUSDT&limit=100");
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usdt, 57, {BookLevel{dec("4"), dec("431")}},
                                               {BookLevel{dec("4.000002"), dec("12")}}, 0}));

    ScriptedBinance futures(config_for(MarketKind::UsdMFutures));
    // The reply carries two times so that the check can tell them apart: the timestamp must be
    // 1700, from T, and not 5, from E.
    futures.rest->reply(200, R"({"lastUpdateId":1,"E":5,"T":1700,"bids":[["1","0"]],"asks":[]})");
    auto with_time = futures.adapter->order_book(btc_usdt, 7);
    ASSERT_TRUE(with_time);
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://futures.rest.test/fapi/v1/depth?symbol=BTCUSDT&limit=7");
    EXPECT_EQ(with_time->timestamp, 1700);
    EXPECT_TRUE(with_time->bids.empty());  // a level of zero quantity is no level of a whole book
}

// A reply body and the exact error text it must give. The depth and the kline suites share it.
struct ReplyCase {
    std::string body;
    std::string error;
};

class BinanceDepthReply : public ::testing::TestWithParam<ReplyCase> {};

// The comparison is with a whole failed result, so a call that succeeds, or fails with another
// kind of error, does not pass either.
TEST_P(BinanceDepthReply, FailsWithTheReadersText) {
    ScriptedBinance venue;
    venue.rest->reply(200, GetParam().body);
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), std::unexpected(model::ExchangeError::deserialization(GetParam().error)));
}

// Faults of form carry a position and faults of value do not. In the first case the inner array
// closes at the 31st character, so a level with one element is reported at column 31. A missing
// field is reported at the closing brace, as at column 21 for {"bids":[],"asks":[]}. A price of
// zero is refused, and so is a negative quantity, but a quantity of zero is no fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, BinanceDepthReply,
    ::testing::Values(
        ReplyCase{R"({"lastUpdateId":1,"bids":[["1"]],"asks":[]})", "invalid length 1, expected an array of length 2 at line 1 column 31"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[["1","2","3"]],"asks":[]})", "trailing characters at line 1 column 36"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[[1,"2"]],"asks":[]})", "invalid type: integer `1`, expected a string at line 1 column 28"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[["abc","2"]],"asks":[]})", "invalid decimal abc: invalid character"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[["0","2"]],"asks":[]})", "depth price not positive"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[],"asks":[["1","-2"]]})", "depth quantity negative"},
        ReplyCase{R"({"bids":[],"asks":[]})", "missing field `lastUpdateId` at line 1 column 21"},
        ReplyCase{R"({"lastUpdateId":1,"asks":[]})", "missing field `bids` at line 1 column 28"},
        ReplyCase{R"({"lastUpdateId":-1,"bids":[],"asks":[]})", "invalid value: integer `-1`, expected u64 at line 1 column 18"},
        ReplyCase{R"({"lastUpdateId":1,"lastUpdateId":1,"bids":[],"asks":[]})", "duplicate field `lastUpdateId` at line 1 column 32"},
        ReplyCase{R"([1,[]])", "invalid length 2, expected struct RawDepth with 4 elements at line 1 column 6"},
        ReplyCase{R"("depth")", "invalid type: string \"depth\", expected struct RawDepth at line 1 column 7"},
        ReplyCase{R"({"lastUpdateId":1,"bids":[],"asks":[]} x)", "trailing characters at line 1 column 40"}));

// In a whole book a level of zero quantity is no level: the snapshot keeps none, whichever way
// the venue writes the zero.
TEST(BinanceMarketData, TheOrderBookKeepsNoLevelOfZeroQuantity) {
    ScriptedBinance venue;
    venue.rest->reply(200, R"({"lastUpdateId":9,"bids":[["5","0"],["4","1"],["3","-0"]],"asks":[["6","0.000"],["7","2"]]})");
    // Only the bid at 4 and the ask at 7 remain. The final 0 is the timestamp, which this reply
    // does not give.
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5),
              (model::OrderBookSnapshot{btc_usdt, 9, {BookLevel{dec("4"), dec("1")}}, {BookLevel{dec("7"), dec("2")}}, 0}));
}

// In the array form the position names the field: update id, bids, asks, then time. All four must
// be there, as the [1,[]] case above fails for having two.
TEST(BinanceMarketData, TheArrayFormOfADepthReplyReadsToo) {
    ScriptedBinance venue;
    venue.rest->reply(200, R"([3,[["1","2"]],[],99])");
    auto book = venue.adapter->order_book(btc_usdt, 5);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->last_update_id, 3u);
    EXPECT_EQ(book->timestamp, 99);
}

TEST(BinanceMarketData, CandlesSendTheIntervalUncheckedAndReadColumnsZeroToFive) {
    ScriptedBinance venue;
    venue.rest->reply(200, std::string(kline_reply)).reply(200, "[]").reply(200, "[]");
    auto candles = venue.adapter->candles(btc_usdt, "1h", 200);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // The row starts with the open time, but Candle keeps it last, after open, high, low, close
    // and volume.
    EXPECT_EQ(*candles, (std::vector<Candle>{{0.0163, 0.8, 0.0157, 0.016, 14.5, 900}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v3/klines?symbol=BTCUSDT&interval=1h&limit=200");
    // An interval of 30s and a limit of 0 go out unchanged, leaving it to the venue to judge them.
    // An empty array is a valid answer with no candles, not an error.
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "30s", 0), std::vector<Candle>{});
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://spot.rest.test/api/v3/klines?symbol=BTCUSDT&interval=30s&limit=0");

    ScriptedBinance futures(config_for(MarketKind::UsdMFutures));
    futures.rest->reply(200, "[]");
    ASSERT_TRUE(futures.adapter->candles(btc_usdt, "90m", 5));
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://futures.rest.test/fapi/v1/klines?symbol=BTCUSDT&interval=90m&limit=5");
}

class BinanceKlineRow : public ::testing::TestWithParam<ReplyCase> {};

// One bad row fails the call as a whole; the good rows before it are not returned.
TEST_P(BinanceKlineRow, FailsTheWholeCallWithTheRowsText) {
    ScriptedBinance venue;
    venue.rest->reply(200, GetParam().body);
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 3), std::unexpected(model::ExchangeError::deserialization(GetParam().error)));
}

// The cases follow a row through its checks: at least six columns, an integer open time, strings
// that parse as numbers, then a valid candle. 9223372036854775808 is one more than a signed 64-bit
// integer holds. NaN and inf do parse as numbers and are refused only by the candle's check. The
// last row has its six columns but the JSON breaks off, so the call still fails.
INSTANTIATE_TEST_SUITE_P(
    Faults, BinanceKlineRow,
    ::testing::Values(
        ReplyCase{R"([[1,"1","1","1","1"]])", "kline row too short"},
        ReplyCase{R"([[1.5,"1","1","1","1","1"]])", "kline open time not an integer"},
        ReplyCase{R"([["1","1","1","1","1","1"]])", "kline open time not an integer"},
        ReplyCase{R"([[9223372036854775808,"1","1","1","1","1"]])", "kline open time not an integer"},
        ReplyCase{R"([[1,1,"1","1","1","1"]])", "kline field not a string"},
        ReplyCase{R"([[1,"","1","1","1","1"]])", "kline field not a number: cannot parse float from empty string"},
        ReplyCase{R"([[1,"abc","1","1","1","1"]])", "kline field not a number: invalid float literal"},
        ReplyCase{R"([[1,"1","1","1","1"," 1"]])", "kline field not a number: invalid float literal"},
        ReplyCase{R"([[1,"1","1","2","1","1"]])", "invalid candle: high must be >= low"},
        ReplyCase{R"([[1,"1","1","1","1","-1"]])", "invalid candle: volume must be non-negative"},
        ReplyCase{R"([[1,"NaN","1","1","1","1"]])", "invalid candle: open, high, low, close must all be finite"},
        ReplyCase{R"([[1,"1","1","1","1","inf"]])", "invalid candle: volume must be finite"},
        // Row 2 fails: nothing is returned, and row 3 was only read as JSON.
        ReplyCase{R"([[1,"1","1","1","1","1"],[2,"1","0","1","1","1"],[3,"x","1","1","1","1"]])",
                  "invalid candle: high must be >= low"},
        ReplyCase{R"([[1,"1","1","1","1","1"],{"a":1}])", "invalid type: map, expected a sequence at line 1 column 25"},
        ReplyCase{R"({"code":0})", "invalid type: map, expected a sequence at line 1 column 0"},
        ReplyCase{R"([[1,"1","1","1","1","1",[)", "EOF while parsing a list at line 1 column 25"}));

TEST(BinanceMarketData, KlineEdgesPassAsTheyCome) {
    ScriptedBinance venue;
    // Unusual but valid input: a negative open time, an exponent (1e1 is 10), and a volume of -0,
    // which is not below zero and so passes where -1 is refused. The nested seventh column must be
    // well-formed JSON but is otherwise ignored.
    venue.rest->reply(200, R"([[-1,"1e1","10","10","10","-0",{"nested":[1,2,{"deep":null}]}]])");
    auto candles = venue.adapter->candles(btc_usdt, "1m", 1);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(*candles, (std::vector<Candle>{{10, 10, 10, 10, -0.0, -1}}));
}

TEST(BinanceMarketData, AHundredThousandKlineRowsReadInOrder) {
    std::string body = "[";
    // The rows are a minute apart and the last opens at 99,999 * 60,000 = 5,999,940,000, which is
    // beyond 32 bits, hence the 64-bit counter here and in the check below.
    for (int64_t i = 0; i < 100'000; ++i) {
        if (i > 0) body += ',';
        body += "[" + std::to_string(i * 60'000) +
                R"(,"100.5","101.0","99.5","100.0","12.5",1499644799999,"2434.19",308,"1756.87","28.46","0"])";
    }
    body += "]";
    ScriptedBinance venue;
    venue.rest->reply(200, body);
    auto candles = venue.adapter->candles(btc_usdt, "1m", 100'000);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), 100'000u);
    // With the count already checked, the last candle's open time shows that the rows kept their
    // order up to the end.
    EXPECT_EQ(candles->back(), (Candle{100.5, 101.0, 99.5, 100.0, 12.5, int64_t{99'999} * 60'000}));
}

TEST(BinanceMarketData, TheSpotTickerIsOneRequest) {
    ScriptedBinance venue;
    // The second reply is for the repeated call below. It has no closeTime, which is optional and
    // reads as 0.
    venue.rest->reply(200, std::string(spot_ticker_reply)).reply(200, R"({"lastPrice":"1","bidPrice":"1","askPrice":"1","volume":"1"})");
    EXPECT_EQ(venue.adapter->ticker(btc_usdt),
              (model::Ticker{btc_usdt, dec("4.000002"), dec("4"), dec("4.000002"), dec("8913.3"), 1499869899040}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v3/ticker/24hr?symbol=BTCUSDT");
    EXPECT_EQ(venue.adapter->ticker(btc_usdt)->timestamp, 0);  // without closeTime

    venue.rest->reply(200, R"({"lastPrice":"1","bidPrice":"1","askPrice":"1"})")
        .reply(200, R"({"lastPrice":"1","bidPrice":"x","askPrice":"1","volume":"1"})");
    // volume, unlike closeTime, is required. Column 47 is the closing brace, where the reader
    // knows that the field is missing.
    EXPECT_EQ(error_of(venue.adapter->ticker(btc_usdt)),
              model::ExchangeError::deserialization("missing field `volume` at line 1 column 47"));
    EXPECT_EQ(error_of(venue.adapter->ticker(btc_usdt)), model::ExchangeError::deserialization("invalid decimal x: invalid character"));
}

TEST(BinanceMarketData, TheFuturesTickerTakesBidAndAskFromTheBookTicker) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(200, std::string(futures_ticker_reply)).reply(200, std::string(book_ticker_reply));
    // The last price, volume and time come from the day ticker, the first reply, and bid and ask
    // from the second. The replies are queued in the order of the requests.
    EXPECT_EQ(venue.adapter->ticker(btc_usdt),
              (model::Ticker{btc_usdt, dec("6000.01"), dec("5999.90"), dec("6000.10"), dec("74.51"), 1591267299999}));
    // The count is checked fatally because the next lines index both requests.
    ASSERT_EQ(venue.rest->sent.size(), 2u);
    EXPECT_EQ(venue.rest->sent[0].url, "https://futures.rest.test/fapi/v1/ticker/24hr?symbol=BTCUSDT");
    EXPECT_EQ(venue.rest->sent[1].url, "https://futures.rest.test/fapi/v1/ticker/bookTicker?symbol=BTCUSDT");
}

// The day request comes first, and the book ticker is asked for only once that reply has been read
// without error.
TEST(BinanceMarketData, AFailingFuturesDayRequestSendsNoBookRequest) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(400, R"({"code":-1121,"msg":"Invalid symbol."})").reply(200, R"({"volume":"1"})");
    EXPECT_EQ(error_of(venue.adapter->ticker(btc_usdt)), model::ExchangeError::invalid_symbol("Invalid symbol."));
    // The failed call sent one request, so the second reply is still queued, and the next call
    // reads it as its day ticker.
    EXPECT_EQ(venue.rest->sent.size(), 1u);
    EXPECT_EQ(error_of(venue.adapter->ticker(btc_usdt)),
              model::ExchangeError::deserialization("missing field `lastPrice` at line 1 column 14"));
    // Two calls, two requests: a day ticker that arrives but cannot be read also stops the call
    // before the book request.
    EXPECT_EQ(venue.rest->sent.size(), 2u);

    // When the second reply is the faulty one, the call fails as a whole and returns no ticker
    // with only the day's values.
    venue.rest->reply(200, std::string(futures_ticker_reply)).reply(200, R"({"bidPrice":"1"})");
    EXPECT_EQ(error_of(venue.adapter->ticker(btc_usdt)),
              model::ExchangeError::deserialization("missing field `askPrice` at line 1 column 16"));
}

}  // namespace binance_market_data_test
}  // namespace tarvex::exchanges::binance
