// REST market data: candle types and rows, the 20-level book and the 24-hour statistics, with
// their readers' failures.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_market_data_test {

using model::Candle;
using model::MarketKind;
using namespace testing;

// Returns what follows the first question mark. On a URL without one, find gives npos and npos + 1
// wraps to 0, so the whole URL comes back and a comparison with a bare query fails.
std::string query_of(const net::HttpRequest& request) { return request.url.substr(request.url.find('?') + 1); }

// The first twelve pairs are translated, as 1h to 1hour; the last five are intervals without a
// translation and go out as they came. Case counts: 1m becomes 1min, while 1M stays 1M. In the
// last pair the & and = are escaped, otherwise the interval would add a parameter x of its own to
// the query.
TEST(KucoinCandles, IntervalsMapToTheVenuesTypesAndOthersGoOutEncoded) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1m", "1min"},  {"3m", "3min"},   {"5m", "5min"},  {"15m", "15min"}, {"30m", "30min"}, {"1h", "1hour"},
        {"2h", "2hour"}, {"4h", "4hour"},  {"6h", "6hour"}, {"12h", "12hour"}, {"1d", "1day"},  {"1w", "1week"},
        {"45s", "45s"},  {"8h", "8h"},     {"2d", "2d"},    {"1M", "1M"},     {"1m&x=1", "1m%26x%3D1"}};
    for (const auto& [interval, type] : cases) {
        ScriptedKucoin venue;
        venue.rest->reply(200, ok("[]"));
        EXPECT_EQ(venue.adapter->candles(btc_usdt, interval, 500), std::vector<Candle>{});
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        // The limit of 500 leaves no trace in the address: a spot request names the market and the
        // type and nothing else.
        EXPECT_EQ(sent.url, "https://spot.rest.test/api/v1/market/candles?symbol=BTC-USDT&type=" + std::string(type));
        EXPECT_TRUE(sent.headers.empty());
    }
}

// The result runs from the older candle to the newer, here 1545904920000 and then one minute
// later, so a newest-first reply has to be turned round on the way.
TEST(KucoinCandles, RowsComeNewestFirstAndTheirStartsAreScaledFromSeconds) {
    ScriptedKucoin venue;
    venue.rest->reply(200, candles_reply);
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 2),
              (std::vector<Candle>{{0.058, 0.072, 0.058, 0.072, 0.103, 1545904920000},
                                   {0.058, 0.058, 0.049, 0.049, 0.018, 1545904980000}}));

    ScriptedKucoin seven;
    // Distinct values show which column lands where. The spot row is time, open, close, high, low,
    // volume and a seventh column the candle does not use; the model wants open, high, low, close,
    // volume, start. So 10, 11, 12, 9, 5 becomes 10, 12, 9, 11, 5, and 1706630400 seconds times
    // 1000 give 1706630400000.
    seven.rest->reply(200, ok(R"([["1706630400","10","11","12","9","5","55"]])"));
    EXPECT_EQ(seven.adapter->candles(btc_usdt, "1m", 1), (std::vector<Candle>{{10, 12, 9, 11, 5, 1706630400000}}));
}

TEST(KucoinCandles, TheMarketTextKeepsItsCaseAndIsEncoded) {
    ScriptedKucoin venue;
    venue.rest->reply(200, ok("[]")).reply(200, ok("[]"));
    ASSERT_TRUE(venue.adapter->candles({"eth", "usdt"}, "1h", 1));
    // Left as they are, the & would end the symbol parameter and the # would start a fragment,
    // which is not sent to a server. The hyphen joining the two halves stays plain.
    ASSERT_TRUE(venue.adapter->candles({"A&B", "C#"}, "1h", 1));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/market/candles?symbol=eth-usdt&type=1hour");
    EXPECT_EQ(query_of(venue.rest->sent.at(1)), "symbol=A%26B-C%23&type=1hour");
}

// One malformed reply: rows is the JSON placed in the envelope's data, not a list in the later
// cases, and error is the full text expected, compared for equality.
struct RowCase {
    std::string rows;
    std::string error;
};

// No partial list is returned: in the first case row one is good and row two lacks a column, and
// the call still fails as a whole.
TEST(KucoinCandles, TheFirstBadRowFailsTheWholeReply) {
    // A time must fit a signed 64-bit integer before and after scaling. 9223372036854775808 is one
    // past the maximum and fails as read; 9223372036854776 reads well, but times 1000 it exceeds
    // 9223372036854775807 and gets the same text. NaN and inf do parse as floats, so the candle's
    // own check refuses them, as it does a high of 9 under a low of 11.
    const RowCase cases[] = {
        {R"([["1","1","1","1","1","1"],["2","1","1","1","1"]])", "kline row too short"},
        {R"([[" 1500","1","1","1","1","1"]])", "kline time not an integer: invalid digit found in string"},
        {R"([["1500.0","1","1","1","1","1"]])", "kline time not an integer: invalid digit found in string"},
        {R"([["","1","1","1","1","1"]])", "kline time not an integer: cannot parse integer from empty string"},
        {R"([["9223372036854775808","1","1","1","1","1"]])", "kline time not an integer: number too large to fit in target type"},
        {R"([["-9223372036854775809","1","1","1","1","1"]])", "kline time not an integer: number too small to fit in target type"},
        // Seconds whose milliseconds leave the range.
        {R"([["9223372036854776","1","1","1","1","1"]])", "kline time not an integer: number too large to fit in target type"},
        {R"([["-9223372036854776","1","1","1","1","1"]])", "kline time not an integer: number too small to fit in target type"},
        {R"([["1","","1","1","1","1"]])", "kline field not a number: cannot parse float from empty string"},
        {R"([["1","1","1","1","x","1"]])", "kline field not a number: invalid float literal"},
        {R"([["1","1"," 1","1","1","1"]])", "kline field not a number: invalid float literal"},
        // The close column is read after high and low: a bad low wins over a bad close.
        {R"([["1","1","x","1","y","1"]])", "kline field not a number: invalid float literal"},
        {R"([["1","10","10","9","11","1"]])", "invalid candle: high must be >= low"},
        {R"([["1","10","10","12","9","-1"]])", "invalid candle: volume must be non-negative"},
        {R"([["1","NaN","10","12","9","1"]])", "invalid candle: open, high, low, close must all be finite"},
        {R"([["1","10","10","12","9","inf"]])", "invalid candle: volume must be finite"},
        {R"([["1","1","1","1","1",1]])", "invalid type: integer `1`, expected a string"},
        {R"({"a":1})", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {R"(["1"])", "invalid type: string \"1\", expected a sequence"},
    };
    for (const RowCase& c : cases) {
        ScriptedKucoin venue;
        venue.rest->reply(200, ok(c.rows));
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 1)), model::ExchangeError::deserialization(c.error)) << c.rows;
    }
}

TEST(KucoinOrderBook, TheTwentyLevelBookWithItsSequence) {
    ScriptedKucoin venue;
    venue.rest->reply(200, depth_reply);
    const model::OrderBookSnapshot expected{
        btc_usdt, 14610502970,
        {{dec("66976.4"), dec("0.69109872")}, {dec("66976.3"), dec("0.14377")}},
        {{dec("66976.5"), dec("0.05408199")}, {dec("66976.8"), dec("0.0005")}},
        1729176273859};
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), expected);
    // The caller asked for a depth of 5, yet the path is that of the fixed 20-level book: the
    // depth does not shape the request.
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/market/orderbook/level2_20?symbol=BTC-USDT");
}

// Sequence faults are of two kinds. Text that is not an unsigned 64-bit number counts as 0 and the
// book is still delivered; a value that is not a JSON string fails the reply. The time is similar:
// absent it reads as 0, null it is refused.
TEST(KucoinOrderBook, SequenceAndTimeFallBackToZeroAndShapesAreChecked) {
    // A leading plus is accepted, a lone plus is not. 18446744073709551615 is the largest value
    // and passes; one more falls back to 0 instead of wrapping.
    const std::pair<std::string_view, uint64_t> sequences[] = {
        {R"("+42")", 42}, {R"("-7")", 0}, {R"("12a")", 0}, {R"("")", 0}, {R"("+")", 0}, {R"("18446744073709551616")", 0},
        {R"("18446744073709551615")", UINT64_MAX}};
    for (const auto& [sequence, id] : sequences) {
        ScriptedKucoin venue;
        venue.rest->reply(200, ok(R"({"sequence":)" + std::string(sequence) + R"(,"bids":[],"asks":[]})"));
        auto book = venue.adapter->order_book(btc_usdt, 20);
        ASSERT_TRUE(book) << sequence;
        EXPECT_EQ(book->last_update_id, id) << sequence;
        EXPECT_EQ(book->timestamp, 0);
    }
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"sequence":5,"bids":[],"asks":[]})", "invalid type: integer `5`, expected a string"},
        {R"({"bids":[]})", "missing field `asks`"},
        {R"({"time":null,"bids":[],"asks":[]})", "invalid type: null, expected i64"},
        {R"({"bids":[["1","2","3"]],"asks":[]})", "invalid length 3, expected fewer elements in array"},
        {R"({"bids":[["x","2"]],"asks":[]})", "invalid decimal x: "},
        {R"([1,"2",[]])", "invalid length 3, expected struct RawDepth with 4 elements"},
        {R"("book")", "invalid type: string \"book\", expected struct RawDepth"},
    };
    for (const auto& [data, message] : refused) {
        ScriptedKucoin venue;
        venue.rest->reply(200, ok(data));
        const model::ExchangeError error = failure_of(venue.adapter->order_book(btc_usdt, 20));
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << data;
        // Compared by prefix, since the text for a bad decimal goes on after its colon. The
        // assertion above has settled the error's kind, so get_if yields a pointer that can be
        // followed.
        EXPECT_TRUE(error.get_if<model::ExchangeError::Deserialization>()->text.starts_with(message)) << error.to_string();
    }
    ScriptedKucoin array_form;
    // The data may also be an array read by position: time 7, sequence 9, bids, asks. With three
    // elements, as in the table above, it is refused.
    array_form.rest->reply(200, ok(R"([7,"9",[["1","2"]],[]])"));
    EXPECT_EQ(array_form.adapter->order_book(btc_usdt, 20),
              (model::OrderBookSnapshot{btc_usdt, 9, {{dec("1"), dec("2")}}, {}, 7}));
}

TEST(KucoinTicker, TheStatisticsBecomeTheTicker) {
    ScriptedKucoin venue;
    venue.rest->reply(200, stats_reply);
    EXPECT_EQ(venue.adapter->ticker(btc_usdt), (model::Ticker{btc_usdt, dec("11328.9"), dec("11328.9"), dec("11329"),
                                                               dec("2282.70993217"), 1602832092060}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/market/stats?symbol=BTC-USDT");

    ScriptedKucoin padded;
    // Decimals are read more leniently here than candle fields: the blanks around 42.10 are
    // dropped, where a candle refuses a leading blank, and 1e-3 is read as 0.001. The missing time
    // becomes 0.
    padded.rest->reply(200, ok(R"({"last":" 42.10 ","buy":"1e-3","sell":"2","vol":"3"})"));
    EXPECT_EQ(padded.adapter->ticker(btc_usdt), (model::Ticker{btc_usdt, dec("42.10"), dec("0.001"), dec("2"), dec("3"), 0}));

    // Unlike the time, the volume is required: both null and absence fail, so a ticker cannot show
    // a made-up zero.
    const std::pair<std::string_view, std::string> refused[] = {
        {R"({"last":"1","buy":"1","sell":"1","vol":null})", "invalid type: null, expected a string"},
        {R"({"last":"1","buy":"1","sell":"1"})", "missing field `vol`"},
        {R"({"last":"1","buy":"x","sell":"1","vol":"1"})", "invalid decimal x: "},
        {R"([1,"1","1","1"])", "invalid length 4, expected struct RawStats with 5 elements"},
        {"null", "invalid type: null, expected struct RawStats"},
    };
    for (const auto& [data, message] : refused) {
        ScriptedKucoin bad;
        bad.rest->reply(200, ok(data));
        const model::ExchangeError error = failure_of(bad.adapter->ticker(btc_usdt));
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << data;
        EXPECT_TRUE(error.get_if<model::ExchangeError::Deserialization>()->text.starts_with(message)) << error.to_string();
    }
}

// ---- futures: the contract's own paths ----------------------------------------------------------

TEST(KucoinFuturesCandles, TheWindowOfTheLimitInMinutesWithRowsInMilliseconds) {
    // The futures request carries no count; the limit becomes a window ending at the test clock.
    // Three candles of 15 minutes are 45 minutes or 2700000 ms, and 1700000000000 minus that is
    // 1699997300000.
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    // As the venue sends them: numbers, the oldest first, columns time, open, high, low, close, volume.
    venue.rest->reply(200, ok(R"([[1575331200000,7495.01,8309.67,7250,7463.55,0],[1575374400000,7464.37,8297.85,7273.02,7491.44,12]])"));
    // These times are already in milliseconds and are passed on unscaled. The rows also have the
    // close after the low and come oldest first, so neither the column swap nor the reversal of
    // spot applies.
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "15m", 3),
              (std::vector<Candle>{{7495.01, 8309.67, 7250, 7463.55, 0, 1575331200000},
                                   {7464.37, 8297.85, 7273.02, 7491.44, 12, 1575374400000}}));
    // Three 15-minute candles up to the clock.
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://futures.rest.test/api/v1/kline/query?symbol=XBTUSDTM&granularity=15&from=1699997300000&to=1700000000000");
    EXPECT_TRUE(venue.rest->sent.at(0).headers.empty());

    const std::pair<std::string_view, std::string_view> granularities[] = {
        {"1m", "1"},    {"5m", "5"},    {"15m", "15"},  {"30m", "30"},    {"1h", "60"},  {"2h", "120"},
        {"4h", "240"},  {"8h", "480"},  {"12h", "720"}, {"1d", "1440"},   {"1w", "10080"}};
    for (const auto& [interval, minutes] : granularities) {
        ScriptedKucoin one(MarketKind::UsdMFutures);
        one.rest->reply(200, ok("[]"));
        // A limit of 0 gives a window of no length, so from and to both equal the clock and the
        // pairs differ in the granularity alone.
        ASSERT_TRUE(one.adapter->candles({"ETH", "USDT"}, interval, 0)) << interval;
        EXPECT_EQ(query_of(one.rest->sent.at(0)), "symbol=ETHUSDTM&granularity=" + std::string(minutes) +
                                                      "&from=1700000000000&to=1700000000000")
            << interval;
    }
    // An interval without a granularity goes out as it came, for the venue to judge.
    ScriptedKucoin other(MarketKind::UsdMFutures);
    other.rest->reply(200, R"({"code":"400000","msg":"granularity invalid"})");
    EXPECT_EQ(failure_of(other.adapter->candles(btc_usdt, "3m", 10)), model::ExchangeError::exchange("400000", "granularity invalid"));
    // from and to are left out as well: an interval with no known number of minutes gives no
    // window to work out.
    EXPECT_EQ(query_of(other.rest->sent.at(0)), "symbol=XBTUSDTM&granularity=3m");

    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"([[1575331200000,1,1,1,1]])", "kline row too short"},
        {R"([[1575331200000.5,1,1,1,1,1]])", "kline time not an integer: invalid digit found in string"},
        {R"([[1575331200000,1,null,1,1,1]])", "invalid type: null, expected a string"},
        {R"([[1575331200000,10,9,11,10,1]])", "invalid candle: high must be >= low"},
        {R"({"a":1})", "invalid type: map, expected a sequence"},
    };
    for (const auto& [rows, message] : refused) {
        ScriptedKucoin bad(MarketKind::UsdMFutures);
        bad.rest->reply(200, ok(rows));
        EXPECT_EQ(failure_of(bad.adapter->candles(btc_usdt, "1m", 1)), model::ExchangeError::deserialization(std::string(message)))
            << rows;
    }
}

TEST(KucoinFuturesOrderBook, TheTwentyLevelsOfTheContractTimedInNanoseconds) {
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    venue.rest->reply(200, ok(R"({"symbol":"XBTUSDTM","sequence":1697895963339,"asks":[[66968,2],[66969.5,1]],)"
                              R"("bids":[[66967.1,13],[66966,3]],"ts":1729168101216000000})"));
    // 1729168101216000000 nanoseconds divided by 1000000 give 1729168101216. The reply lists its
    // asks first and the snapshot its bids, so the sides must be matched by name.
    const model::OrderBookSnapshot expected{btc_usdt, 1697895963339,
                                            {{dec("66967.1"), dec("13")}, {dec("66966"), dec("3")}},
                                            {{dec("66968"), dec("2")}, {dec("66969.5"), dec("1")}},
                                            1729168101216};
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), expected);
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.rest.test/api/v1/level2/depth20?symbol=XBTUSDTM");

    ScriptedKucoin bare(MarketKind::UsdMFutures);
    bare.rest->reply(200, ok(R"({"bids":[],"asks":[["1","2"]]})"));
    EXPECT_EQ(bare.adapter->order_book(btc_usdt, 5), (model::OrderBookSnapshot{btc_usdt, 0, {}, {{dec("1"), dec("2")}}, 0}));
    ScriptedKucoin no_asks(MarketKind::UsdMFutures);
    // A missing side is not an empty one: it fails the read, while the empty bids above pass.
    no_asks.rest->reply(200, ok(R"({"bids":[]})"));
    EXPECT_EQ(failure_of(no_asks.adapter->order_book(btc_usdt, 5)), model::ExchangeError::deserialization("missing depth levels"));
}

TEST(KucoinFuturesTicker, TheLastTradeAndTheBestPricesOfTheContract) {
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    // The ticker takes price, bestBidPrice and bestAskPrice and leaves the sizes aside. The
    // nanosecond time 1729163001780000000 becomes 1729163001780.
    venue.rest->reply(200, ok(R"({"sequence":1697895100310,"symbol":"XBTUSDTM","side":"sell","size":2,"tradeId":"1697901180000",)"
                              R"("price":"67158.4","bestBidPrice":"67169.6","bestBidSize":32,"bestAskPrice":"67169.7",)"
                              R"("bestAskSize":7,"ts":1729163001780000000})"));
    // The reply holds no 24-hour volume.
    EXPECT_EQ(venue.adapter->ticker({"ETH", "USDT"}),
              (model::Ticker{{"ETH", "USDT"}, dec("67158.4"), dec("67169.6"), dec("67169.7"), dec("0"), 1729163001780}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.rest.test/api/v1/ticker?symbol=ETHUSDTM");

    ScriptedKucoin bad(MarketKind::UsdMFutures);
    // A missing best price fails the reply; it does not turn into 0 as the volume does.
    bad.rest->reply(200, ok(R"({"price":"1","bestBidPrice":"1"})"));
    EXPECT_EQ(failure_of(bad.adapter->ticker(btc_usdt)), model::ExchangeError::deserialization("missing field \"bestAskPrice\""));
}

TEST(KucoinMarketData, VenueErrorsAndRefusedMarketsPassUnchanged) {
    ScriptedKucoin venue;
    // The replies are used in order. The first is HTTP 200 with code 400100, reported as
    // insufficient balance even for a ticker read; the second is HTTP 404, reported as not found
    // with the venue's text.
    venue.rest->reply(200, R"({"code":"400100","msg":"x"})").reply(404, R"({"code":"404000","msg":"Url Not Found"})");
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), model::ExchangeError::insufficient_balance());
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 20)), model::ExchangeError::not_found("Url Not Found"));
    ScriptedKucoin margin(MarketKind::Margin);
    // The adapter refuses this market itself, so no reply is scripted, and the empty record below
    // shows that nothing was sent.
    EXPECT_TRUE(failure_of(margin.adapter->candles(btc_usdt, "1m", 1)).is<model::ExchangeError::Exchange>());
    EXPECT_TRUE(margin.rest->sent.empty());
}

}  // namespace kucoin_market_data_test
}  // namespace tarvex::exchanges::kucoin
