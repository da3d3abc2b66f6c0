// REST market data: the tickers (the futures one with its depth-1 book), the candles of both
// markets with their starts scaled from seconds, and the two books with their records.
#include "gate/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::gate {
namespace gate_market_data_test {

using model::Candle;
using model::MarketKind;
using namespace testing;

// Price first and quantity second, the order the venue's own pairs use. Expected books are built
// from decimal texts, so they are compared as decimals and not as floats.
model::BookLevel level(std::string_view price, std::string_view quantity) { return {dec(price), dec(quantity)}; }

// The kind of an error is checked together with its text: an error of another kind comes back
// behind a marker, so a comparison with "deserialization error: ..." fails and still shows what
// really happened.
std::string deserialization_text(const model::ExchangeError& error) {
    const auto* d = error.get_if<model::ExchangeError::Deserialization>();
    return d != nullptr ? error.to_string() : "not a deserialization error: " + error.to_string();
}

TEST(GateMarketData, TheSpotTickerReadsTheFirstRecord) {
    ScriptedGate venue;
    // The second record holds 9 in its price and volume fields, so a value taken from the wrong
    // record would show up in the comparison below.
    venue.reply(R"([{"currency_pair":"BTC_USDT","last":"1.5","highest_bid":"1.4","lowest_ask":"1.6","base_volume":"10"},)"
                R"({"last":"9","highest_bid":"9","lowest_ask":"9","base_volume":"9"}])");
    auto ticker = venue.adapter->ticker(btc_usdt);
    ASSERT_TRUE(ticker) << ticker.error().to_string();
    // The values are last, bid, ask and base volume. The closing 0 is the time, for which this
    // reply has no member.
    EXPECT_EQ(*ticker, (model::Ticker{btc_usdt, dec("1.5"), dec("1.4"), dec("1.6"), dec("10"), 0}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.gate.test/api/v4/spot/tickers?currency_pair=BTC_USDT");
}

TEST(GateMarketData, SpotTickerFailures) {
    // An empty list is a well-formed reply without a ticker, hence not found and not a
    // deserialization error. An empty "highest_bid" reaches the decimal parser and fails there,
    // while an absent one is already refused as a missing field.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"[]", "not found: no ticker for BTC/USDT"},
        {R"([{"last":"1","highest_bid":"","lowest_ask":"1","base_volume":"1"}])", "deserialization error: invalid decimal : empty text"},
        {R"([{"last":"1","lowest_ask":"1","base_volume":"1"}])", "deserialization error: missing field `highest_bid`"},
        {R"({"last":"1"})", "deserialization error: invalid type: map, expected a sequence"},
    };
    for (auto [body, text] : cases) {
        ScriptedGate venue;
        venue.reply(body);
        const std::string shown = failure_of(venue.adapter->ticker(btc_usdt)).to_string();
        // The beginning alone is compared, so a text may go on after the part given in the table.
        EXPECT_TRUE(shown.starts_with(text)) << shown;
    }
}

TEST(GateMarketData, TheFuturesTickerTakesBidAndAskFromTheDepthOneBook) {
    ScriptedGate venue(MarketKind::UsdMFutures);
    // Replies are used up in the order they are queued, so the tickers must come first and the
    // book second. The ticker record has no bid or ask; 100.4 and 100.6 can come from the book
    // alone.
    venue.reply(R"([{"contract":"BTC_USDT","last":"100.5","volume_24h_base":"42"},{"last":"1"}])")
        .reply(R"({"id":7,"current":1.5,"bids":[{"p":"100.4","s":3}],"asks":[{"p":"100.6","s":2}]})");
    auto ticker = venue.adapter->ticker(btc_usdt);
    ASSERT_TRUE(ticker) << ticker.error().to_string();
    EXPECT_EQ(*ticker, (model::Ticker{btc_usdt, dec("100.5"), dec("100.4"), dec("100.6"), dec("42"), 0}));
    // The count is asserted before the requests are indexed, so a missing second request ends the
    // test here and is not read out of bounds.
    ASSERT_EQ(venue.rest->sent.size(), 2u);
    EXPECT_EQ(venue.rest->sent[0].url, "https://api.gate.test/api/v4/futures/usdt/tickers?contract=BTC_USDT");
    EXPECT_EQ(venue.rest->sent[1].url, "https://api.gate.test/api/v4/futures/usdt/order_book?contract=BTC_USDT&limit=1");

    // An empty book does not fail the ticker: bid and ask stay at their default values while last
    // and volume are still filled from the record.
    ScriptedGate empty_book(MarketKind::UsdMFutures);
    empty_book.reply(R"([{"last":"1","volume_24h_base":"2"}])").reply(R"({"bids":[],"asks":[]})");
    EXPECT_EQ(*empty_book.adapter->ticker(btc_usdt), (model::Ticker{btc_usdt, dec("1"), {}, {}, dec("2"), 0}));

    // No record: no book is asked for.
    ScriptedGate none(MarketKind::UsdMFutures);
    none.reply("[]");
    EXPECT_EQ(failure_of(none.adapter->ticker(btc_usdt)), model::ExchangeError::not_found("no ticker for BTC/USDT"));
    EXPECT_EQ(none.rest->sent.size(), 1u);

    // A missing volume fails as a decimal, after both requests.
    ScriptedGate no_volume(MarketKind::UsdMFutures);
    // The absent volume is treated like an empty text, so the message is about a decimal. On the
    // spot ticker an absent "highest_bid" is reported as a missing field instead.
    no_volume.reply(R"([{"last":"1"}])").reply(R"({"bids":[],"asks":[]})");
    EXPECT_TRUE(deserialization_text(failure_of(no_volume.adapter->ticker(btc_usdt))).starts_with("deserialization error: invalid decimal : empty text"));
    EXPECT_EQ(no_volume.rest->sent.size(), 2u);
}

TEST(GateMarketData, SpotCandlesScaleTheirSecondsToMilliseconds) {
    ScriptedGate venue;
    // start, quote volume, close, high, low, open, base volume (and an eighth text, ignored)
    venue.reply(R"([["1700000060","1000","101","103","99","100","10","true"],["+1700000000","5","1","1","1","1","0"]])");
    // The two rows come back in the venue's order, newest first here; the adapter does not sort
    // them. A start with a leading plus sign is accepted.
    auto candles = venue.adapter->candles(btc_usdt, "1m", 2);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // The row gives close, high, low, open, whereas Candle::create takes open, high, low, close,
    // volume, start. So 101, 103, 99, 100 turns into 100, 103, 99, 101, and the start 1700000060
    // becomes 1700000060000. Mixing up the two orders would swap open and close without an error.
    EXPECT_EQ(*candles, (std::vector<Candle>{*Candle::create(100, 103, 99, 101, 10, 1'700'000'060'000),
                                             *Candle::create(1, 1, 1, 1, 0, 1'700'000'000'000)}));
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://api.gate.test/api/v4/spot/candlesticks?currency_pair=BTC_USDT&interval=1m&limit=2");
}

TEST(GateMarketData, FuturesCandlesScaleTheirSecondsAndDefaultTheVolume) {
    ScriptedGate venue(MarketKind::UsdMFutures);
    // Futures candles are objects with a numeric start and volume but prices as texts. The second
    // one has no "v" and gets volume 0; its start of 17 seconds becomes 17000. The member "sum"
    // has no effect on the candle.
    venue.reply(R"([{"t":1700000060,"v":12,"c":"101","h":"103","l":"99","o":"100","sum":"1"},{"t":17,"o":"1","h":"1","l":"1","c":"1"}])");
    auto candles = venue.adapter->candles(btc_usdt, "1w", 0);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(*candles, (std::vector<Candle>{*Candle::create(100, 103, 99, 101, 12, 1'700'000'060'000),
                                             *Candle::create(1, 1, 1, 1, 0, 17'000)}));
    // A week is sent as the venue's "7d"; the limit goes out as given, 0 included.
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://api.gate.test/api/v4/futures/usdt/candlesticks?contract=BTC_USDT&interval=7d&limit=0");
}

TEST(GateMarketData, IntervalsOtherThanAWeekGoOutUnchanged) {
    // "1W" is in the list because the translation of a week matches the lower-case "1w" exactly;
    // the upper-case text passes through as it is.
    for (std::string_view interval : {"1W", "30s", "4h"}) {
        ScriptedGate venue;
        venue.reply("[]");
        ASSERT_TRUE(venue.adapter->candles(btc_usdt, interval, 5));
        // The search includes the ampersands on both sides, so the interval must be the whole
        // value of its parameter and not just the start of a longer one.
        EXPECT_NE(venue.rest->sent.at(0).url.find("&interval=" + std::string(interval) + "&"), std::string::npos);
    }
}

// One bad candle is enough to lose the list: in the case with volume -1 the first row is valid,
// yet the caller gets an error and no partial result.
TEST(GateMarketData, CandleFailuresFailTheWholeReply) {
    struct Case {
        MarketKind market;
        std::string_view body;
        std::string_view text;
    };
    // A spot row needs seven values, since the base volume is the seventh. The start
    // 9223372036854776 fits 64 bits by itself, but times 1000 it is 9223372036854776000, above the
    // limit of 9223372036854775807, so the scaling is what fails. The smallest 64-bit start fails
    // the same way downwards. "inf" does parse as a number and is stopped later, by the candle's
    // own check.
    const Case cases[] = {
        {MarketKind::Spot, R"([["1","1","1","1","1","1"]])", "kline row too short"},
        {MarketKind::Spot, R"([["17.5","1","1","1","1","1","1"]])", "kline ts not an integer: invalid digit found in string"},
        {MarketKind::Spot, R"([["9223372036854776","1","1","1","1","1","1"]])",
         "kline ts not an integer: number too large to fit in target type"},
        {MarketKind::Spot, R"([["1","1","x","1","1","1","1"]])", "kline field not a number: invalid float literal"},
        {MarketKind::Spot, R"([["1","1","1","1","1","inf","1"]])", "invalid candle: open, high, low, close must all be finite"},
        {MarketKind::Spot, R"([["60","1","1","1","2","1","1"]])", "invalid candle: high must be >= low"},
        {MarketKind::Spot, R"([["1","1","1","1","1","1","1"],["2","1","1","1","1","1","-1"]])",
         "invalid candle: volume must be non-negative"},
        {MarketKind::Spot, R"([["1",1,"1","1","1","1","1"]])", "invalid type: integer `1`, expected a string"},
        {MarketKind::UsdMFutures, R"([{"t":"1","o":"1","h":"1","l":"1","c":"1"}])", "invalid type: string \"1\", expected i64"},
        {MarketKind::UsdMFutures, R"([{"t":1,"o":"1","h":"?","l":"1","c":"1"}])", "candle field not a number: invalid float literal"},
        {MarketKind::UsdMFutures, R"([{"t":1,"o":"1","h":"1","l":"1"}])", "missing field `c`"},
        {MarketKind::UsdMFutures, R"([{"t":-9223372036854775808,"o":"1","h":"1","l":"1","c":"1"}])",
         "kline ts not an integer: number too small to fit in target type"},
    };
    for (const Case& c : cases) {
        // The trace names the reply in a failure message, as the cases share one assertion.
        SCOPED_TRACE(c.body);
        ScriptedGate venue(c.market);
        venue.reply(c.body);
        // Here the full text is compared, not just its beginning, so a change of wording in a
        // candle error breaks this test.
        EXPECT_EQ(deserialization_text(failure_of(venue.adapter->candles(btc_usdt, "1m", 1))),
                  "deserialization error: " + std::string(c.text));
    }
}

TEST(GateMarketData, TheSpotBookKeepsItsUpdateAsIdAndTime) {
    ScriptedGate venue;
    // "update" is already in milliseconds and is used unscaled, as the book's id and as its time.
    // "current" goes into neither. The bid at 99 has quantity 0 and is left out of the snapshot.
    venue.reply(R"({"current":1,"update":1700000000123,"asks":[["101","2"]],"bids":[["100","1.5"],["99","0"]]})");
    auto book = venue.adapter->order_book(btc_usdt, 0);
    ASSERT_TRUE(book) << book.error().to_string();
    // A level of no quantity is no level of a whole book.
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usdt, 1'700'000'000'123, {level("100", "1.5")},
                                               {level("101", "2")}, 1'700'000'000'123}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.gate.test/api/v4/spot/order_book?currency_pair=BTC_USDT&limit=0");

    // "update" may be absent: id and time are then 0 and the book is still accepted.
    ScriptedGate bare;
    bare.reply(R"({"bids":[],"asks":[]})");
    EXPECT_EQ(*bare.adapter->order_book(btc_usdt, 1), (model::OrderBookSnapshot{btc_usdt, 0, {}, {}, 0}));
    ScriptedGate late;
    // This "update" is one more than the largest signed 64-bit value. The time falls back to 0; it
    // does not wrap to a negative one, and the reply is not refused.
    late.reply(R"({"update":9223372036854775808,"bids":[],"asks":[]})");
    EXPECT_EQ(late.adapter->order_book(btc_usdt, 1)->timestamp, 0);
}

// Before: a negative size was read as its absolute value. A size is a depth: a negative one is
// a level no book can hold, and the reply is refused; one of zero is no level of a whole book.
TEST(GateMarketData, TheFuturesBookTakesItsSizesAsTheyStandAndRefusesANegativeOne) {
    ScriptedGate venue(MarketKind::UsdMFutures);
    // Futures levels are read in two forms, an object with "p" and "s" or a pair of price and
    // size, and both may occur in one reply. The ask of size 0 is dropped.
    venue.reply(R"({"current":1.7,"id":2517661113,"asks":[{"p":"54743.6","s":5},{"p":"54744","s":0}],"bids":[["54672.1",95]]})");
    auto book = venue.adapter->order_book(btc_usdt, 20);
    ASSERT_TRUE(book) << book.error().to_string();
    // The id comes from "id". The time stays 0, because the fractional "current" is not taken
    // over.
    EXPECT_EQ(*book, (model::OrderBookSnapshot{btc_usdt, 2'517'661'113, {level("54672.1", "95")},
                                               {level("54743.6", "5")}, 0}));
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://api.gate.test/api/v4/futures/usdt/order_book?contract=BTC_USDT&limit=20");

    // Compared with the reply above, the first ask has its sign turned and the zero level is gone.
    // The valid bid does not save the reply: no half book is returned.
    venue.reply(R"({"current":1.7,"id":2517661113,"asks":[{"p":"54743.6","s":-5}],"bids":[["54672.1",95]]})");
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 20)),
              model::ExchangeError::deserialization("depth quantity negative"));
}

TEST(GateMarketData, BookFailures) {
    struct Case {
        MarketKind market;
        std::string_view body;
        std::string_view text;
    };
    // The limits differ by field: a price of 0 is refused, while a quantity of 0 merely drops its
    // level. Spot quantities must be texts, so the number 2 fails; futures sizes may be integers
    // or decimal texts, so 5.5 as a number fails but "-0.5" gets as far as the sign check. The
    // length in a message need not be the number of elements sent: "[]" is reported as length 1.
    const Case cases[] = {
        {MarketKind::Spot, R"({"bids":[]})", "missing field `asks`"},
        {MarketKind::Spot, R"({"bids":[],"bids":[],"asks":[]})", "duplicate field `bids`"},
        {MarketKind::Spot, R"({"bids":[["1",2]],"asks":[]})", "invalid type: integer `2`, expected a string"},
        {MarketKind::Spot, R"({"bids":[["1","2","3"]],"asks":[]})", "invalid length 3, expected fewer elements in array"},
        {MarketKind::Spot, R"({"bids":[["x","2"]],"asks":[]})", "invalid decimal x: invalid character"},
        {MarketKind::Spot, "[1]", "invalid length 1, expected struct RawDepth with 3 elements"},
        {MarketKind::Spot, "true", "invalid type: boolean `true`, expected struct RawDepth"},
        {MarketKind::UsdMFutures, R"({"bids":[{"p":"1","s":5.5}],"asks":[]})",
         "invalid type: floating point `5.5`, expected an integer or a decimal text"},
        {MarketKind::UsdMFutures, R"({"bids":[["1"]],"asks":[]})", "invalid length 1, expected struct RawFuturesLevel with 2 elements"},
        {MarketKind::UsdMFutures, "[]", "invalid length 1, expected struct RawFuturesDepth with 3 elements"},
        // Levels no book can hold.
        {MarketKind::Spot, R"({"bids":[["0","2"]],"asks":[]})", "depth price not positive"},
        {MarketKind::Spot, R"({"bids":[],"asks":[["1","-2"]]})", "depth quantity negative"},
        {MarketKind::UsdMFutures, R"({"bids":[{"p":"-1","s":5}],"asks":[]})", "depth price not positive"},
        {MarketKind::UsdMFutures, R"({"bids":[],"asks":[{"p":"1","s":"-0.5"}]})", "depth quantity negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptedGate venue(c.market);
        venue.reply(c.body);
        const std::string shown = deserialization_text(failure_of(venue.adapter->order_book(btc_usdt, 5)));
        EXPECT_TRUE(shown.starts_with("deserialization error: " + std::string(c.text))) << shown;
    }
}

TEST(GateMarketData, UnroutedMarketsSendNothing) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedGate venue(market);
        // The braces make the three calls before the loop body runs. No reply is queued, so the
        // errors must come from the adapter itself.
        for (const model::ExchangeError& e : {failure_of(venue.adapter->ticker(btc_usdt)),
                                       failure_of(venue.adapter->candles(btc_usdt, "1m", 1)),
                                       failure_of(venue.adapter->order_book(btc_usdt, 1))}) {
            // The pointer is asserted first because the next line dereferences it to read the
            // code.
            ASSERT_NE(e.get_if<model::ExchangeError::Exchange>(), nullptr);
            EXPECT_EQ(e.get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        }
        // Checked after the three calls, so a request sent by one of them would be seen here.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// Members the ticker does not read, in any object of its reply, change nothing; a fault inside
// one still refuses the reply as the whole reading does.
TEST(GateMarketData, MembersTheTickerDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const std::string reply = R"([{"currency_pair":"BTC_USDT","last":"1.5","highest_bid":"1.4","lowest_ask":"1.6","base_volume":"10"},{"last":"9","highest_bid":"9","lowest_ask":"9","base_volume":"9"}])";
    // A new venue for each text keeps the readings independent: one queued reply, one request,
    // nothing left over from the reading before.
    const auto read = [](std::string_view text) {
        ScriptedGate venue;
        venue.reply(std::string(text));
        return venue.adapter->ticker(btc_usdt);
    };
    using Read = decltype(read(reply));
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        // The text is wrapped in a reply of status 200 and handed to gate_error, whose error
        // serves as the expected one. Returning it as the type that `read` returns lets the two be
        // compared directly.
        const net::HttpResponse response{{}, std::string(text), 200};
        return Read(std::unexpected(failure_of(gate_error(response))));
    };
    // The unchanged reply must read successfully first. Otherwise the comparisons would set one
    // error against another and prove nothing about ignored members.
    const auto expected = read(reply);
    ASSERT_TRUE(expected) << expected.error().to_string();
    exchanges::testing::expect_unread_members_ignored(reply, read, whole);
}

}  // namespace gate_market_data_test
}  // namespace tarvex::exchanges::gate
