// REST market data: the requests the three operations send, the replies read into the exact
// records, candle starts in milliseconds, the granularity table with its refusal, and the
// replies' failures.
#include "coinbase/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_market_data_test {

using model::BookLevel;
using namespace testing;

model::ExchangeError shape(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

TEST(CoinbaseMarketData, TheBookIsReadInReplyOrderWithoutIdOrTime) {
    ScriptedCoinbase venue;
    venue.reply(book_reply);
    auto book = venue.adapter->order_book(btc_usd, 10);
    ASSERT_TRUE(book);
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0,
                                               {BookLevel{dec("30000.01"), dec("0.5")}, BookLevel{dec("30000"), dec("1.25")}},
                                               {BookLevel{dec("30000.02"), dec("0.75")}}, 0}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.coinbase.test/api/v3/brokerage/product_book?product_id=BTC-USD&limit=10");
}

TEST(CoinbaseMarketData, BookRepliesThatDoNotReadFailWithTheirText) {
    const std::pair<std::string_view, model::ExchangeError> cases[] = {
        {R"({"book":{}})", shape("missing pricebook")},
        {R"([1])", shape("missing pricebook")},
        {R"({"pricebook":{"bids":[]}})", shape("missing levels")},
        {R"({"pricebook":[]})", shape("missing levels")},
        {R"({"pricebook":{"bids":[{"price":"1","size":1.5}],"asks":[]}})", shape(R"(missing string field "size")")},
        {R"({"pricebook":{"bids":[{"size":"1"}],"asks":[]}})", shape(R"(missing string field "price")")},
        {R"({"pricebook":{"bids":[],"asks":["x"]}})", shape(R"(missing string field "price")")},
        {R"({"pricebook":{"bids":[{"price":"abc","size":"1"}],"asks":[]}})", failure_of(parse_decimal("abc"))},
    };
    for (const auto& [body, error] : cases) {
        ScriptedCoinbase venue;
        venue.reply(body);
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usd, 5)), error) << body;
    }
}

// The venue's book has taken levels of quantity -1 and -0.5, and at prices of -99 and 0: no book
// holds such a level, and a reply with one is refused whole. A level of nothing (-0 too) is no
// level of a whole book.
TEST(CoinbaseMarketData, BookLevelsThatCannotExistAreRefusedAndEmptyOnesLeftOut) {
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"price":"30000.02","size":"-1"})", "depth quantity negative"},
        {R"({"price":"30000.02","size":"-0.5"})", "depth quantity negative"},
        {R"({"price":"-99","size":"0.75"})", "depth price not positive"},
        {R"({"price":"0","size":"0.75"})", "depth price not positive"},
        {R"({"price":"-0","size":"0.75"})", "depth price not positive"},
    };
    for (const auto& [level, error] : refused) {
        ScriptedCoinbase venue;
        venue.reply(R"({"pricebook":{"product_id":"BTC-USD","bids":[{"price":"30000.01","size":"0.5"}],"asks":[)" +
                    std::string(level) + R"(]}})");
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usd, 10)), shape(std::string(error))) << level;
    }
    ScriptedCoinbase venue;
    venue.reply(R"({"pricebook":{"product_id":"BTC-USD","bids":[{"price":"30000.01","size":"-0"},{"price":"30000","size":"1.25"}],)"
                R"("asks":[{"price":"30000.02","size":"0"},{"price":"30000.03","size":"0.00"},{"price":"30000.04","size":"2"}]}})");
    auto book = venue.adapter->order_book(btc_usd, 10);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {BookLevel{dec("30000"), dec("1.25")}},
                                               {BookLevel{dec("30000.04"), dec("2")}}, 0}));
}

// A row of price and size zero (-0 too) is a placeholder, no level: the reply's other levels
// stand. A zero price with a size, or a negative value beside a zero, is still refused.
TEST(CoinbaseMarketData, PlaceholderBookRowsArePassedOverAndTheOtherLevelsKept) {
    ScriptedCoinbase venue;
    venue.reply(R"({"pricebook":{"product_id":"BTC-USD","bids":[{"price":"0","size":"0"},{"price":"30000.01","size":"0.5"},)"
                R"({"price":"-0","size":"0.000"}],"asks":[{"price":"0.00","size":"-0"},{"price":"30000.02","size":"0.75"}]}})");
    auto book = venue.adapter->order_book(btc_usd, 10);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usd, 0, {BookLevel{dec("30000.01"), dec("0.5")}},
                                               {BookLevel{dec("30000.02"), dec("0.75")}}, 0}));
    ScriptedCoinbase only;
    only.reply(R"({"pricebook":{"bids":[{"price":"0","size":"0"}],"asks":[]}})");
    EXPECT_EQ(only.adapter->order_book(btc_usd, 1), (model::OrderBookSnapshot{btc_usd, 0, {}, {}, 0}));
    for (std::string_view level : {R"({"price":"0","size":"-1"})", R"({"price":"-1","size":"0"})"}) {
        ScriptedCoinbase refused;
        refused.reply(R"({"pricebook":{"bids":[{"price":"0","size":"0"}],"asks":[)" + std::string(level) + "]}}");
        EXPECT_EQ(failure_of(refused.adapter->order_book(btc_usd, 10)), shape("depth price not positive")) << level;
    }
}

TEST(CoinbaseMarketData, CandlesAskForTheWindowInSecondsAndComeOutOldestFirstInMilliseconds) {
    ScriptedCoinbase venue;
    venue.reply(candles_reply);
    auto candles = venue.adapter->candles(btc_usd, "1m", 200);
    ASSERT_TRUE(candles);
    const int64_t end = 1'709'622'489;
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.coinbase.test/api/v3/brokerage/products/BTC-USD/candles?granularity="
                                          "ONE_MINUTE&start=" + std::to_string(end - 200 * 60) + "&end=" + std::to_string(end));
    ASSERT_EQ(candles->size(), 3u);
    EXPECT_EQ((*candles)[0], *model::Candle::create(1, 2, 0.5, 1.5, 0, 100'000));
    EXPECT_EQ((*candles)[1], *model::Candle::create(3, 4, 1, 2, 5.5, 200'000));
    EXPECT_EQ((*candles)[2], *model::Candle::create(2, 4, 1, 3, 10, 300'000));
}

TEST(CoinbaseMarketData, TheGranularityTableKeepsOneHourAndRefusesEveryOtherWidth) {
    const std::pair<std::string_view, std::string_view> widths[] = {
        {"1m", "ONE_MINUTE"}, {"5m", "FIVE_MINUTE"}, {"15m", "FIFTEEN_MINUTE"}, {"30m", "THIRTY_MINUTE"},
        {"1h", "ONE_HOUR"},   {"2h", "TWO_HOUR"},    {"6h", "SIX_HOUR"},         {"1d", "ONE_DAY"}};
    const int64_t seconds[] = {60, 300, 900, 1800, 3600, 7200, 21600, 86400};
    for (size_t i = 0; i < std::size(widths); ++i) {
        ScriptedCoinbase venue;
        venue.reply(R"({"candles":[]})");
        auto candles = venue.adapter->candles(btc_usd, widths[i].first, 3);
        ASSERT_TRUE(candles) << widths[i].first;
        EXPECT_TRUE(candles->empty());
        const int64_t end = 1'709'622'489;
        EXPECT_TRUE(venue.rest->sent.at(0).url.ends_with("granularity=" + std::string(widths[i].second) + "&start=" +
                                                         std::to_string(end - 3 * seconds[i]) + "&end=" + std::to_string(end)));
    }
    // Limit 0 asks for an empty window.
    ScriptedCoinbase zero;
    zero.reply(R"({"candles":[]})");
    ASSERT_TRUE(zero.adapter->candles(btc_usd, "1d", 0));
    EXPECT_TRUE(zero.rest->sent.at(0).url.ends_with("start=1709622489&end=1709622489"));
    // Widths the venue does not have would come back as hourly candles: refused, nothing sent.
    for (std::string_view interval : {"4h", "60s", "1w", "1M", " 1m", "1H", ""}) {
        ScriptedCoinbase venue;
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usd, interval, 10)), unmatched_candle_interval("Coinbase", interval));
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

TEST(CoinbaseMarketData, CandleRowsThatDoNotReadFailTheWholeCall) {
    const auto row = [](std::string_view start, std::string_view open, std::string_view high, std::string_view low,
                        std::string_view volume) {
        return R"({"candles":[{"start":"1","open":"1","high":"1","low":"1","close":"1","volume":"1"},{"start":)" +
               std::string(start) + R"(,"open":)" + std::string(open) + R"(,"high":)" + std::string(high) +
               R"(,"low":)" + std::string(low) + R"(,"close":"1","volume":)" + std::string(volume) + "}]}";
    };
    const std::pair<std::string, model::ExchangeError> cases[] = {
        {R"({"data":[]})", shape("missing candles")},
        {R"({"candles":{}})", shape("missing candles")},
        {row("100", R"("1")", R"("1")", R"("1")", R"("1")"), shape(R"(missing string field "start")")},
        {row(R"("1e3")", R"("1")", R"("1")", R"("1")", R"("1")"), shape("candle start not an integer: invalid digit found in string")},
        {row(R"("")", R"("1")", R"("1")", R"("1")", R"("1")"), shape("candle start not an integer: cannot parse integer from empty string")},
        {row(R"("9223372036854775808")", R"("1")", R"("1")", R"("1")", R"("1")"),
         shape("candle start not an integer: number too large to fit in target type")},
        // A start that fits in seconds but not once in milliseconds.
        {row(R"("9223372036854776")", R"("1")", R"("1")", R"("1")", R"("1")"),
         shape("candle start not an integer: number too large to fit in target type")},
        {row(R"("-9223372036854776")", R"("1")", R"("1")", R"("1")", R"("1")"),
         shape("candle start not an integer: number too small to fit in target type")},
        {row(R"("1")", "1", R"("1")", R"("1")", R"("1")"), shape(R"(missing string field "open")")},
        {row(R"("1")", R"("x")", R"("1")", R"("1")", R"("1")"), shape("candle open not a number: invalid float literal")},
        {row(R"("1")", R"("")", R"("1")", R"("1")", R"("1")"), shape("candle open not a number: cannot parse float from empty string")},
        {row(R"("1")", R"("1")", R"("1")", R"("2")", R"("1")"), shape("invalid candle: high must be >= low")},
        {row(R"("1")", R"("1")", R"("1")", R"("1")", R"("-1")"), shape("invalid candle: volume must be non-negative")},
        {row(R"("1")", R"("NaN")", R"("1")", R"("1")", R"("1")"), shape("invalid candle: open, high, low, close must all be finite")},
    };
    for (const auto& [body, error] : cases) {
        ScriptedCoinbase venue;
        venue.reply(body);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usd, "1m", 2)), error) << body;
    }
}

TEST(CoinbaseMarketData, TheTickerTakesTheLastTradeAndTheBestPrices) {
    ScriptedCoinbase venue;
    venue.reply(ticker_reply);
    auto ticker = venue.adapter->ticker(btc_usd);
    ASSERT_TRUE(ticker);
    EXPECT_EQ(*ticker, (model::Ticker{btc_usd, dec("29000.5"), dec("29000.25"), dec("29000.75"), dec("0"), 0}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.coinbase.test/api/v3/brokerage/products/BTC-USD/ticker?limit=1");

    const std::pair<std::string_view, model::ExchangeError> cases[] = {
        {R"({"trades":[],"best_bid":"1","best_ask":"2"})", shape("missing last price")},
        {R"({"trades":[{"price":1}],"best_bid":"1","best_ask":"2"})", shape("missing last price")},
        {R"({"trades":["1"],"best_bid":"1","best_ask":"2"})", shape("missing last price")},
        {R"({"trades":[{"price":"1"}],"best_bid":"1"})", shape(R"(missing string field "best_ask")")},
        {R"({"trades":[{"price":"1"}],"best_bid":2,"best_ask":"2"})", shape(R"(missing string field "best_bid")")},
        {R"({"trades":[{"price":"z"}],"best_bid":"1","best_ask":"2"})", failure_of(parse_decimal("z"))},
    };
    for (const auto& [body, error] : cases) {
        ScriptedCoinbase failing;
        failing.reply(body);
        EXPECT_EQ(failure_of(failing.adapter->ticker(btc_usd)), error) << body;
    }
}

TEST(CoinbaseMarketData, AProductIdIsEncodedWhereItStandsInAPathOrQuery) {
    ScriptedCoinbase venue;
    venue.reply(R"({"candles":[]})").reply(book_reply);
    ASSERT_TRUE(venue.adapter->candles(model::Symbol{"A/B", "C?D"}, "1m", 1));
    EXPECT_TRUE(venue.rest->sent.at(0).url.starts_with("https://api.coinbase.test/api/v3/brokerage/products/A%2FB-C%3FD/candles?"));
    ASSERT_TRUE(venue.adapter->order_book(model::Symbol{"A&B", "C"}, 1));
    EXPECT_TRUE(venue.rest->sent.at(1).url.ends_with("?product_id=A%26B-C&limit=1"));
}

// Members the ticker does not read, in any object of its reply, change nothing; a fault inside
// one still refuses the reply as the whole reading does.
TEST(CoinbaseMarketData, MembersTheTickerDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const std::string reply = std::string(ticker_reply);
    const auto read = [](std::string_view text) {
        ScriptedCoinbase venue;
        venue.reply(std::string(text));
        return venue.adapter->ticker(btc_usd);
    };
    using Read = decltype(read(reply));
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        const net::HttpResponse response{{}, std::string(text), 200};
        return Read(std::unexpected(failure_of(coinbase_error(response))));
    };
    const auto expected = read(reply);
    ASSERT_TRUE(expected) << expected.error().to_string();
    exchanges::testing::expect_unread_members_ignored(reply, read, whole);
}

}  // namespace coinbase_market_data_test
}  // namespace tarvex::exchanges::coinbase
