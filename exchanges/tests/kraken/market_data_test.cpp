// REST market data on both interfaces: paths and queries, the interval tables with their
// refusal, spot starts scaled to milliseconds, and the readers' failures.
#include "kraken/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_market_data_test {

using model::Candle;
using model::MarketKind;
using namespace testing;

// The time comes first here but last in Candle::create, so a row can be written in the order the
// venue sends it. The result is dereferenced unchecked, so pass only values that create accepts: a
// high below the low or a negative volume is refused there.
Candle candle(int64_t time, double open, double high, double low, double close, double volume) {
    return *Candle::create(open, high, low, close, volume, time);
}

// Tests compare this error by equality, which pins the wording as well as the code. The interval
// goes in exactly as the caller gave it, so an empty one leaves "the interval ; candles".
model::ExchangeError unmatched(std::string_view interval) {
    return model::ExchangeError::exchange("unsupported", "Kraken: no candle width matches the interval " + std::string(interval) +
                                                      "; candles of another width would be taken for it");
}

// Columns run time, open, high, low, close, vwap, volume, count. The vwap (1.2, 2) differs from
// the volume (10, 3), so a reader that is one column off fails the comparison. "last" sits beside
// the pair and must not be taken for its rows.
constexpr std::string_view ohlc_reply =
    R"({"error":[],"result":{"XXBTZUSD":[[600,"1","2","0.5","1.5","1.2","10",5],[660,"1.5","2.5","1.5","2","2","3",1]],"last":660}})";

TEST(KrakenCandles, TheSpotTableAsksForMinutesAndScalesSecondsToMilliseconds) {
    // Each interval is paired with its length in minutes, for example 4h = 4 * 60 = 240 and 1w = 7
    // * 1440 = 10080.
    const std::pair<std::string_view, std::string_view> widths[] = {
        {"1m", "1"}, {"5m", "5"}, {"15m", "15"}, {"30m", "30"}, {"1h", "60"}, {"4h", "240"}, {"1d", "1440"}, {"1w", "10080"}};
    for (const auto& [interval, minutes] : widths) {
        // A new venue for each interval means sent() can only be the request made for that
        // interval.
        ScriptedKraken venue;
        venue.reply(ohlc_reply);
        auto candles = venue.adapter->candles(btc_usd, interval, 1);
        ASSERT_TRUE(candles) << interval;
        EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/public/OHLC?pair=XBTUSD&interval=" + std::string(minutes));
        // Every row whatever the limit, oldest first as sent, starts in milliseconds.
        EXPECT_EQ(*candles, (std::vector<Candle>{candle(600'000, 1, 2, 0.5, 1.5, 10), candle(660'000, 1.5, 2.5, 1.5, 2, 3)}));
    }
}

TEST(KrakenCandles, TheFuturesTableAsksForResolutionsAndKeepsMilliseconds) {
    // This table has 12h, which the spot one refuses. The interval goes into the path unchanged as
    // its last segment, with no conversion to minutes.
    for (std::string_view interval : {"1m", "5m", "15m", "30m", "1h", "4h", "12h", "1d", "1w"}) {
        ScriptedKraken venue(MarketKind::UsdMFutures);
        // The first row sends prices as strings and the volume as a number, and the second does
        // the reverse, so both forms have to read in every price and volume field. The second
        // volume is zero, which is a valid candle.
        venue.reply(R"({"candles":[{"time":1700000000000,"open":"1","high":"2","low":"0.5","close":"1.5","volume":10},)"
                    R"({"time":1700000060000,"open":1.5,"high":2,"low":1,"close":2,"volume":"0"}],"more_candles":false})");
        auto candles = venue.adapter->candles(btc_usdt, interval, 1);
        ASSERT_TRUE(candles) << interval;
        // BTC/USDT is asked for and PF_XBTUSD is requested: the USDT quote maps to the same
        // product as USD.
        EXPECT_EQ(venue.sent().url, "https://futures.rest.test/api/charts/v1/trade/PF_XBTUSD/" + std::string(interval));
        EXPECT_EQ(*candles, (std::vector<Candle>{candle(1'700'000'000'000, 1, 2, 0.5, 1.5, 10),
                                                 candle(1'700'000'060'000, 1.5, 2, 1, 2, 0)}));
    }
}

TEST(KrakenCandles, IntervalsWithoutAMatchingWidthAreRefusedWithoutARequest) {
    // Matching is by the interval's text, not its duration: 60s is refused though 1m is served,
    // and 7d though 1w is. 12h is refused on spot alone, and an empty interval matches nothing.
    for (auto [market, interval] : {std::pair{MarketKind::Spot, "12h"}, std::pair{MarketKind::Spot, "2h"},
                                    std::pair{MarketKind::Spot, "3m"}, std::pair{MarketKind::Spot, "7d"},
                                    std::pair{MarketKind::Spot, "60s"}, std::pair{MarketKind::UsdMFutures, "2h"},
                                    std::pair{MarketKind::UsdMFutures, "7d"}, std::pair{MarketKind::UsdMFutures, "3m"},
                                    std::pair{MarketKind::UsdMFutures, ""}}) {
        ScriptedKraken venue(market);
        // No reply is queued, so the refusal has to come from the adapter's own table. The check
        // on the sent list then proves that no request went out before it.
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usd, interval, 10)), unmatched(interval)) << interval;
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

TEST(KrakenCandles, RowFailuresFailTheWholeCall) {
    // An empty error marks a result that must be read successfully.
    struct Case {
        std::string_view result;
        std::string error;
    };
    // An object with only "last", an empty object and a bare array all count as having no rows.
    // Six columns are too few and seven are enough, because the volume is the seventh. For the
    // range case, 9223372036854776 * 1000 = 9223372036854776000, which is 193 above the largest
    // signed 64-bit value, so the scaling must be checked and not wrap.
    const Case cases[] = {
        {R"({"last":1})", "missing OHLC rows"},
        {R"({})", "missing OHLC rows"},
        {R"([[1,2]])", "missing OHLC rows"},
        {R"({"X":[[600,"1","2","0.5","1.5","1.2"]]})", "kline row too short"},
        {R"({"X":[{"a":1}]})", "kline row not an array"},
        {R"({"X":[[600,"abc","2","0.5","1.5","1.2","10",5]]})", "kline field not a number"},
        {R"({"X":[[600.5,"1","2","0.5","1.5","1.2","10",5]]})", "kline time not an integer"},
        {R"({"X":[["600","1","2","0.5","1.5","1.2","10",5]]})", "kline time not an integer"},
        // A start whose milliseconds leave the signed 64-bit range.
        {R"({"X":[[9223372036854776,"1","2","0.5","1.5","1.2","10",5]]})", "kline time not an integer"},
        {R"({"X":[[600,"1","0.5","2","1.5","1.2","10",5]]})", "invalid candle: high must be >= low"},
        // The vwap and the count are not read.
        {R"({"X":[[600,"1","2","0.5","1.5",null,"10"]],"A":5})", ""},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue;
        venue.reply(spot_result(c.result));
        // 1h is served by both interfaces, so an interval refusal cannot hide the row error being
        // tested.
        auto candles = venue.adapter->candles(btc_usd, "1h", 1);
        if (c.error.empty()) {
            EXPECT_TRUE(candles) << c.result;
        } else {
            EXPECT_EQ(failure_of(candles), model::ExchangeError::deserialization(c.error)) << c.result;
        }
    }
    // A time sent as a string is reported as missing, whereas a volume of the wrong kind is
    // reported as not a number. The time of -1 in the last case gets past the time reader, and the
    // error names the volume.
    const std::pair<std::string_view, std::string_view> futures_cases[] = {
        {R"({"x":1})", "missing candles"},
        {R"({"candles":[5]})", "candle time missing"},
        {R"({"candles":[{"time":"1","open":1,"high":1,"low":1,"close":1,"volume":1}]})", "candle time missing"},
        {R"({"candles":[{"time":1,"high":1,"low":1,"close":1,"volume":1}]})", "candle open missing"},
        {R"({"candles":[{"time":1,"open":1,"high":1,"low":1,"close":1,"volume":true}]})", "candle volume not a number"},
        {R"({"candles":[{"time":-1,"open":1,"high":1,"low":1,"close":1,"volume":-1}]})", "invalid candle: volume must be non-negative"},
    };
    for (const auto& [reply, error] : futures_cases) {
        ScriptedKraken venue(MarketKind::UsdMFutures);
        venue.reply(reply);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usd, "1h", 1)), model::ExchangeError::deserialization(std::string(error)))
            << reply;
    }
}

TEST(KrakenOrderBook, SpotReadsTheFirstPairAndFuturesTheWholeBook) {
    ScriptedKraken spot;
    // "ZZZ" comes first in the text but sorts after "XXBTZUSD", so the first pair is the first in
    // key order. The bids also mix a string price with a numeric one, and both must read.
    spot.reply(spot_result(R"({"ZZZ":{"bids":[],"asks":[]},"XXBTZUSD":{"asks":[["42000.1","1.5",1700000000]],"bids":[["41999.9","2",1700000000],[41999.8,"0.1",1]]}})"));
    auto book = spot.adapter->order_book(btc_usd, 25);
    ASSERT_TRUE(book);
    EXPECT_EQ(spot.sent().url, "https://spot.rest.test/0/public/Depth?pair=XBTUSD&count=25");
    // The snapshot holds bids before asks, the opposite of this reply, so the sides are matched by
    // name and not by position.
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {{dec("41999.9"), dec("2")}, {dec("41999.8"), dec("0.1")}},
                                               {{dec("42000.1"), dec("1.5")}}, 0}));
    // The three replies are used up in order by the three calls below: no pair at all, a pair that
    // is not an object, and a pair with bids but no asks. The last two give the same error.
    spot.reply(spot_result("{}")).reply(spot_result(R"({"X":5})")).reply(spot_result(R"({"X":{"bids":[]}})"));
    EXPECT_EQ(failure_of(spot.adapter->order_book(btc_usd, 5)), model::ExchangeError::deserialization("empty result"));
    EXPECT_EQ(failure_of(spot.adapter->order_book(btc_usd, 5)), model::ExchangeError::deserialization("missing depth levels"));
    EXPECT_EQ(failure_of(spot.adapter->order_book(btc_usd, 5)), model::ExchangeError::deserialization("missing depth levels"));

    ScriptedKraken futures(MarketKind::UsdMFutures);
    futures.reply(R"({"result":"success","orderBook":{"bids":[[34892.5,6385],[34892,10924]],"asks":[[34911.5,20598]]},"serverTime":"2021-02-02T12:00:00.000Z"})");
    futures.reply(R"({"result":"success"})");
    // The depth of 1 neither appears in the URL nor trims the reply: both bids are returned. On
    // spot the depth is sent as "count".
    book = futures.adapter->order_book(btc_usdt, 1);
    ASSERT_TRUE(book);
    EXPECT_EQ(futures.sent().url, "https://futures.rest.test/derivatives/api/v3/orderbook?symbol=PF_XBTUSD");
    EXPECT_EQ(book->bids.size(), 2u);
    EXPECT_EQ(book->asks, (std::vector<model::BookLevel>{{dec("34911.5"), dec("20598")}}));
    EXPECT_EQ(failure_of(futures.adapter->order_book(btc_usdt, 1)), model::ExchangeError::deserialization("missing orderBook"));
}

// No book holds a level at a price of -99 or 0, or of a negative quantity: either interface's
// book that has one is refused whole. A level of nothing (-0 too) is no level of a whole book.
TEST(KrakenOrderBook, LevelsThatCannotExistAreRefusedAndEmptyOnesLeftOut) {
    // A price of zero beside a real quantity is refused, unlike a row where both are zero, which
    // is skipped. The rows keep spot's third column when they are placed in a Futures book, and
    // that extra column does not alter the error.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"([["-99","1.5",1700000000]])", "depth price not positive"},
        {R"([["0","1.5",1700000000]])", "depth price not positive"},
        {R"([[0,1.5,1700000000]])", "depth price not positive"},
        {R"([["42000.1","-1",1700000000]])", "depth quantity negative"},
        {R"([["42000.1","-0.5",1700000000]])", "depth quantity negative"},
    };
    for (const auto& [asks, error] : refused) {
        ScriptedKraken spot;
        // The bid is valid, so the refusal can only come from the ask row under test.
        spot.reply(spot_result(R"({"XXBTZUSD":{"asks":)" + std::string(asks) + R"(,"bids":[["41999.9","2",1700000000]]}})"));
        EXPECT_EQ(failure_of(spot.adapter->order_book(btc_usd, 25)), model::ExchangeError::deserialization(std::string(error))) << asks;
        ScriptedKraken futures(MarketKind::UsdMFutures);
        futures.reply(R"({"result":"success","orderBook":{"bids":[[34892.5,6385]],"asks":)" + std::string(asks) + "}}");
        EXPECT_EQ(failure_of(futures.adapter->order_book(btc_usd, 25)), model::ExchangeError::deserialization(std::string(error)))
            << asks;
    }

    ScriptedKraken spot;
    // The empty levels stand ahead of the real ones, so the book must start at 42000.2 and
    // 41999.7. Keeping a zero level would make 42000.1 or 41999.9 look like the best price.
    spot.reply(spot_result(R"({"XXBTZUSD":{"asks":[["42000.1","0",1],["42000.2","1.5",1]],)"
                           R"("bids":[["41999.9","-0",1],["41999.8","0.00000000",1],["41999.7","2",1]]}})"));
    auto book = spot.adapter->order_book(btc_usd, 25);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {{dec("41999.7"), dec("2")}}, {{dec("42000.2"), dec("1.5")}}, 0}));
    ScriptedKraken futures(MarketKind::UsdMFutures);
    // Here the zeros are JSON numbers, including -0, where the spot reply above has them as
    // strings.
    futures.reply(R"({"result":"success","orderBook":{"bids":[[34892.5,0],[34892,10924]],"asks":[[34911.5,-0],[34912,3]]}})");
    book = futures.adapter->order_book(btc_usd, 25);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {{dec("34892"), dec("10924")}}, {{dec("34912"), dec("3")}}, 0}));
}

// A row of price and quantity zero is no level of either interface's book: it is passed over and
// the reply's other levels kept.
TEST(KrakenPlaceholders, ARestBookRowOfPriceAndQuantityZeroIsPassedOver) {
    ScriptedKraken spot;
    // Price and quantity have to be judged together: a zero price alone refuses the whole book, so
    // a reader that refused on the price before looking at the quantity would fail here. The zeros
    // come as strings, as a number and as "-0".
    spot.reply(spot_result(R"({"XXBTZUSD":{"asks":[["0","0",1700000000],["42000.1","1.5",1700000000],[0,"-0",1]],)"
                           R"("bids":[["0.000","0.00000000",1700000000],["41999.9","2",1700000000]]}})"));
    auto book = spot.adapter->order_book(btc_usd, 25);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {{dec("41999.9"), dec("2")}}, {{dec("42000.1"), dec("1.5")}}, 0}));
    ScriptedKraken futures(MarketKind::UsdMFutures);
    // The zero row is first among the bids and last among the asks, so its position must not
    // matter.
    futures.reply(R"({"result":"success","orderBook":{"bids":[[0,0],[34892.5,6385]],"asks":[[34911.5,20598],["0","0"]]}})");
    book = futures.adapter->order_book(btc_usdt, 25);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usdt, 0, {{dec("34892.5"), dec("6385")}}, {{dec("34911.5"), dec("20598")}}, 0}));
}

TEST(KrakenTicker, SpotReadsTheFirstEntrysLists) {
    ScriptedKraken venue;
    // The first entries of "c", "b" and "a" give the last, bid and ask prices, but the volume is
    // the second entry of "v": 1234.5, not 100.
    venue.reply(spot_result(R"({"XXBTZUSD":{"a":["42000.1","1","1.0"],"b":["41999.9","2","2.0"],"c":["42000.0","0.5"],"v":["100","1234.5"]}})"));
    auto ticker = venue.adapter->ticker(btc_usd);
    ASSERT_TRUE(ticker);
    EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/public/Ticker?pair=XBTUSD");
    EXPECT_EQ(*ticker, (model::Ticker{btc_usd, dec("42000.0"), dec("41999.9"), dec("42000.1"), dec("1234.5"), 0}));
    // The first missing entry is the one reported. When the pair is the number 7 nothing can be
    // found and the error names c[0], so the last price is read before the others. A plain string
    // in place of a list, as in "a":"1", counts as missing.
    const std::pair<std::string_view, std::string_view> failures[] = {
        {R"({})", "empty result"},
        {R"({"X":{"a":["1"],"b":["1"],"c":["1"],"v":["1"]}})", "missing v[1]"},
        {R"({"X":{"a":["1"],"b":[],"c":["1"],"v":["1","2"]}})", "missing b[0]"},
        {R"({"X":{"a":"1","b":["1"],"c":["1"],"v":["1","2"]}})", "missing a[0]"},
        {R"({"X":7})", "missing c[0]"},
    };
    for (const auto& [result, error] : failures) {
        venue.reply(spot_result(result));
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), model::ExchangeError::deserialization(std::string(error))) << result;
    }
}

TEST(KrakenTicker, FuturesFindsItsProductIgnoringCaseAndFallsBackToTheMarkPrice) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    // The element 5 is skipped, and the lower-case entry wins over the exact one after it because
    // the first match is taken. It has no "last", so the price is its mark price. The absent ask
    // and the unreadable volume "x" both become 0 and do not fail the ticker.
    venue.reply(R"({"result":"success","tickers":[5,{"symbol":"PF_ETHUSD","last":1},{"symbol":"pf_xbtusd","markPrice":"34844.25","bid":34832.5,"vol24h":"x"},{"symbol":"PF_XBTUSD","last":2}]})");
    auto ticker = venue.adapter->ticker(btc_usdt);
    ASSERT_TRUE(ticker);
    EXPECT_EQ(venue.sent().url, "https://futures.rest.test/derivatives/api/v3/tickers");
    EXPECT_EQ(*ticker, (model::Ticker{btc_usdt, dec("34844.25"), dec("34832.5"), dec("0"), dec("0"), 0}));

    // A list without the product and a reply without any list give the same not-found error, which
    // names the symbol as the caller wrote it and not the venue's product.
    venue.reply(R"({"tickers":[{"symbol":"PF_ETHUSD","last":1}]})").reply(R"({"result":"success"})");
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), model::ExchangeError::not_found("no ticker for BTC/USD"));
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), model::ExchangeError::not_found("no ticker for BTC/USDT"));
    // With neither price present the error names the fallback field. A mark price of the wrong
    // kind is an error and not a zero, unlike the volume above.
    venue.reply(R"({"tickers":[{"symbol":"PF_XBTUSD"}]})").reply(R"({"tickers":[{"symbol":"PF_XBTUSD","markPrice":[]}]})");
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), model::ExchangeError::deserialization("missing field \"markPrice\""));
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), model::ExchangeError::deserialization("not a number: []"));
}

// Members the ticker does not read, in any object of its reply, change nothing; a fault inside
// one still refuses the reply as the whole reading does.
TEST(KrakenTicker, MembersTheTickerDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const std::string reply = spot_result(R"({"XXBTZUSD":{"a":["42000.1","1","1.0"],"b":["41999.9","2","2.0"],"c":["42000.0","0.5"],"v":["100","1234.5"]}})");
    // Each text is read by a new adapter, so nothing from an earlier variant can affect the next.
    const auto read = [](std::string_view text) {
        ScriptedKraken venue;
        venue.reply(std::string(text));
        return venue.adapter->ticker(btc_usd);
    };
    using Read = decltype(read(reply));
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        const net::HttpResponse response{{}, std::string(text), 200};
        // The expected error is built as the adapter would report it: the failure from checking
        // the venue's envelope, annotated with the response it came from. This only makes sense
        // for a text that fails that check.
        return Read(std::unexpected(annotate_decode_error(response, failure_of(kraken_error(text, KrakenInterface::Spot)))));
    };
    // The unaltered reply must read before its variants mean anything. If it failed, the
    // comparisons below would start from an error.
    const auto expected = read(reply);
    ASSERT_TRUE(expected) << expected.error().to_string();
    exchanges::testing::expect_unread_members_ignored(reply, read, whole);
}

}  // namespace kraken_market_data_test
}  // namespace tarvex::exchanges::kraken
