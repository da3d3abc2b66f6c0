// The stream decoder: every channel into its exact records, a "snapshot" book entry as a whole
// book, the times of trades and messages, placeholder rows, the failures that drop a whole
// message, and the texts that produce nothing.
#include "coinbase/fixture.hpp"
#include "support/unread_members.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_stream_decoding_test {

using model::BookLevel;
using model::Event;
using model::Side;
using namespace testing;

// Feeds Coinbase stream texts, ready-made or put together by small lambdas, to the general reader
// coinbase_decode_message and compares the whole event list, so order, kind and values all count.
// Trade and book texts mostly go to coinbase_scan_hot_message as well: it must give the same
// events, or give none wherever the general reader refuses the text. Refusals are compared by
// their exact error, and coinbase_refused_book is then asked which books such a text leaves in
// doubt. Successful readings go through decoded(), which records a test failure and returns an
// empty list when the text is refused, so an expected empty list cannot hide a refusal.
std::vector<Event> decoded(std::string_view text) {
    auto events = coinbase_decode_message(text);
    EXPECT_TRUE(events) << text;
    return events ? *events : std::vector<Event>{};
}

// Trades carry their own times ("time"), books and tickers the message's ("timestamp"), each to
// the millisecond.
TEST(CoinbaseStreamDecoding, TradesBooksAndTickersBecomeTheirRecords) {
    // One event comes out per trade, in message order. The two times differ by a millisecond, 265
    // against 266, so a time taken once for the whole message would show.
    EXPECT_EQ(decoded(trades_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usd, dec("100.5"), dec("0.25"), Side::Sell, 1'565'815'347'265}},
                                  Event{model::TradePrint{{"ETH", "BTC"}, dec("0.0712"), dec("3"), Side::Buy, 1'565'815'347'266}}}));
    // The ask of quantity 0 stays in the delta as a level: dropping it here would lose the removal
    // it stands for.
    EXPECT_EQ(decoded(l2_update_message),
              (std::vector<Event>{Event{model::BookDelta{eth_usd, 0, 0, {BookLevel{dec("10"), dec("1")}},
                                                         {BookLevel{dec("11"), dec("0")}}, 1'675'974'770'714}}}));
    // The entry the venue sends after a subscription holds the whole book: it replaces the book.
    EXPECT_EQ(decoded(l2_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usd, 0, {BookLevel{dec("21921.73"), dec("0.06317902")}},
                                                                 {BookLevel{dec("21921.74"), dec("2.5")}}, 1'675'974'770'714}}}));
    // A ticker has no time of its own in the record's source: 1'675'974'637'167 is the message's
    // time, cut to the millisecond.
    EXPECT_EQ(decoded(ticker_message),
              (std::vector<Event>{Event{model::Ticker{btc_usd, dec("21932.98"), dec("21931.98"), dec("21932.98"),
                                                      dec("16038.28770938"), 1'675'974'637'167}}}));
}

// The same expected list is held against both readings. The scan's result is compared without
// first asking whether it took the text, so a text it leaves alone fails here too.
TEST(CoinbaseStreamDecoding, ATradeSnapshotTakesEachTradesOwnTimeInBothReadings) {
    const std::vector<Event> trade{Event{model::TradePrint{eth_usd, dec("1260.01"), dec("0.3"), Side::Buy, 1'565'815'347'265}}};
    EXPECT_EQ(decoded(eth_trade_snapshot_message), trade);
    EXPECT_EQ(coinbase_scan_hot_message(eth_trade_snapshot_message), trade);
}

// A time is read to the millisecond, truncated, at any zone; one that is there but does not read
// refuses the message in both readings, while a record without one keeps 0. Trades do not read
// the message's time, so it refuses none of them.
TEST(CoinbaseStreamDecoding, TimesReadToTheMillisecondAndOnesThatDoNotReadRefuseTheMessage) {
    // The time is handed over as a whole member with its leading comma, so an empty string leaves
    // the member out and the JSON stays well formed. The message time is fixed in 2023 while the
    // trades are of 2019, so a trade that borrowed the message's time would not match.
    const auto trade = [](std::string_view time) {
        return R"({"channel":"market_trades","timestamp":"2023-02-09T20:19:35Z","sequence_num":3,"events":[{"type":"update","trades":[)"
               R"({"product_id":"ETH-USD","price":"1260.01","size":"0.3","side":"BUY")" + std::string(time) + "}]}]}";
    };
    // One l2_data or ticker entry, under the message time given.
    const auto book = [](std::string_view channel, std::string_view timestamp) {
        // Both entries are string literals, which outlive the lambda, so a view of them is enough.
        // Each holds just enough for its channel to be read, which leaves the message time as the
        // only thing that can fail.
        const std::string_view entry =
            channel == "ticker" ? R"({"type":"update","tickers":[{"product_id":"ETH-USD","price":"10"}]})"
                                : R"({"type":"update","product_id":"ETH-USD","updates":[{"side":"bid","price_level":"10","new_quantity":"1"}]})";
        // The timestamp argument brings its own leading comma and the text after it starts with
        // another, so passing nothing still gives valid JSON.
        return R"({"channel":")" + std::string(channel) + R"(")" + std::string(timestamp) + R"(,"sequence_num":4,"events":[)" +
               std::string(entry) + "]}";
    };
    // A record type without a timestamp member gives -1, which is none of the expected times, so
    // an event of the wrong kind fails the comparison instead of stopping the build. The choice is
    // made per record type, at compile time.
    const auto time_of = [](const Event& event) {
        return std::visit([](const auto& record) -> int64_t {
            if constexpr (requires { record.timestamp; }) return record.timestamp;
            else return -1;
        }, event.value);
    };
    // The one-pass reading takes trades and books, never tickers.
    const std::pair<std::string, int64_t> read[] = {
        {trade(R"(,"time":"2019-08-14T20:42:27.265999999Z")"), 1'565'815'347'265},
        {trade(R"(,"time":"2019-08-14T22:42:27.2+02:00")"), 1'565'815'347'200},
        {trade(R"(,"time":"2019-08-14T20:42:27Z")"), 1'565'815'347'000},
        {trade(""), 0},
        {book("l2_data", R"(,"timestamp":"2023-02-09T20:32:50.714964855Z")"), 1'675'974'770'714},
        {book("l2_data", ""), 0},
        {book("ticker", R"(,"timestamp":"2023-02-09T20:30:37.167359596Z")"), 1'675'974'637'167},
        {book("ticker", ""), 0},
        {R"({"channel":"market_trades","timestamp":"soon","events":[{"trades":[{"product_id":"ETH-USD","price":"1","size":"1","side":"BUY","time":"2019-08-14T20:42:27.265Z"}]}]})",
         1'565'815'347'265},
    };
    // The zone is applied before the comparison: 22:42:27.2+02:00 is 20:42:27.200 in UTC, hence
    // 1'565'815'347'200. Nine fraction digits are accepted and cut, not rounded: .265999999 gives
    // 265.
    for (const auto& [text, time] : read) {
        const std::vector<Event> events = decoded(text);
        // This has to stop the test, since events[0] is read next and would be out of range on an
        // empty list.
        ASSERT_EQ(events.size(), 1u) << text;
        EXPECT_EQ(time_of(events[0]), time) << text;
        // The channel is recognised by the text's first characters, which works because the rows
        // here put "channel" first. A ticker row has to be left by the scan even though the
        // general reader takes it.
        if (text.starts_with(R"({"channel":"ticker")")) EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
        else EXPECT_EQ(coinbase_scan_hot_message(text), events) << text;
    }
    // Builds the expected error. The offending value is quoted only when it was a JSON string; a
    // number, null or an object gives the bare message. The quoted argument includes its quotation
    // marks, so an empty string arrives as two characters and still gets its suffix: timestamp not
    // an RFC 3339 time: "".
    const auto refused = [](std::string_view key, std::string_view quoted = {}) {
        std::string text = std::string(key) + " not an RFC 3339 time";
        if (!quoted.empty()) text.append(": ").append(quoted);
        return model::ExchangeError::deserialization(std::move(text));
    };
    // Each row breaks one rule of the time's form: ten fraction digits where nine still read, a
    // space for the T, 29 February in 2019, which is no leap year, or a missing zone. A null
    // counts as a member that is there, so it is refused and does not become 0 as an absent one
    // does.
    const std::pair<std::string, model::ExchangeError> failing[] = {
        {trade(R"(,"time":"yesterday")"), refused("time", R"("yesterday")")},
        {trade(R"(,"time":"2019-08-14T20:42:27.2650000001Z")"), refused("time", R"("2019-08-14T20:42:27.2650000001Z")")},
        {trade(R"(,"time":"2019-08-14 20:42:27Z")"), refused("time", R"("2019-08-14 20:42:27Z")")},
        {trade(R"(,"time":"2019-02-29T20:42:27Z")"), refused("time", R"("2019-02-29T20:42:27Z")")},
        {trade(R"(,"time":1565815347265)"), refused("time")},
        {trade(R"(,"time":null)"), refused("time")},
        {book("l2_data", R"(,"timestamp":"")"), refused("timestamp", R"("")")},
        {book("l2_data", R"(,"timestamp":1675974770714)"), refused("timestamp")},
        {book("ticker", R"(,"timestamp":"2023-02-09T20:30:37")"), refused("timestamp", R"("2023-02-09T20:30:37")")},
        {book("ticker", R"(,"timestamp":{})"), refused("timestamp")},
    };
    // The scan reports no reason, it only declines the text; the error comes from the general
    // reader, which is why the two are checked differently.
    for (const auto& [text, error] : failing) {
        EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
        EXPECT_EQ(failure_of(coinbase_decode_message(text)), error) << text;
    }
}

// A row of price and size zero is a placeholder: passed over by both readings, the entry's other
// rows kept, and an entry of nothing else still an entry. Zero prices with a size, and negative
// values, stay refused.
TEST(CoinbaseStreamDecoding, PlaceholderRowsArePassedOverAndTheOtherRowsKept) {
    // The type decides which record is expected: "update" gives a BookDelta, "snapshot" an
    // OrderBookSnapshot. The rows come already joined by commas.
    const auto book = [](std::string_view type, std::string_view rows) {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":4,"events":[{"type":")" +
               std::string(type) + R"(","product_id":"BTC-USD","updates":[)" + std::string(rows) + "]}]}";
    };
    // The event_time of 1970 is there to be ignored: the expected records carry the message's
    // time.
    const auto row = [](std::string_view side, std::string_view price, std::string_view quantity) {
        return R"({"side":")" + std::string(side) + R"(","event_time":"1970-01-01T00:00:00Z","price_level":")" +
               std::string(price) + R"(","new_quantity":")" + std::string(quantity) + R"("})";
    };
    // The message time 20:32:50.714964855Z in milliseconds, with the digits after .714 cut off.
    constexpr int64_t time = 1'675'974'770'714;
    // Three of the five rows are placeholders, written 0/0, -0/0.00 and 0.0/-0, so zero has to be
    // judged by value and not by spelling. They stand before, between and after the real rows,
    // which shows that passing one over does not end the reading.
    const std::string mixed = row("bid", "0", "0") + "," + row("bid", "21921.73", "0.5") + "," + row("offer", "-0", "0.00") +
                              "," + row("offer", "21921.74", "0") + "," + row("offer", "0.0", "-0");
    // The same rows give different books. The offer at 21921.74 with quantity 0 is a removal in
    // the update and is kept there, while the snapshot has no level for it and its asks come out
    // empty. Rows of nothing but placeholders still give one event with both sides empty.
    const std::pair<std::string, Event> read[] = {
        {book("update", mixed),
         Event{model::BookDelta{btc_usd, 0, 0, {BookLevel{dec("21921.73"), dec("0.5")}}, {BookLevel{dec("21921.74"), dec("0")}}, time}}},
        {book("snapshot", mixed), Event{model::OrderBookSnapshot{btc_usd, 0, {BookLevel{dec("21921.73"), dec("0.5")}}, {}, time}}},
        {book("update", row("offer", "0", "0")), Event{model::BookDelta{btc_usd, 0, 0, {}, {}, time}}},
        {book("snapshot", row("bid", "0", "0") + "," + row("offer", "0", "0")), Event{model::OrderBookSnapshot{btc_usd, 0, {}, {}, time}}},
    };
    for (const auto& [text, event] : read) {
        EXPECT_EQ(decoded(text), std::vector<Event>{event}) << text;
        EXPECT_EQ(coinbase_scan_hot_message(text), std::vector<Event>{event}) << text;
    }
    // A placeholder next to a bad row does not excuse it, whichever comes first. Only price and
    // size both zero make a placeholder: 0 with 1 is refused, and so is -1 with 0. For 0 with -1
    // the price is the fault reported, so the price is judged before the quantity.
    const std::pair<std::string, std::string_view> refused[] = {
        {book("update", row("bid", "0", "0") + "," + row("bid", "0", "1")), "depth price not positive"},
        {book("update", row("bid", "-1", "0") + "," + row("bid", "0", "0")), "depth price not positive"},
        {book("snapshot", row("bid", "0", "0") + "," + row("offer", "0", "-1")), "depth price not positive"},
        {book("snapshot", row("offer", "21921.74", "-1") + "," + row("offer", "0", "0")), "depth quantity negative"},
    };
    for (const auto& [text, error] : refused) {
        EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
        EXPECT_EQ(failure_of(coinbase_decode_message(text)), model::ExchangeError::deserialization(std::string(error))) << text;
    }
}

TEST(CoinbaseStreamDecoding, EdgesOfTheBookAndTickerEntries) {
    // An entry without rows, and a product without a separator.
    const std::string_view books =
        R"({"channel":"l2_data","events":[{"type":"update","product_id":"ETH-USD","updates":[]},)"
        R"({"type":"update","product_id":"btcusd","updates":[{"side":"offer","price_level":"1","new_quantity":"2"}]}]})";
    // An entry without rows still gives a delta, with both sides empty. With no separator to split
    // at, the whole product goes upper-cased into the first part of the pair and the second stays
    // empty. The message has no timestamp, so the time is 0.
    const std::vector<Event> deltas{Event{model::BookDelta{eth_usd, 0, 0, {}, {}, 0}},
                                    Event{model::BookDelta{{"BTCUSD", ""}, 0, 0, {}, {BookLevel{dec("1"), dec("2")}}, 0}}};
    EXPECT_EQ(decoded(books), deltas);
    EXPECT_EQ(coinbase_scan_hot_message(books), deltas);
    // Only the product and the price are required of a ticker. An ask that is no number, a volume
    // that is not a string and a bid that is absent each become 0, and the ticker is still
    // produced.
    EXPECT_EQ(decoded(R"({"channel":"ticker","events":[{"tickers":[{"product_id":"btcusd","price":"1","best_ask":"x","volume_24_h":2}]}]})"),
              (std::vector<Event>{Event{model::Ticker{{"BTCUSD", ""}, dec("1"), dec("0"), dec("0"), dec("0"), 0}}}));
    // A slash separates the pair as a dash does, and names are upper-cased. The price is read with
    // spaces around it and with an exponent: " 1e2 " is 100.
    EXPECT_EQ(decoded(R"({"channel":"market_trades","events":[{"trades":[{"product_id":"a/b","price":" 1e2 ","size":"2","side":"BUY"}]}]})"),
              (std::vector<Event>{Event{model::TradePrint{{"A", "B"}, dec("100"), dec("2"), Side::Buy, 0}}}));
}

TEST(CoinbaseStreamDecoding, AFailureAnywhereDropsTheWholeMessage) {
    // Numbers must come as JSON strings, so a bare 1 or 21932.98 is refused like a missing member.
    // Trades and tickers without a product are refused as well.
    const std::string_view failing[] = {
        // The second trade's side in lower case: not even the first trade is kept.
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":"1","size":"1","side":"SELL"},{"product_id":"BTC-USD","price":"1","size":"1","side":"sell"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"price":"1","size":"1","side":"SELL"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":1,"size":"1","side":"SELL"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":["x"]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":"bid","price_level":"1","new_quantity":"q"}]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":"bid","price_level":"1"}]}]})",
        R"({"channel":"ticker","events":[{"tickers":[{"product_id":"BTC-USD","price":21932.98}]}]})",
        R"({"channel":"ticker","events":[{"tickers":[{"price":"1"}]}]})",
    };
    // Only the refusal is checked here, not its wording.
    for (std::string_view text : failing) EXPECT_FALSE(coinbase_decode_message(text)) << text;
}

// No trade or level that cannot exist is read, by the one-pass reading or the general reader:
// the message that holds one is dropped whole. A zero quantity removes a level in an update; in
// a snapshot it is no level.
TEST(CoinbaseStreamDecoding, TradesAndLevelsThatCannotExistDropTheMessage) {
    // The first trade is always valid and only the second varies, so a refusal also shows that the
    // good trade ahead of it is not delivered.
    const auto trade = [](std::string_view price, std::string_view size) {
        return R"({"channel":"market_trades","client_id":"","timestamp":"2023-02-09T20:19:35.39625135Z","sequence_num":0,"events":[{"type":"update","trades":[)"
               R"({"trade_id":"1","product_id":"BTC-USD","price":"100.5","size":"0.25","side":"SELL","time":"2019-08-14T20:42:27.265Z"},)"
               R"({"trade_id":"2","product_id":"BTC-USD","price":")" + std::string(price) + R"(","size":")" + std::string(size) +
               R"(","side":"BUY","time":"2019-08-14T20:42:27.266Z"}]}]})";
    };
    // The bid is always valid and the offer takes the values under test, so a row that is wrongly
    // dropped or kept shows on the ask side alone.
    const auto book = [](std::string_view type, std::string_view price, std::string_view quantity) {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":4,"events":[{"type":")" +
               std::string(type) + R"(","product_id":"BTC-USD","updates":[)"
               R"({"side":"bid","event_time":"1970-01-01T00:00:00Z","price_level":"21921.73","new_quantity":"0.06317902"},)"
               R"({"side":"offer","event_time":"1970-01-01T00:00:00Z","price_level":")" + std::string(price) +
               R"(","new_quantity":")" + std::string(quantity) + R"("}]}]})";
    };
    // Zero is treated differently by the two kinds: a trade of size 0 is refused, while a level of
    // quantity 0 is not in this list because it has a meaning in a book.
    const std::pair<std::string, std::string_view> refused[] = {
        {trade("-1", "1"), "trade price not positive"},
        {trade("0", "1"), "trade price not positive"},
        {trade("100.5", "-1"), "trade quantity not positive"},
        {trade("100.5", "-0.5"), "trade quantity not positive"},
        {trade("100.5", "0"), "trade quantity not positive"},
        {book("update", "21921.74", "-1"), "depth quantity negative"},
        {book("snapshot", "21921.74", "-0.5"), "depth quantity negative"},
        {book("update", "-99", "1"), "depth price not positive"},
        {book("snapshot", "0", "1"), "depth price not positive"},
    };
    for (const auto& [text, error] : refused) {
        EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
        EXPECT_EQ(failure_of(coinbase_decode_message(text)), model::ExchangeError::deserialization(std::string(error))) << text;
    }
    // The three spellings are one value, so each must act alike: the offer vanishes from the
    // snapshot, leaving the one bid, and stays in the update as a level of quantity 0.
    for (std::string_view zero : {"0", "-0", "0.00000000"}) {
        const std::string snapshot = book("snapshot", "21921.74", zero);
        const std::vector<Event> whole{Event{
            model::OrderBookSnapshot{btc_usd, 0, {BookLevel{dec("21921.73"), dec("0.06317902")}}, {}, 1'675'974'770'714}}};
        EXPECT_EQ(coinbase_scan_hot_message(snapshot), whole) << zero;
        EXPECT_EQ(decoded(snapshot), whole) << zero;
        const std::vector<Event> update = decoded(book("update", "21921.74", zero));
        // Guards the access to update[0] on the next line.
        ASSERT_EQ(update.size(), 1u);
        EXPECT_EQ(std::get<model::BookDelta>(update[0].value).asks, (std::vector<BookLevel>{{dec("21921.74"), dec(zero)}}));
    }
}

TEST(CoinbaseStreamDecoding, OtherTextsProduceNothing) {
    // Producing nothing is a success with an empty list, not a refusal. A channel named "level2"
    // is not taken for "l2_data", and a market_trades message whose events are absent or no array
    // is quiet, whereas the same shape under l2_data is refused. Inside the events, a 7 or an
    // entry without a trades array is passed over.
    const std::string_view quiet[] = {
        subscriptions_message,
        heartbeats_message,
        error_message,
        R"({"channel":"level2","events":[{"product_id":"BTC-USD","updates":[]}]})",
        R"({"channel":"market_trades","events":{}})",
        R"({"channel":"market_trades"})",
        R"({"channel":"market_trades","events":[{"trades":{}},7,{"type":"x"}]})",
        R"({"channel":"l2_data","events":[]})",
    };
    for (std::string_view text : quiet) EXPECT_EQ(decoded(text), std::vector<Event>{}) << text;
}

// A book message loses its change wherever a member it is read from does not read, and both
// readings refuse it: a book that went on without the change would no longer be the venue's.
TEST(CoinbaseStreamDecoding, ABookMessageWithAMemberThatDoesNotReadIsRefusedInBothReadings) {
    const auto entries = [](std::string_view events) {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50Z","sequence_num":4,"events":[)" +
               std::string(events) + "]}";
    };
    // A valid removal at price 10 comes first and the members under test form the second row, so
    // the refusal also has to discard a change already read.
    const auto row = [&](std::string_view members) {
        return entries(R"({"type":"update","product_id":"BTC-USD","updates":[)"
                       R"({"side":"bid","event_time":"1970-01-01T00:00:00Z","price_level":"10","new_quantity":"0"},{)" +
                       std::string(members) + "}]}");
    };
    // An absent member and one of the wrong JSON type give the same "missing" error. The entry "x"
    // has neither product nor type and is reported for product_id, so that is looked for first. An
    // event_time may be absent, as the "2.x" row shows by failing on its quantity alone, but one
    // that is there must be a full time: a bare date is refused.
    const std::pair<std::string, std::string_view> refused[] = {
        {entries(R"({"type":"update","product_id":"BTC-USD"})"), "missing updates"},
        {entries(R"({"type":"update","product_id":"BTC-USD","updates":{}})"), "missing updates"},
        {entries(R"({"type":"update","updates":[]})"), "missing string field product_id"},
        {entries(R"({"type":"update","product_id":7,"updates":[]})"), "missing string field product_id"},
        {entries(R"("x")"), "missing string field product_id"},
        {entries(R"({"product_id":"BTC-USD","updates":[]})"), "missing string field type"},
        {entries(R"({"type":"change","product_id":"BTC-USD","updates":[]})"), R"(unknown book event "change")"},
        {row(R"("price_level":"1","new_quantity":"2")"), "missing string field side"},
        {row(R"("side":"ask","price_level":"1","new_quantity":"2")"), R"(unknown side "ask")"},
        {row(R"("side":"bid","event_time":"1970-01-01","price_level":"1","new_quantity":"2")"),
         R"(event_time not an RFC 3339 time: "1970-01-01")"},
        {row(R"("side":"bid","event_time":0,"price_level":"1","new_quantity":"2")"), "event_time not an RFC 3339 time"},
        {row(R"("side":"bid","price_level":1,"new_quantity":"2")"), "missing string field price_level"},
        {row(R"("side":"bid","price_level":"1","new_quantity":"2.x")"), "invalid decimal 2.x: invalid character"},
        {R"({"channel":"l2_data","timestamp":"2023-02-09T20:32:50Z","sequence_num":4})", "missing events"},
        {R"({"channel":"l2_data","events":{}})", "missing events"},
    };
    for (const auto& [text, error] : refused) {
        EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
        EXPECT_EQ(failure_of(coinbase_decode_message(text)), model::ExchangeError::deserialization(std::string(error))) << text;
    }
}

// What a refused text says of the books: an l2_data message is of the products its events name;
// a text whose book, if any, cannot be told leaves every book in doubt; other channels' and the
// venue's answers are of no book.
TEST(CoinbaseStreamDecoding, ARefusedTextNamesTheBooksItWasOf) {
    // The message time is valid unless given, so a row can put the fault either in the time or in
    // an event.
    const auto l2 = [](std::string_view events, std::string_view time = "2023-02-09T20:32:50Z") {
        return R"({"channel":"l2_data","client_id":"","timestamp":")" + std::string(time) + R"(","sequence_num":4,"events":[)" +
               std::string(events) + "]}";
    };
    // The default quantity makes a valid event; passing "-1" or "x" spoils the level without
    // touching the product's name.
    const auto event = [](std::string_view product, std::string_view quantity = "1") {
        return R"({"type":"update","product_id":")" + std::string(product) +
               R"(","updates":[{"side":"bid","price_level":"10","new_quantity":")" + std::string(quantity) + R"("}]})";
    };
    const RefusedBook btc = RefusedBook::of(btc_usd), eth = RefusedBook::of(eth_usd);
    const RefusedBook every = RefusedBook::every(), none = RefusedBook::none();
    // The whole message is dropped, so a sound event loses its change too: BTC-USD is named beside
    // ETH-USD although only the latter is at fault. A product named twice is listed once. One
    // event whose product cannot be told gives "every" alone, in place of the products that could
    // be named. A channel that is absent, not a string or cut off with the text gives "every" too,
    // since it might have been a book's.
    const std::pair<std::string, std::vector<RefusedBook>> refused[] = {
        {l2(event("BTC-USD", "-1")), {btc}},
        {l2(event("BTC-USD"), "soon"), {btc}},
        {l2(event("BTC-USD") + "," + event("ETH-USD", "x")), {btc, eth}},
        {l2(event("BTC-USD", "x") + "," + event("BTC-USD")), {btc}},
        {l2(event("BTC-USD") + R"(,{"type":"update","updates":[]})"), {every}},
        {l2(R"({"type":"update","product_id":7,"updates":[]})"), {every}},
        {l2(R"("x")"), {every}},
        {R"({"channel":"l2_data","timestamp":"2023-02-09T20:32:50Z","sequence_num":4})", {every}},
        {R"({"channel":"l2_data","events":{}})", {every}},
        {R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":"-1","size":"1","side":"BUY"}]}]})", {none}},
        {R"({"channel":"ticker","timestamp":"soon","events":[]})", {none}},
        {R"({"channel":5,"events":[]})", {every}},
        {R"({"events":[{"type":"snapshot","product_id":"BTC-USD","updates":[]}]})", {every}},
        {R"({"type":"update","message":"x"})", {every}},
        {R"(["channel","l2_data"])", {every}},
        {R"({"channel":"l2_data","events":[{"type":"upd)", {every}},
        {"", {every}},
    };
    // The refusal is checked first because the question about books is put for texts the decoder
    // turned down; the answer is worked out from the text alone, without the decoder's error.
    for (const auto& [text, books] : refused) {
        EXPECT_FALSE(coinbase_decode_message(text)) << text;
        EXPECT_EQ(coinbase_refused_book(text), books) << text;
    }
    // The venue's answers read, and say nothing of a book wherever they are asked about.
    for (std::string_view text : {subscriptions_message, heartbeats_message, error_message})
        EXPECT_EQ(coinbase_refused_book(text), std::vector<RefusedBook>{none}) << text;
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still drops the message, as the whole reading does.
TEST(CoinbaseStreamDecoding, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillDropTheMessage) {
    const auto decode = [&](std::string_view text) { return coinbase_decode_message(text); };
    // What the whole reading gives a text with a fault: its failure.
    const auto whole = [](std::string_view text) -> std::expected<std::vector<Event>, model::ExchangeError> {
        // Takes error() without asking whether the parse failed, so it may only be called with a
        // text that really has a fault.
        return std::unexpected(parse_stream_message(text).error());
    };
    // The four messages lead to different records, a trade, a book change, a whole book and a
    // ticker, and so to different sets of members that are read.
    for (std::string_view message : {trades_message, l2_update_message, l2_snapshot_message, ticker_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

}  // namespace coinbase_stream_decoding_test
}  // namespace tarvex::exchanges::coinbase
