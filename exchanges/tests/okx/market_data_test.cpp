// REST market data: the ticker, the candles and the book snapshot from the venue's replies, with
// their queries and the readers' failures.
#include "okx/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::okx {
namespace okx_market_data_test {

using model::BookLevel;
using model::MarketKind;
using namespace testing;

// Feeds scripted replies to an adapter and checks the value, the request URL or the exact error
// that comes out of its ticker, book and candle calls. Replies are queued on a ScriptedOkx and
// used up one for each call, while the requests pile up in sent, so the order of queueing has to
// match the order of calls. The readers check the shape of later rows too, but ticker and book
// convert the first row alone, whereas candles convert the rows in turn until one fails. The level
// parser is also tested directly, as it keeps zero quantities that a finished snapshot drops.
TEST(OkxTicker, ReadsTheFirstRowForTheCallersMarket) {
    ScriptedOkx venue;
    venue.reply_data(ticker_data);
    EXPECT_EQ(venue.adapter->ticker(btc_usdt),
              (model::Ticker{btc_usdt, dec("9999.99"), dec("8888.88"), dec("9999.99"), dec("2222"), 1597026383085}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/ticker?instId=BTC-USDT");

    ScriptedOkx swap(config_for(MarketKind::UsdMFutures));
    // Later rows are read, so they must be whole, but their values are never looked at.
    swap.reply_data(R"([["1","2","3","4"],["x","y","z","w"]])");
    const model::Symbol lower{"btc", "usdt"};
    EXPECT_EQ(swap.adapter->ticker(lower), (model::Ticker{lower, dec("1"), dec("2"), dec("3"), dec("4"), 0}));
    EXPECT_EQ(swap.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/ticker?instId=btc-usdt-SWAP");
}

// Each case gets its own venue with a single reply, and the whole error is compared, kind and text
// together.
TEST(OkxTicker, Failures) {
    struct Case {
        std::string data;
        model::ExchangeError expected;
    };
    // A row may be an object or an array. As an array it may have four or five elements: the test
    // above passes four and gets the time 0, while three and six fail here. A repeated field is
    // reported ahead of the missing ones, and an empty price is a decimal error, not a zero.
    const Case cases[] = {
        {"[]", model::ExchangeError::not_found("no ticker for BTC/USDT")},
        {R"([{"last":"1","bidPx":"2","askPx":"3"}])", model::ExchangeError::deserialization("missing field `vol24h`")},
        {R"([{"last":"1","bidPx":"","askPx":"3","vol24h":"4"}])", failure_of(parse_decimal(""))},
        {R"([{"last":1,"bidPx":"2","askPx":"3","vol24h":"4"}])",
         model::ExchangeError::deserialization("invalid type: integer `1`, expected a string")},
        {R"([{"last":"1","last":"1"}])", model::ExchangeError::deserialization("duplicate field `last`")},
        {R"([["1","2","3"]])", model::ExchangeError::deserialization("invalid length 3, expected struct RawTicker with 5 elements")},
        {R"([["1","2","3","4","5","6"]])", model::ExchangeError::deserialization("invalid length 6, expected fewer elements in array")},
        {R"(["x"])", model::ExchangeError::deserialization("invalid type: string \"x\", expected struct RawTicker")},
        {"null", model::ExchangeError::deserialization("invalid type: null, expected a sequence")},
    };
    for (const Case& c : cases) {
        ScriptedOkx venue;
        venue.reply_data(c.data);
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), c.expected) << c.data;
    }
    // The envelope is written by hand here to leave out data altogether, which has to read exactly
    // like a data of null.
    ScriptedOkx no_data;
    no_data.rest->reply(200, R"({"code":"0"})");
    EXPECT_EQ(failure_of(no_data.adapter->ticker(btc_usdt)), model::ExchangeError::deserialization("invalid type: null, expected a sequence"));
}

// The row's ts fills two fields of the snapshot, the update id and the timestamp, so both carry
// 1629966436396 here. The requested depth goes into sz as given, 500 and even 0.
TEST(OkxBook, ReadsTheFirstRowsLevelsAndTime) {
    ScriptedOkx venue;
    venue.reply_data(books_data);
    const model::OrderBookSnapshot expected{btc_usdt, 1629966436396,
                                            {BookLevel{dec("41006.3"), dec("0.30178218")}, BookLevel{dec("41006.1"), dec("0.05")}},
                                            {BookLevel{dec("41006.8"), dec("0.60038921")}}, 1629966436396};
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 500), expected);
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/books?instId=BTC-USDT&sz=500");

    // Reads a book with no levels whose row ends in the given text, and returns the update id and
    // the timestamp. A failed read gives 99 for both, a value no case below expects, so it cannot
    // pass for a result.
    const auto times = [](std::string_view ts_member) {
        ScriptedOkx v;
        v.reply_data(R"([{"bids":[],"asks":[])" + std::string(ts_member) + "}]");
        auto book = v.adapter->order_book(btc_usdt, 0);
        EXPECT_EQ(v.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/books?instId=BTC-USDT&sz=0");
        return book ? std::pair{book->last_update_id, book->timestamp} : std::pair{uint64_t{99}, int64_t{99}};
    };
    EXPECT_EQ(times(R"(,"ts":"123")"), (std::pair{uint64_t{123}, int64_t{123}}));
    // The update id is unsigned, so a ts of -5 makes it 0 while the timestamp keeps -5.
    EXPECT_EQ(times(R"(,"ts":"-5")"), (std::pair{uint64_t{0}, int64_t{-5}}));
    EXPECT_EQ(times(R"(,"ts":"+7")"), (std::pair{uint64_t{7}, int64_t{7}}));
    // A ts that is absent or is text but no number gives 0 in both fields and does not fail the
    // book. A ts that is not a string does fail it, as RowFailures shows.
    EXPECT_EQ(times(""), (std::pair{uint64_t{0}, int64_t{0}}));
    EXPECT_EQ(times(R"(,"ts":"x")"), (std::pair{uint64_t{0}, int64_t{0}}));
}

TEST(OkxBook, LaterRowsAreReadButTheirLevelsNever) {
    ScriptedOkx venue;
    // Three replies for four calls. The first has abc as a price in its second row, which does no
    // harm because that row's levels are not converted; the second lacks asks in its second row,
    // which fails the whole reply.
    venue.reply_data(R"([{"bids":[["1","2"]],"asks":[]},{"bids":[["abc","1"]],"asks":[]}])")
        .reply_data(R"([{"bids":[["1","2"]],"asks":[]},{"bids":[]}])")
        .reply_data("[]");
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5)->bids, (std::vector<BookLevel>{{dec("1"), dec("2")}}));
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)), model::ExchangeError::deserialization("missing field `asks`"));
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)), model::ExchangeError::not_found("no book for BTC/USDT"));
    // The queue is empty by now, so this is the script's own error and shows that each earlier
    // call took exactly one reply.
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)).to_string(), "network error: script ran out of replies");
}

TEST(OkxBook, RowFailures) {
    // An empty text marks a row that has to be accepted: an array of bids and asks is enough, as
    // the third element, the time, may be left out. With one element the row is too short, and the
    // text then names the full three.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"([{}])", "missing field `bids`"},
        {R"([{"bids":[[1]],"asks":[]}])", "invalid type: integer `1`, expected a string"},
        {R"([{"bids":{},"asks":[]}])", "invalid type: map, expected a sequence"},
        {R"([{"bids":[],"asks":[],"ts":5}])", "invalid type: integer `5`, expected a string"},
        {R"([[[],[]]])", ""},
        {R"([[[]]])", "invalid length 1, expected struct RawDepth with 3 elements"},
        {R"([7])", "invalid type: integer `7`, expected struct RawDepth"},
    };
    for (const auto& [data, text] : cases) {
        ScriptedOkx venue;
        venue.reply_data(data);
        auto book = venue.adapter->order_book(btc_usdt, 5);
        if (text.empty()) {
            EXPECT_TRUE(book) << data;
            continue;
        }
        EXPECT_EQ(failure_of(book), model::ExchangeError::deserialization(std::string(text))) << data;
    }
}

TEST(OkxLevels, ReadPriceThenQuantityAndIgnoreTheRest) {
    // The columns after the second are ignored, the spaces around 1.5 are dropped and 2e-3 is read
    // as 0.002. The level with quantity 0 is kept, because removing it is not this parser's task.
    EXPECT_EQ(okx_parse_levels(std::vector<TextRow>{{"410.5", "0.25", "0", "3"}, {" 1.5 ", "2e-3"}, {"7", "0"}}),
              (std::vector<BookLevel>{{dec("410.5"), dec("0.25")}, {dec("1.5"), dec("0.002")}, {dec("7"), dec("0")}}));
    EXPECT_TRUE(okx_parse_levels({})->empty());
    EXPECT_EQ(failure_of(okx_parse_levels(std::vector<TextRow>{{}})), model::ExchangeError::deserialization("level price missing"));
    EXPECT_EQ(failure_of(okx_parse_levels(std::vector<TextRow>{{"410.5"}})),
              model::ExchangeError::deserialization("level quantity missing"));
    // A lone unreadable price reports the price.
    EXPECT_EQ(failure_of(okx_parse_levels(std::vector<TextRow>{{"abc"}})), failure_of(parse_decimal("abc")));
    // Levels are read in order and the first failure ends the reading: the unreadable x is
    // reported, not the missing price of the empty row behind it.
    EXPECT_EQ(failure_of(okx_parse_levels(std::vector<TextRow>{{"1", "x"}, {}})), failure_of(parse_decimal("x")));
}

TEST(OkxLevels, ALevelNoBookCanHoldFailsTheReading) {
    // The price is checked before the quantity, so 0 with -1 is reported as a price error. A price
    // of -0 counts as zero and is refused.
    const std::pair<TextRow, std::string_view> cases[] = {
        {{"0", "1"}, "depth price not positive"},     {{"-99", "1"}, "depth price not positive"},
        {{"-0", "1"}, "depth price not positive"},    {{"1", "-1"}, "depth quantity negative"},
        {{"1", "-0.5"}, "depth quantity negative"},   {{"0", "-1"}, "depth price not positive"},
    };
    for (const auto& [level, text] : cases) {
        // The bad level comes after a valid one, so the valid part is not returned when a later
        // level fails.
        EXPECT_EQ(failure_of(okx_parse_levels(std::vector<TextRow>{{"1", "1"}, level})),
                  model::ExchangeError::deserialization(std::string(text)))
            << level[0] << " " << level[1];
    }
    // A quantity of -0 is a zero quantity.
    EXPECT_EQ(okx_parse_levels(std::vector<TextRow>{{"1", "-0"}}), (std::vector<BookLevel>{{dec("1"), dec("-0")}}));
}

TEST(OkxBook, ASnapshotKeepsNoEmptyLevelAndRefusesAnImpossibleOne) {
    ScriptedOkx venue;
    venue.reply_data(R"([{"bids":[["100","0"],["99","2"],["98","-0"]],"asks":[["101","0.000"],["102","1"]],"ts":"5"}])");
    // Of the bids 100, 99 and 98 only 99 has a quantity, since 0 and -0 both count as empty; of
    // the asks 101 goes for its 0.000 and 102 stays.
    const model::OrderBookSnapshot expected{btc_usdt, 5, {BookLevel{dec("99"), dec("2")}}, {BookLevel{dec("102"), dec("1")}}, 5};
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5), expected);

    // One impossible level on either side fails the whole book. It is not skipped the way an empty
    // level is.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"([{"bids":[["99","-1"]],"asks":[]}])", "depth quantity negative"},
        {R"([{"bids":[["99","1"]],"asks":[["-99","1"]]}])", "depth price not positive"},
        {R"([{"bids":[["0","1"]],"asks":[]}])", "depth price not positive"},
        {R"([{"bids":[],"asks":[["101","-0.5"]]}])", "depth quantity negative"},
    };
    for (const auto& [data, text] : refused) {
        ScriptedOkx v;
        v.reply_data(data);
        EXPECT_EQ(failure_of(v.adapter->order_book(btc_usdt, 5)), model::ExchangeError::deserialization(std::string(text)))
            << data;
    }
}

TEST(OkxCandles, MapsTheBarAndReversesTheRows) {
    ScriptedOkx venue;
    venue.reply_data(candles_data);
    auto candles = venue.adapter->candles(btc_usdt, "1h", 300);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // The expected bars run from the older 1597026383085 to the newer 1597026443085, the reverse
    // of the reply.
    EXPECT_EQ(*candles, (std::vector<model::Candle>{{3.721, 3.743, 3.677, 3.708, 8422410, 1597026383085},
                                                    {3.731, 3.799, 3.494, 3.72, 24912403, 1597026443085}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/candles?instId=BTC-USDT&bar=1H&limit=300");

    // The first seven intervals change to a capital unit and the rest go out as written. The
    // change is not made for every hour or day count: 8h and 2d keep their small letter. The last
    // case shows the bar being percent-encoded, its space becoming %20.
    const std::pair<std::string_view, std::string_view> bars[] = {
        {"1h", "1H"},   {"2h", "2H"}, {"4h", "4H"}, {"6h", "6H"}, {"12h", "12H"}, {"1d", "1D"},  {"1w", "1W"},
        {"1m", "1m"},   {"15m", "15m"}, {"8h", "8h"}, {"2d", "2d"}, {"90s", "90s"}, {"1H", "1H"}, {"1 d", "1%20d"}};
    for (const auto& [interval, bar] : bars) {
        ScriptedOkx v(config_for(MarketKind::UsdMFutures));
        v.reply_data("[]");
        // No rows means an empty list here, whereas ticker and order_book report not_found for the
        // same reply.
        EXPECT_TRUE(v.adapter->candles(btc_usdt, interval, 0)->empty());
        EXPECT_EQ(v.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=" +
                                              std::string(bar) + "&limit=0");
    }
}

TEST(OkxCandles, TheFirstBadRowFailsTheCall) {
    // Builds one row in the venue's column order: time, open, high, low, close, volume. The close
    // is fixed at 1, so a case has to break one of the other columns.
    const auto row = [](std::string_view ts, std::string_view open, std::string_view high, std::string_view low,
                        std::string_view volume) {
        return R"([")" + std::string(ts) + R"(",")" + std::string(open) + R"(",")" + std::string(high) + R"(",")" +
               std::string(low) + R"(","1",")" + std::string(volume) + R"("])";
    };
    // A row needs six columns, so five are too few. NaN is read as a number and refused by the
    // candle's own check, while x is not a number at all. The time has to be plain digits, which
    // rules out 1.7e12. A seventh column is not used but still has to be a string. With several
    // bad rows the earliest in the reply is reported, although the result would be reversed.
    const std::pair<std::string, std::string_view> cases[] = {
        {R"([["1","1","1","1","1"]])", "kline row too short"},
        {"[" + row("1", "1", "1", "2", "1") + "]", "invalid candle: high must be >= low"},
        {"[" + row("1", "1", "1", "1", "-1") + "]", "invalid candle: volume must be non-negative"},
        {"[" + row("1", "NaN", "1", "1", "1") + "]", "invalid candle: open, high, low, close must all be finite"},
        {"[" + row("1.7e12", "1", "1", "1", "1") + "]", "kline ts not an integer: invalid digit found in string"},
        {"[" + row("", "1", "1", "1", "1") + "]", "kline ts not an integer: cannot parse integer from empty string"},
        {"[" + row("1", "x", "1", "1", "1") + "]", "kline field not a number: invalid float literal"},
        // Only the first failure is reported.
        {"[" + row("1", "1", "1", "1", "1") + "," + row("x", "1", "1", "1", "1") + R"(,["1"]])",
         "kline ts not an integer: invalid digit found in string"},
        {R"([["1","1","1","1","1",1]])", "invalid type: integer `1`, expected a string"},
        {R"(["1"])", "invalid type: string \"1\", expected a sequence"},
        {"{}", "invalid type: map, expected a sequence"},
    };
    for (const auto& [data, text] : cases) {
        ScriptedOkx venue;
        venue.reply_data(data);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 2)), model::ExchangeError::deserialization(std::string(text)))
            << data;
    }
}

TEST(OkxMarketData, EnvelopeErrorsPassUnchanged) {
    ScriptedOkx venue;
    // One identical reply for each of the three calls. None has a data member, so the envelope's
    // code has to be judged before the data is read; otherwise the complaint would be about null.
    venue.rest->reply(200, R"({"code":"51001","msg":"Instrument ID does not exist"})")
        .reply(200, R"({"code":"51001","msg":"Instrument ID does not exist"})")
        .reply(200, R"({"code":"51001","msg":"Instrument ID does not exist"})");
    const model::ExchangeError invalid = model::ExchangeError::invalid_symbol("Instrument ID does not exist");
    EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), invalid);
    EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 5)), invalid);
    EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 5)), invalid);
}

}  // namespace okx_market_data_test
}  // namespace tarvex::exchanges::okx
