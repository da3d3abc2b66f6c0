// REST market data over a scripted transport: the candle path by interval (the venue's widths
// only, every other interval refused with nothing sent), rows reversed, the row checks; the
// ticker and the book with their failures.
#include "upbit/fixture.hpp"
#include "support/unread_members.hpp"
#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/utc_time.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_market_data_test {

using model::Candle;
using model::MarketKind;
using namespace testing;

// A row of the candle that starts at `start` (whole seconds): its UTC date and time, and a
// "timestamp" of its last trade, which is not its start.
std::string candle_row(int64_t start, std::string_view open, std::string_view high, std::string_view low,
                       std::string_view close, std::string_view volume) {
    // The first 19 characters keep "2023-11-14T22:13:20" for 1700000000000 and cut what follows
    // the seconds. The numbers are pasted in as raw JSON, so a caller can pass a quoted one to
    // test text numbers.
    return R"({"market":"KRW-BTC","candle_date_time_utc":")" + utc_timestamp_text(start).substr(0, 19) +
           R"(","timestamp":)" + std::to_string(start + 59'999) +
           R"(,"opening_price":)" + std::string(open) + R"(,"high_price":)" + std::string(high) + R"(,"low_price":)" +
           std::string(low) + R"(,"trade_price":)" + std::string(close) + R"(,"candle_acc_trade_volume":)" +
           std::string(volume) + R"(,"unit":1})";
}

TEST(UpbitMarketData, CandlesRequestTheIntervalsPathAndComeOldestFirstWithTheirMilliseconds) {
    ScriptedUpbit venue;
    // The rows are listed newest first, as the venue gives them, and the newest close is the text
    // "1.5e2", which must read as 150.
    venue.reply("[" + candle_row(1700000120000, "102", "151", "101", "\"1.5e2\"", "2.5") + "," +
                candle_row(1700000060000, "101", "103", "100", "102", "1") + "," +
                candle_row(1700000000000, "100", "102", "99", "101", "0") + "]");
    auto candles = venue.adapter->candles(btc_krw, "1m", 200);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(venue.last_sent().method, net::HttpMethod::Get);
    // The limit is passed on as count, and the interval appears in the path alone.
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/candles/minutes/1?market=KRW-BTC&count=200");
    // No headers and no body: the request is unsigned.
    EXPECT_TRUE(venue.last_sent().headers.empty());
    EXPECT_FALSE(venue.last_sent().body);
    // The starts are the rows' UTC dates and times, in milliseconds.
    EXPECT_EQ(*candles, (std::vector<Candle>{*Candle::create(100, 102, 99, 101, 0, 1700000000000),
                                            *Candle::create(101, 103, 100, 102, 1, 1700000060000),
                                            *Candle::create(102, 151, 101, 150, 2.5, 1700000120000)}));
}

TEST(UpbitMarketData, RowsAreReversedAndTextNumbersRead) {
    ScriptedUpbit venue;
    // Starts of 3000, 2000 and 1000 must come back as 1000, 2000 and 3000. The rows mix plain and
    // quoted numbers, such as the close "1.5" and the volume "7".
    venue.reply("[" + candle_row(3000, "1", "2", "1", "\"1.5\"", "4") + "," + candle_row(2000, "1", "1", "1", "1", "0") +
                "," + candle_row(1000, "1.25", "3", "1", "2", "\"7\"") + "]");
    auto candles = venue.adapter->candles(btc_krw, "1d", 1000);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // A count of 1000 is sent as asked, without a cap, and days have a path of their own with no
    // minute number.
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/candles/days?market=KRW-BTC&count=1000");
    EXPECT_EQ(*candles, (std::vector<Candle>{*Candle::create(1.25, 3, 1, 2, 7, 1000), *Candle::create(1, 1, 1, 1, 0, 2000),
                                            *Candle::create(1, 2, 1, 1.5, 4, 3000)}));
    // An empty list is a valid answer with no candles, not an error.
    venue.reply("[]");
    EXPECT_EQ(venue.adapter->candles(btc_krw, "1w", 5), std::vector<Candle>{});
}

TEST(UpbitMarketData, EveryListedIntervalHasItsPathAndOneHourIsMappedExplicitly) {
    // Widths up to four hours are given in minutes, so "1h" becomes 60 and "4h" becomes 240.
    // Adding an interval to the adapter calls for a row here and for its removal from the refused
    // list below if it stands there.
    const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"1m", "/v1/candles/minutes/1"},   {"3m", "/v1/candles/minutes/3"},   {"5m", "/v1/candles/minutes/5"},
        {"15m", "/v1/candles/minutes/15"}, {"30m", "/v1/candles/minutes/30"}, {"1h", "/v1/candles/minutes/60"},
        {"4h", "/v1/candles/minutes/240"}, {"1d", "/v1/candles/days"},        {"1w", "/v1/candles/weeks"},
    };
    for (const auto& [interval, path] : table) {
        // A new venue for each interval makes sure that last_sent() is the request of this
        // interval.
        ScriptedUpbit venue;
        venue.reply("[]");
        ASSERT_TRUE(venue.adapter->candles(btc_krw, interval, 3)) << interval;
        EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test" + std::string(path) + "?market=KRW-BTC&count=3");
    }
}

TEST(UpbitMarketData, AnIntervalWithoutItsOwnWidthIsRefusedAndNothingIsSent) {
    // Hourly candles for these would be taken for 2-hour, 12-hour or 10-minute ones.
    for (std::string_view interval : {"2h", "12h", "10m", "60s", "3600s", "1H", "", "1M", "3d"}) {
        ScriptedUpbit venue;
        const model::ExchangeError refused = failure_of(venue.adapter->candles(btc_krw, interval, 200));
        // The shared helper builds the expected error, so the venue's name and the refused
        // interval are compared as well.
        EXPECT_EQ(refused, unmatched_candle_interval("Upbit", interval)) << interval;
        // An empty record shows the refusal came before the transport, not from a reply.
        EXPECT_TRUE(venue.rest->sent.empty()) << interval;
    }
}

TEST(UpbitMarketData, CandleRowsFailAtTheirFirstFault) {
    // The result is dereferenced unchecked, so the texts below must be valid JSON; the faults
    // under test lie in the members.
    const auto row = [](std::string_view text) { return *read_document(text); };
    const std::string start = R"("candle_date_time_utc":"2023-02-21T07:41:00")";
    // The order of checks is part of what is tested: the start first, then open, high and low,
    // then the candle as a whole. A row with a bad "high_price" and no "low_price" therefore
    // reports the high. The quoted "nan" passes as a number and is stopped by the candle's own
    // check.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{}", "candle timestamp missing"},
        // The last trade's time is no start.
        {R"({"timestamp":1676965262139,"opening_price":1})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":1676965260000})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-21 07:41:00"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-21T07:41:00Z"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-21T07:41"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-29T00:00:00"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-13-01T00:00:00"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-21T24:00:00"})", "candle timestamp missing"},
        {R"({"candle_date_time_utc":"2023-02-21T07:41:6x"})", "candle timestamp missing"},
        {"{" + start + "}", "missing field \"opening_price\""},
        {"{" + start + R"(,"opening_price":1,"high_price":2,"low_price":null})", "field \"low_price\" not a number"},
        {"{" + start + R"(,"opening_price":1,"high_price":"x"})", "field \"high_price\" not a number"},
        {candle_row(1000, "1", "1", "2", "1", "1"), "invalid candle: high must be >= low"},
        {candle_row(1000, "1", "2", "1", "\"nan\"", "1"), "invalid candle: open, high, low, close must all be finite"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(upbit_candle_row(row(text)), std::unexpected(model::ExchangeError::deserialization(message))) << text;
    // A row that is a list has no members, so it fails at the first one looked for, like the empty
    // object.
    EXPECT_EQ(upbit_candle_row(row("[1]")), std::unexpected(model::ExchangeError::deserialization("candle timestamp missing")));
}

TEST(UpbitMarketData, ACandleStartsAtItsUtcDateAndTime) {
    // The row carries "timestamp":1, so a start taken from the wrong member would show up as 1. A
    // failure gives -1, which no good row can give: starts have whole seconds and are multiples of
    // 1000.
    const auto start_of = [](std::string_view text) {
        auto candle = upbit_candle_row(*read_document(
            R"({"candle_date_time_utc":")" + std::string(text) +
            R"(","timestamp":1,"opening_price":1,"high_price":1,"low_price":1,"trade_price":1,"candle_acc_trade_volume":0})"));
        return candle ? candle->timestamp : int64_t{-1};
    };
    EXPECT_EQ(start_of("2023-02-21T07:41:00"), 1676965260000);
    EXPECT_EQ(start_of("1970-01-01T00:00:00"), 0);
    // A leap day in an ordinary leap year must be accepted, at its last second.
    EXPECT_EQ(start_of("2024-02-29T23:59:59"), 1709251199000);
    // 2000 is divisible by 400 and so is a leap year: 1 March is day 11017 since 1970, and 11017 *
    // 86400000 gives this value.
    EXPECT_EQ(start_of("2000-03-01T00:00:00"), 951868800000);
    // One minute before 1970 gives a negative start, not an error.
    EXPECT_EQ(start_of("1969-12-31T23:59:00"), -60000);
    // 2100 is divisible by 100 but not by 400, so 1 March follows 28 February; counting a 29th
    // would make the result 86400000 too large.
    EXPECT_EQ(start_of("2100-03-01T00:00:00"), 4107542400000);
}

TEST(UpbitMarketData, ACandleReplyThatIsNoListOrHasABadRowFails) {
    ScriptedUpbit venue;
    // Valid JSON of the wrong shape: the list must be the reply itself, not a member of an object.
    venue.reply(R"({"candles":[]})");
    EXPECT_EQ(venue.adapter->candles(btc_krw, "1m", 1), std::unexpected(model::ExchangeError::deserialization("missing candles")));
    // One bad row fails the whole reply; the good row before it is not returned on its own.
    venue.reply("[" + candle_row(1000, "1", "1", "1", "1", "1") + ",{}]");
    EXPECT_EQ(venue.adapter->candles(btc_krw, "1m", 1),
              std::unexpected(model::ExchangeError::deserialization("candle timestamp missing")));
}

TEST(UpbitMarketData, TheTickerTakesTheTradePriceForLastBidAndAskAndKeepsTheRequestedSymbol) {
    ScriptedUpbit venue;
    // The reply names KRW-ETH on purpose: the result must carry the symbol that was asked for.
    venue.reply(R"([{"market":"KRW-ETH","trade_price":32287000,"acc_trade_volume_24h":"7158.8028356","trade_timestamp":1676965262139}])");
    EXPECT_EQ(venue.adapter->ticker(btc_krw),
              (model::Ticker{btc_krw, dec("32287000"), dec("32287000"), dec("32287000"), dec("7158.8028356"), 1676965262139}));
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/ticker?markets=KRW-BTC");
    // The price is required, but the volume and the time are not: "x" becomes an empty quantity
    // and 1.5, no whole number of milliseconds, becomes 0.
    venue.reply(R"([{"trade_price":"1.5","acc_trade_volume_24h":"x","trade_timestamp":1.5}])");
    EXPECT_EQ(venue.adapter->ticker(btc_krw), (model::Ticker{btc_krw, dec("1.5"), dec("1.5"), dec("1.5"), {}, 0}));
    venue.reply("[]");
    EXPECT_EQ(venue.adapter->ticker(btc_krw), std::unexpected(model::ExchangeError::not_found("no ticker for BTC/KRW")));
    // An object in place of the list is treated like an empty list: nothing was found.
    venue.reply("{}");
    EXPECT_EQ(venue.adapter->ticker(btc_krw), std::unexpected(model::ExchangeError::not_found("no ticker for BTC/KRW")));
    // Here an entry exists but lacks its price, so the failure is one of reading and not "not
    // found".
    venue.reply(R"([{"acc_trade_volume_24h":1}])");
    EXPECT_EQ(venue.adapter->ticker(btc_krw),
              std::unexpected(model::ExchangeError::deserialization("missing field \"trade_price\"")));
}

// Asks rise from 101 and bids fall from 100, so 15 units end at 115 and 86. The index is unsigned,
// so a count above 101 would wrap the bid price around. Ask sizes are numbers and bid sizes are
// text, to cover both forms.
std::string units(size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ",";
        text += R"({"ask_price":)" + std::to_string(101 + i) + R"(,"bid_price":)" + std::to_string(100 - i) +
                R"(,"ask_size":0.5,"bid_size":"1.25"})";
    }
    return text + "]";
}

TEST(UpbitMarketData, TheBookHoldsEveryUnitForAnyDepthInUnitOrder) {
    ScriptedUpbit venue;
    venue.reply(R"([{"market":"KRW-BTC","timestamp":1676965262225,"orderbook_units":)" + units(15) + "}]");
    // The depth of 5 neither enters the URL nor trims the result: the 15 units come back on both
    // sides.
    auto book = venue.adapter->order_book(btc_krw, 5);
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/orderbook?markets=KRW-BTC");
    EXPECT_EQ(book->symbol, btc_krw);
    // The reply carries no sequence number, so the id is 0.
    EXPECT_EQ(book->last_update_id, 0u);
    EXPECT_EQ(book->timestamp, 1676965262225);
    ASSERT_EQ(book->bids.size(), 15u);
    ASSERT_EQ(book->asks.size(), 15u);
    EXPECT_EQ(book->bids[0], (model::BookLevel{dec("100"), dec("1.25")}));
    // The last ask is 101 + 14, which shows that the unit order was kept to the end.
    EXPECT_EQ(book->asks[14], (model::BookLevel{dec("115"), dec("0.5")}));
}

TEST(UpbitMarketData, ABookReplyWithoutItsUnitsFails) {
    // A reply without an entry is "not found", while an entry with missing or unreadable units is
    // a reading error. A unit that lacks one of its four members fails the reply even when its
    // other side is complete.
    const std::vector<std::pair<std::string, model::ExchangeError>> cases = {
        {"[]", model::ExchangeError::not_found("no book for BTC/KRW")},
        {"{}", model::ExchangeError::not_found("no book for BTC/KRW")},
        {"[{}]", model::ExchangeError::deserialization("missing orderbook_units")},
        {"[7]", model::ExchangeError::deserialization("missing orderbook_units")},
        {R"([{"orderbook_units":{}}])", model::ExchangeError::deserialization("missing orderbook_units")},
        {R"([{"orderbook_units":[{"ask_price":1,"bid_price":1,"bid_size":1}]}])",
         model::ExchangeError::deserialization("missing field \"ask_size\"")},
        {R"([{"orderbook_units":[{"ask_price":1,"bid_price":true,"bid_size":1,"ask_size":1}]}])",
         model::ExchangeError::deserialization("not a number: true")},
    };
    for (const auto& [body, expected] : cases) {
        ScriptedUpbit venue;
        venue.reply(body);
        EXPECT_EQ(venue.adapter->order_book(btc_krw, 10), std::unexpected(expected)) << body;
    }
}

// Members the ticker does not read, in any object of its reply, change nothing; a fault inside
// one still refuses the reply as the whole reading does.
TEST(UpbitMarketData, MembersTheTickerDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const std::string reply = R"([{"market":"KRW-ETH","trade_price":32287000,"acc_trade_volume_24h":"7158.8028356","trade_timestamp":1676965262139}])";
    // Each reading goes through a new venue and the whole ticker call, so no state passes from one
    // altered text to the next.
    const auto read = [](std::string_view text) {
        ScriptedUpbit venue;
        venue.reply(std::string(text));
        return venue.adapter->ticker(btc_krw);
    };
    using Read = decltype(read(reply));
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        // The status is 200, so the body alone decides which error comes out.
        const net::HttpResponse response{{}, std::string(text), 200};
        // The error is wrapped in the ticker's own result type so that it compares directly with
        // what `read` returns.
        return Read(std::unexpected(failure_of(upbit_error(response))));
    };
    const auto expected = read(reply);
    // The unchanged reply must read well first; otherwise the comparison below could match one
    // failure with another.
    ASSERT_TRUE(expected) << expected.error().to_string();
    // The helper gets the good reply and both readings: `read` for what the ticker gives and
    // `whole` for the error expected of a faulty text.
    exchanges::testing::expect_unread_members_ignored(reply, read, whole);
}

}  // namespace upbit_market_data_test
}  // namespace tarvex::exchanges::upbit
