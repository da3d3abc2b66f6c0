// REST market data from the venue's tables: the requests by market, candles in milliseconds
// oldest first, the ticker and book replies, and their failures.
#include "htx/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::htx {
namespace htx_market_data_test {

using model::Candle;
using model::MarketKind;
using namespace testing;

// Covers the request URL on both routed markets and the turning of reply rows into candles.
TEST(HtxMarketData, CandlesAreRequestedByPeriodAndComeBackOldestFirstInMilliseconds) {
    ScriptedHtx spot;
    spot.reply(kline_reply);
    auto candles = spot.adapter->candles(btc_usdt, "1h", 300);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // The interval "1h" goes out as the venue's period "60min", and the limit 300 as size.
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://api.spot.htx.test/market/history/kline?symbol=btcusdt&period=60min&size=300");
    // The last number of a candle is its time. The venue's id is in seconds and is multiplied by
    // 1000, so 1,700,000,060 becomes 1,700,000,060,000.
    EXPECT_EQ(*candles, (std::vector<Candle>{{100, 102, 99, 101, 5, 1'700'000'060'000}, {101, 103, 100, 102, 7.5, 1'700'000'120'000}}));

    // "90s" is not in the period table and goes out as it is. An empty data array is a valid
    // answer and gives an empty list, not an error.
    ScriptedHtx linear(MarketKind::UsdMFutures);
    linear.reply(R"({"status":"ok","data":[]})");
    EXPECT_EQ(linear.adapter->candles(btc_usdt, "90s", 5), std::vector<Candle>{});
    EXPECT_EQ(linear.rest->sent.at(0).url,
              "https://api.linear.htx.test/linear-swap-ex/market/history/kline?contract_code=BTC-USDT&period=90s&size=5");
}

TEST(HtxMarketData, MapsIntervalsToPeriods) {
    // The first eight intervals have names of their own at the venue; the last three pass through
    // unchanged. Case matters: "1m" becomes "1min", while "1M" stays "1M".
    const std::pair<std::string_view, std::string_view> periods[] = {
        {"1m", "1min"}, {"5m", "5min"}, {"15m", "15min"}, {"30m", "30min"}, {"1h", "60min"}, {"4h", "4hour"},
        {"1d", "1day"}, {"1w", "1week"}, {"2h", "2h"},     {"1M", "1M"},     {"60s", "60s"}};
    for (auto [interval, period] : periods) EXPECT_EQ(htx_period(interval), period) << interval;
}

// The ids come as 100, 300, 200 so that a reversal can be told from a sort. The result is 200,
// 300, 100; a sort would give 100, 200, 300. Oldest first therefore holds as long as the venue
// sends newest first.
TEST(HtxMarketData, CandleRowsAreReversedAsTheyCame) {
    ScriptedHtx venue;
    venue.reply(R"({"status":"ok","data":[{"id":100,"open":1,"high":1,"low":1,"close":1,"amount":0},)"
                R"({"id":300,"open":1,"high":1,"low":1,"close":1,"amount":0},{"id":200,"open":1,"high":1,"low":1,"close":1,"amount":0}]})");
    auto candles = venue.adapter->candles(btc_usdt, "1m", 3);
    ASSERT_TRUE(candles);
    EXPECT_EQ(candles->at(0).timestamp, 200'000);
    EXPECT_EQ(candles->at(1).timestamp, 300'000);
    EXPECT_EQ(candles->at(2).timestamp, 100'000);
}

TEST(HtxMarketData, AFailingKlineRowFailsTheWholeReply) {
    // Prices may be text, so the first row's open of "1.5" passes and the fault named is the
    // missing amount. The id is stricter: it must be an integer number, and both 1.5 and "1" fail.
    // On overflow, 9223372036854776 times 1000 is 193 above the largest signed 64-bit value, and
    // the negative id falls 192 below the smallest.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {R"({"id":1,"open":"1.5","high":2,"low":1,"close":1})", R"(missing field "amount")"},
        {R"({"id":1,"open":"abc","high":2,"low":1,"close":1,"amount":1})", R"(field "open" not a number)"},
        {R"({"id":1,"open":true,"high":2,"low":1,"close":1,"amount":1})", R"(field "open" not a number)"},
        {R"({"id":1.5,"open":1,"high":2,"low":1,"close":1,"amount":1})", "kline id missing"},
        {R"({"id":"1","open":1,"high":2,"low":1,"close":1,"amount":1})", "kline id missing"},
        {R"({"id":18446744073709551615,"open":1,"high":2,"low":1,"close":1,"amount":1})", "kline id missing"},
        // Seconds whose milliseconds leave the signed 64-bit range fail as an id out of range does.
        {R"({"id":9223372036854776,"open":1,"high":2,"low":1,"close":1,"amount":1})", "kline id missing"},
        {R"({"id":-9223372036854776,"open":1,"high":2,"low":1,"close":1,"amount":1})", "kline id missing"},
        {R"({"id":1,"open":1,"high":1,"low":2,"close":1,"amount":1})", "invalid candle: high must be >= low"},
        {"[1]", "kline id missing"},
    };
    // Each faulty row follows a good one, so a pass shows that one bad row discards the whole
    // reply and no shortened list is returned.
    for (auto [row, text] : rows) {
        ScriptedHtx venue;
        venue.reply(ok_data(std::string(R"([{"id":5,"open":1,"high":1,"low":1,"close":1,"amount":1},)") + std::string(row) + "]"));
        EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 2), std::unexpected(model::ExchangeError::deserialization(std::string(text))))
            << row;
    }
    // Data that is absent, or is an object, is an error; an empty array is not. The difference
    // lets a caller tell a malformed reply from a span without candles.
    for (std::string_view reply : {R"({"status":"ok"})", R"({"status":"ok","data":{}})"}) {
        ScriptedHtx venue;
        venue.reply(reply);
        EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 2), std::unexpected(model::ExchangeError::deserialization("missing kline data")));
    }
    // A negative id within range is accepted: -60 seconds gives -60,000 milliseconds. The refusals
    // above are about range and type, not sign.
    EXPECT_EQ(htx_kline_row(*read_document(R"({"id":-60,"open":1,"high":1,"low":1,"close":1,"amount":0})"))->timestamp, -60'000);
}

// Reads one full spot reply and then a small linear one that mixes text and numbers, to show which
// members feed the ticker.
TEST(HtxMarketData, TheTickerReadsCloseBidAskAndVolumeAndTheTopLevelTime) {
    ScriptedHtx spot;
    spot.reply(merged_reply);
    EXPECT_EQ(spot.adapter->ticker(btc_usdt),
              (model::Ticker{btc_usdt, dec("49820.92"), dec("49819.48"), dec("49819.49"), dec("12055.365781937457"), 1629788763750}));
    // "vol" is the quote turnover (598780978.11 USDT here); the volume is the base, "amount".
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://api.spot.htx.test/market/detail/merged?symbol=btcusdt");

    ScriptedHtx linear(MarketKind::UsdMFutures);
    // The only "ts" here sits inside the tick. The ticker takes its time from the top level of the
    // reply, so the expected time is 0 and not 99. The "vol" of 400 is likewise passed over for
    // the "amount" of 4.
    linear.reply(R"({"status":"ok","tick":{"close":"1","bid":["2"],"ask":[3],"amount":"4","vol":"400","ts":99}})");
    EXPECT_EQ(linear.adapter->ticker(btc_usdt), (model::Ticker{btc_usdt, dec("1"), dec("2"), dec("3"), dec("4"), 0}));
    EXPECT_EQ(linear.rest->sent.at(0).url,
              "https://api.linear.htx.test/linear-swap-ex/market/detail/merged?contract_code=BTC-USDT");
}

TEST(HtxMarketData, TickerFailuresInReadingOrder) {
    // Each text goes straight after the status member, so it brings its own leading comma, and the
    // empty one leaves the reply without a tick. An empty bid list and a bid that is no list fail
    // alike, since neither has a first element. "vol" does not stand in for a missing "amount".
    const std::pair<std::string_view, std::string_view> ticks[] = {
        {"", "missing tick"},
        {R"(,"tick":{"bid":[1],"ask":[1],"amount":1})", R"(missing field "close")"},
        {R"(,"tick":{"close":1,"bid":[],"ask":[1],"amount":1})", "missing bid[0]"},
        {R"(,"tick":{"close":1,"bid":1,"ask":[1],"amount":1})", "missing bid[0]"},
        {R"(,"tick":{"close":1,"bid":[1],"amount":1})", "missing ask[0]"},
        {R"(,"tick":{"close":1,"bid":[1],"ask":[1],"vol":1})", R"(missing field "amount")"},
        {R"(,"tick":{"close":"x","bid":[1],"ask":[1],"amount":1})", "invalid decimal "},
        {R"(,"tick":{"close":1,"bid":[null],"ask":[1],"amount":1})", "not a number: null"},
    };
    for (auto [tick, text] : ticks) {
        ScriptedHtx venue;
        venue.reply(R"({"status":"ok")" + std::string(tick) + "}");
        const model::ExchangeError error = failure_of(venue.adapter->ticker(btc_usdt));
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << tick;
        // Compared by prefix because the message for a bad decimal goes on after the text given in
        // the table.
        EXPECT_TRUE(error.to_string().starts_with("deserialization error: " + std::string(text))) << error.to_string();
    }
}

// Covers full books on spot, then the defaults and faults of single ticks on the linear market.
TEST(HtxMarketData, TheBookHoldsEveryLevelWithItsVersionAndTime) {
    ScriptedHtx spot;
    spot.reply(depth_reply);
    // The limit asked for is 1, yet two bids come back: the limit neither trims the book nor
    // appears in the URL, which asks for step0 whatever the caller passes.
    EXPECT_EQ(spot.adapter->order_book(btc_usdt, 1),
              (model::OrderBookSnapshot{btc_usdt, 136107114472, {{dec("49790.87"), dec("0.779876")}, {dec("49785.9"), dec("0.000182")}},
                                        {{dec("49790.88"), dec("2.980472")}}, 1629790438215}));
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://api.spot.htx.test/market/depth?symbol=btcusdt&type=step0");

    // A row with nullopt must succeed; the others name their error. The id is unsigned, so a
    // version of -3 reads as 0, while the signed time keeps its -5.
    const std::pair<std::string_view, std::optional<std::string_view>> ticks[] = {
        {R"({"bids":[],"asks":[]})", std::nullopt},                      // no version, no time: 0 and 0
        {R"({"bids":[],"asks":[],"version":-3,"ts":-5})", std::nullopt},  // version 0, time -5
        {R"({"asks":[]})", "missing depth levels"},
        {R"({"bids":[1],"asks":[]})", "depth level not an array"},
        {R"({"bids":[[]],"asks":[]})", "depth price missing"},
        {R"({"bids":[[1]],"asks":[]})", "depth quantity missing"},
        {"7", "missing depth levels"},
    };
    for (auto [tick, text] : ticks) {
        ScriptedHtx linear(MarketKind::UsdMFutures);
        linear.reply(R"({"status":"ok","tick":)" + std::string(tick) + "}");
        auto book = linear.adapter->order_book(btc_usdt, 20);
        if (text) {
            EXPECT_EQ(book, std::unexpected(model::ExchangeError::deserialization(std::string(*text)))) << tick;
        } else {
            ASSERT_TRUE(book) << tick;
            EXPECT_EQ(book->last_update_id, 0u);
            // The expected time is picked from the tick's own text: the row that contains "-5"
            // expects -5, the other successful row expects 0.
            EXPECT_EQ(book->timestamp, std::string_view(tick).find("-5") != std::string_view::npos ? -5 : 0);
        }
        EXPECT_EQ(linear.rest->sent.at(0).url,
                  "https://api.linear.htx.test/linear-swap-ex/market/depth?contract_code=BTC-USDT&type=step0");
    }
    // No tick at all has an error of its own, apart from a tick that is present but holds no
    // levels, such as the 7 above.
    ScriptedHtx venue;
    venue.reply(R"({"status":"ok"})");
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), std::unexpected(model::ExchangeError::deserialization("missing tick")));
}

// The refusal the venue gives a discontinued path, wherever a market-data path were to meet it,
// is that error: never an empty list.
TEST(HtxMarketData, TheDiscontinuedPathsRefusalIsAnError) {
    const model::ExchangeError refused = model::ExchangeError::exchange("6023", "The new feature is temporarily unavailable.");
    ScriptedHtx linear(MarketKind::UsdMFutures);
    // One reply is queued for each of the three calls below.
    for (int i = 0; i < 3; ++i) linear.reply(v1_discontinued_reply);
    EXPECT_EQ(failure_of(linear.adapter->candles(btc_usdt, "1m", 5)), refused);
    EXPECT_EQ(failure_of(linear.adapter->ticker(btc_usdt)), refused);
    EXPECT_EQ(failure_of(linear.adapter->order_book(btc_usdt, 5)), refused);
    // Market data stays on the v1 market paths.
    for (const net::HttpRequest& sent : linear.rest->sent) EXPECT_TRUE(path_of(sent).starts_with("/linear-swap-ex/market/")) << sent.url;
}

// The symbol and interval hold characters that would otherwise split the query: "&" and "=" could
// add a second size parameter, and "#" would start a fragment. The symbol is lower-cased before it
// is encoded, so "B&size=1" becomes b%26size%3D1, with the capitals of %3D intact.
TEST(HtxMarketData, CallerTextsStayOneQueryValue) {
    ScriptedHtx spot;
    spot.reply(R"({"status":"ok","data":[]})");
    ASSERT_TRUE(spot.adapter->candles(model::Symbol{"B&size=1", "D#"}, "1m&x=y", 3));
    EXPECT_EQ(spot.rest->sent.at(0).url,
              "https://api.spot.htx.test/market/history/kline?symbol=b%26size%3D1d%23&period=1m%26x%3Dy&size=3");
}

// The market is checked before a request is built, so the scripted transport, which has no reply
// queued, is not reached.
TEST(HtxMarketData, UnroutedMarketsSendNothing) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedHtx venue(market);
        EXPECT_FALSE(venue.adapter->candles(btc_usdt, "1m", 1));
        EXPECT_FALSE(venue.adapter->ticker(btc_usdt));
        EXPECT_FALSE(venue.adapter->order_book(btc_usdt, 1));
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// Members the ticker does not read, in any object of its reply, change nothing; a fault inside
// one still refuses the reply as the whole reading does.
TEST(HtxMarketData, MembersTheTickerDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const std::string reply = std::string(merged_reply);
    // Each reading gets its own venue, so the one reply queued belongs to that text and no state
    // carries over between texts.
    const auto read = [](std::string_view text) {
        ScriptedHtx venue;
        venue.reply(std::string(text));
        return venue.adapter->ticker(btc_usdt);
    };
    using Read = decltype(read(reply));
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        // The expected error is built from the envelope reader and given the same annotation as a
        // reply with status 200. The text must therefore be one the envelope reader refuses, since
        // failure_of() takes a failed result.
        const net::HttpResponse response{{}, std::string(text), 200};
        return Read(std::unexpected(annotate_decode_error(response, failure_of(htx_read_envelope(text)))));
    };
    // The unchanged reply has to be readable first; otherwise the comparisons that follow would
    // only compare one failure with another.
    const auto expected = read(reply);
    ASSERT_TRUE(expected) << expected.error().to_string();
    exchanges::testing::expect_unread_members_ignored(reply, read, whole);
}

}  // namespace htx_market_data_test
}  // namespace tarvex::exchanges::htx
