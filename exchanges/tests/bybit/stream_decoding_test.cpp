// The stream decoder: every topic to its exact events, the failures that lose a whole message,
// the derivative events of the registered markets from the same reading, and the one-pass
// reading of the hot messages giving the general reader's events.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_stream_decoding_test {

using model::Event;
using namespace testing;

// The market map that the tests of this file decode with. It knows one market, so "BTCUSDT"
// becomes btc_usdt with its base and quote apart, while the market text of another public message
// keeps its whole text as base and an empty quote. The map is built at the first call and stays
// constant for the rest of the program, so the returned reference stays valid and no test can
// change what another one sees.
const SymbolMap& symbols() {
    static const SymbolMap map = symbol_map({{"BTCUSDT", btc_usdt}});
    return map;
}

// Runs the general reader on a text that must decode. A failure is recorded with EXPECT, because
// ASSERT cannot be used in a function that returns a value, and the caller then gets an empty
// vector. A test that expects no events therefore still fails on a text that does not decode. The
// error is streamed only when the expectation fails, so error() is not called on a result that
// holds events.
std::vector<Event> decoded(std::string_view text) {
    auto events = bybit_decode_message(text, symbols());
    EXPECT_TRUE(events) << text << ": " << events.error().to_string();
    return events ? std::move(*events) : std::vector<Event>{};
}

// Each text must give exactly these events in this order, so an extra event fails as a missing one
// does. The trade message carries two rows and gives two events, one for each row.
TEST(BybitStreamDecoding, TradesTickersAndBooksBecomeTheirEvents) {
    EXPECT_EQ(decoded(trade_message),
              (std::vector<Event>{
                  Event{model::TradePrint{btc_usdt, dec("16578.50"), dec("0.001"), model::Side::Buy, 1672304486865}},
                  Event{model::TradePrint{btc_usdt, dec("16578.00"), dec("0.25"), model::Side::Sell, 1672304486866}}}));
    EXPECT_EQ(decoded(ticker_message), (std::vector<Event>{Event{model::Ticker{
                                           btc_usdt, dec("17216.00"), dec("17215.50"), dec("17216.00"), dec("91705.276"),
                                           1673272861686}}}));
    EXPECT_EQ(decoded(book_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{
                  btc_usdt, 18521288, {{dec("16493.50"), dec("0.006")}, {dec("16493.00"), dec("0.100")}},
                  {{dec("16611.00"), dec("0.029")}, {dec("16612.00"), dec("0.213")}}, 1672304484978}}}));
    // The message has one update id, which fills both the first and the last id of the delta. The
    // levels of size 0 stay in the event, since they tell the holder of the book to remove those
    // prices.
    EXPECT_EQ(decoded(book_delta_message),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 177400507, 177400507,
                                                         {{dec("30247.20"), dec("30.028")}, {dec("30245.40"), dec("0")}},
                                                         {{dec("30248.70"), dec("0")}}, 1687940967466}}}));
}

// The symbol map has no ETHUSDT, yet the order comes out as ETH and USDT. Order rows split their
// market text without this map's help, unlike public trades, where an unknown market keeps its
// whole text as base.
TEST(BybitStreamDecoding, OrderAndWalletRowsBecomeUpdates) {
    model::Order order;
    order.id = "5cf98598-39a7-459e-97bf-76ca765ee020";
    order.symbol = {"ETH", "USDT"};
    order.side = model::Side::Sell;
    order.status = model::OrderStatus::Filled;
    order.quantity = dec("1");
    order.filled_quantity = dec("1");
    order.price = dec("72.5");
    order.average_price = dec("75");
    EXPECT_EQ(decoded(order_message), std::vector<Event>{Event{order}});
    // The coins of one wallet row become one event with the whole list of balances, in the order
    // of the text, and a coin with nothing in it stays in the list.
    EXPECT_EQ(decoded(wallet_message), (std::vector<Event>{Event{std::vector<model::Balance>{
                                           {"USDC", dec("180.5"), dec("20.1")}, {"BTC", dec("0"), dec("0")}}}}));
    // The stream's wallet rows read the empty amount to withdraw as the REST wallet does.
    EXPECT_EQ(decoded(R"({"topic":"wallet","data":[{"coin":[{"coin":"BTC","walletBalance":"0.1","availableToWithdraw":"","locked":"0.02"}]}]})"),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"BTC", dec("0.08"), dec("0.02")}}}}));
    // Each row of "data" gives its own event, even when its coin list is empty. A coin may also be
    // an array read by position: "X" is the coin and "1" its wallet balance. With nothing given as
    // locked or available, 1 is free and 0 is locked.
    EXPECT_EQ(decoded(R"({"topic":"wallet","data":[{"coin":[]},{"coin":[["X","1"]]}]})"),
              (std::vector<Event>{Event{std::vector<model::Balance>{}},
                                  Event{std::vector<model::Balance>{{"X", dec("1"), dec("0")}}}}));
}

// Shows which fields may be absent or odd without losing the message. The strict fields, where the
// same defect is an error, are in the table of the next test.
TEST(BybitStreamDecoding, ReadsTheFieldsByTheirRules) {
    // Lenient ticker amounts read zero; the message's "ts" is the ticker's time.
    auto ticker = decoded(R"({"topic":"tickers.ETHBTC","ts":5,"data":{"symbol":"ETHBTC","lastPrice":"1","ask1Price":7,"volume24h":""}})");
    // The count is asserted first because the next line reads element 0, which does not exist when
    // decoding has failed.
    ASSERT_EQ(ticker.size(), 1u);
    // ask1Price is a number and not a string, volume24h is empty and the bid is absent: each of
    // the three reads zero. Only lastPrice has a usable amount. ETHBTC is not in the map, so the
    // quote is empty.
    EXPECT_EQ(ticker[0], (Event{model::Ticker{{"ETHBTC", ""}, dec("1"), dec("0"), dec("0"), dec("0"), 5}}));
    // A book message without "u" or "ts" reads 0 for each.
    auto book = decoded(R"({"topic":"orderbook.1.BTCUSDT","data":{"s":"BTCUSDT","b":[],"a":[],"type":"snapshot"}})");
    // The "type" inside the data is enough to make this a snapshot, since the message itself has
    // none. Empty sides are a valid book and still give an event.
    EXPECT_EQ(book, (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 0, {}, {}, 0}}}));
    // The data's own "type" wins; the message's serves a data without one.
    auto delta = decoded(R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","data":{"s":"BTCUSDT","u":3,"b":[],"a":[],"type":"delta"}})");
    // The two types disagree here, and the result is a delta because the data says so. The one id
    // 3 is both its first and its last id.
    EXPECT_EQ(delta, (std::vector<Event>{Event{model::BookDelta{btc_usdt, 3, 3, {}, {}, 0}}}));
    // A trade's time that does not fit reads 0; the symbol of an unknown market is its whole text.
    auto trade = decoded(R"({"topic":"publicTrade.X","data":[{"s":"solusdc","p":"1","v":"2","S":"Sell","T":9223372036854775808}]})");
    // 9223372036854775808 is one more than the largest signed 64-bit integer, so the time reads 0
    // and the trade is kept. The market comes from the row's "s", put in upper case, and not from
    // the "X" of the topic.
    EXPECT_EQ(trade, (std::vector<Event>{Event{model::TradePrint{{"SOLUSDC", ""}, dec("1"), dec("2"), model::Side::Sell, 0}}}));
    // Answers and pongs, which name no topic, and topics not listed carry nothing.
    for (std::string_view text : {R"({"op":"subscribe","success":true})",
                                  R"({"req_id":"","op":"pong","args":["1675418560633"],"conn_id":"c"})",
                                  R"({"topic":"publicTrade"})", R"({"topic":"kline.1.BTCUSDT","data":[]})",
                                  R"({"topic":"orders","data":[]})", R"({"topic":"publicTrade.X","data":[]})"})
        EXPECT_TRUE(decoded(text).empty()) << text;
}

// Every text here must fail in the general reader with exactly the error given, and the one-pass
// scan must decline it too. If the scan returned events for one of them, the two readers would
// disagree on whether the message is valid.
TEST(BybitStreamDecoding, OneBadElementLosesTheWholeMessage) {
    // Both views point at string literals, which live as long as the program, so the table owns no
    // text.
    struct Case {
        std::string_view text;
        // The full text of the deserialization error. It is compared whole, so a change of wording
        // in the decoder has to be made here as well.
        std::string_view error;
    };
    // The first case has a good trade before the bad one, and the good one is lost with it. The
    // order of checks shows too: the row with "p":"x" has no side, yet the decimal is what is
    // reported. The columns of the last two cases count characters: the cut text is 21 long and
    // ends where a value should start, and "not json" fails at its second character, because an n
    // can only begin null.
    const Case cases[] = {
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"1","v":"1","S":"Buy"},{"s":"BTCUSDT","p":"1","v":"1","S":"Short"}]})",
         "unknown side Short"},
        {R"({"topic":"publicTrade.BTCUSDT","data":{}})", "trade data not an array"},
        {R"({"topic":"publicTrade.BTCUSDT"})", "trade data not an array"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"p":"1"}]})", "missing string field s"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"B","p":1}]})", "missing string field p"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"B","p":"x","v":"1"}]})",
         "invalid decimal x: invalid character"},
        // No trade at a price or of a size not above zero, and no level a book cannot hold: in
        // a snapshot as in a delta.
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"1","v":"1","S":"Buy"},{"s":"BTCUSDT","p":"0","v":"1","S":"Buy"}]})",
         "trade price not positive"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"-2","v":"1","S":"Sell"}]})", "trade price not positive"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"1","v":"0.000","S":"Buy"}]})",
         "trade quantity not positive"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"1","v":"-0","S":"Buy"}]})", "trade quantity not positive"},
        {R"({"topic":"publicTrade.BTCUSDT","data":[{"s":"BTCUSDT","p":"1","v":"-1","S":"Buy"}]})", "trade quantity not positive"},
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":"BTCUSDT","u":5,"b":[["0","1"]],"a":[]}})", "depth price not positive"},
        {R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","data":{"s":"BTCUSDT","u":5,"b":[],"a":[["-1","1"]]}})",
         "depth price not positive"},
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":"BTCUSDT","u":5,"b":[["1","2"],["2","-0.1"]],"a":[]}})",
         "depth quantity negative"},
        {R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","data":{"s":"BTCUSDT","u":5,"b":[["2","-3"]],"a":[]}})",
         "depth quantity negative"},
        {R"({"topic":"tickers.BTCUSDT","data":{"symbol":"BTCUSDT","bid1Price":"1"}})", "missing string field lastPrice"},
        {R"({"topic":"tickers.BTCUSDT","data":[]})", "missing string field symbol"},
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":"BTCUSDT","a":[]}})", "missing depth levels"},
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":"BTCUSDT","b":[[1,"2"]],"a":[]}})", "depth price missing"},
        // A book's update id, time or type that is there but does not read, and a topic that is
        // no text, lose the message: what it changed cannot be told.
        {R"({"topic":"orderbook.1.BTCUSDT","data":{"s":"BTCUSDT","u":"9","b":[],"a":[]}})",
         R"(book update id not an unsigned integer: "9")"},
        {R"({"topic":"orderbook.1.BTCUSDT","data":{"s":"BTCUSDT","u":-1,"b":[],"a":[]}})",
         "book update id not an unsigned integer: -1"},
        {R"({"topic":"orderbook.1.BTCUSDT","ts":1.5,"data":{"s":"BTCUSDT","u":9,"b":[],"a":[]}})",
         "book time not an integer: 1.5"},
        {R"({"topic":"orderbook.1.BTCUSDT","ts":"5","data":{"s":"BTCUSDT","u":9,"b":[],"a":[]}})",
         R"(book time not an integer: "5")"},
        {R"({"topic":"orderbook.1.BTCUSDT","type":"snap","data":{"s":"BTCUSDT","u":9,"b":[],"a":[]}})",
         R"(book type not snapshot or delta: "snap")"},
        {R"({"topic":"orderbook.1.BTCUSDT","type":"snapshot","data":{"s":"BTCUSDT","type":null,"b":[],"a":[]}})",
         "book type not snapshot or delta: null"},
        {R"({"topic":7})", "topic not a string"},
        {R"({"type":"delta","data":{"s":"BTCUSDT","b":[],"a":[]}})", "message without a topic"},
        {R"([1])", "message without a topic"},
        {R"("x")", "message without a topic"},
        {R"({"topic":"order","data":{}})", "order data not an array"},
        {R"({"topic":"order","data":[{"orderId":"1"}]})", "missing field `side`"},
        {R"({"topic":"order","data":[["ETHUSDT","1","","Buy","Market","Gone","1"]]})", "unknown status Gone"},
        {R"({"topic":"wallet","data":null})", "wallet data not an array"},
        {R"({"topic":"wallet","data":[{"coin":[{"coin":null}]}]})", "invalid type: null, expected a string"},
        {R"({"topic":"tickers.X",)", "EOF while parsing a value at line 1 column 21"},
        {"not json", "expected ident at line 1 column 2"},
    };
    // The assertion must come before error() is read, since a decoded message holds no error. It
    // also ends the test at the first text that decodes against expectation, while a wrong error
    // text lets the loop go on.
    for (const Case& c : cases) {
        auto events = bybit_decode_message(c.text, symbols());
        ASSERT_FALSE(events) << c.text;
        EXPECT_EQ(events.error(), model::ExchangeError::deserialization(std::string(c.error))) << c.text;
        // The scan has no error of its own to give: it returns no value, and the general reader is
        // the one that names the fault.
        EXPECT_FALSE(bybit_scan_hot_message(c.text, symbols())) << c.text;
    }
}

// In a whole book a level of zero quantity is no level: a snapshot keeps none, also the book the
// venue sends after a restart, through either reader; in a delta a zero size, -0 included, removes
// the level.
TEST(BybitStreamDecoding, ASnapshotKeepsNoLevelOfZeroSize) {
    // Each text has one expected event, which both readers must give.
    struct Case {
        std::string_view text;
        Event event;
    };
    // The one level with a size above zero in the first two texts, and so the whole bid side of
    // their books.
    const model::BookLevel kept{dec("16493.50"), dec("0.006")};
    // The second text says "delta" but has update id 1, and it must come out as a snapshot: its
    // level of size 0.000 is dropped and 16493.50 stays. The third is a delta with id 9, so its
    // level of size -0 stays in the event with quantity 0 to remove that price.
    const Case cases[] = {
        {R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","ts":7,"data":{"s":"BTCUSDT","b":[["16493.50","0.006"],["16493.00","0"]],"a":[["16611.00","-0"]],"u":9}})",
         Event{model::OrderBookSnapshot{btc_usdt, 9, {kept}, {}, 7}}},
        {R"({"topic":"orderbook.50.BTCUSDT","type":"delta","ts":7,"data":{"s":"BTCUSDT","b":[["16493.00","0.000"],["16493.50","0.006"]],"a":[],"u":1}})",
         Event{model::OrderBookSnapshot{btc_usdt, 1, {kept}, {}, 7}}},
        {R"({"topic":"orderbook.50.BTCUSDT","type":"delta","ts":7,"data":{"s":"BTCUSDT","b":[["16493.00","-0"]],"a":[],"u":9}})",
         Event{model::BookDelta{btc_usdt, 9, 9, {{dec("16493.00"), dec("0")}}, {}, 7}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(c.text), std::vector<Event>{c.event}) << c.text;
        auto scanned = bybit_scan_hot_message(c.text, symbols());
        // Asserted before the result is dereferenced on the next line: a scan that declines the
        // text holds no events.
        ASSERT_TRUE(scanned) << c.text;
        EXPECT_EQ(*scanned, std::vector<Event>{c.event}) << c.text;
    }
}

// bybit_take_public_message gives the ticker and the derivative events from one text. The watch
// decides which derivative events come out, by market text and kind. The vector is cleared before
// each further call, so that events of an earlier call cannot count in a later check.
TEST(BybitStreamDecoding, DerivativeEventsComeFromTheSameReadingForRegisteredMarketsOnly) {
    std::vector<Event> events;
    bybit_take_public_message(ticker_message, symbols(), {}, events);
    ASSERT_EQ(events.size(), 1u);  // the ticker alone
    // BTCUSDT is registered for two kinds and ROSEUSDT for liquidations alone. The later checks
    // rest on this split: a BTCUSDT liquidation has no entry here.
    const DerivativesWatch all = {{"BTCUSDT", DerivativeStream::Funding},
                                  {"BTCUSDT", DerivativeStream::MarkIndex},
                                  {"ROSEUSDT", DerivativeStream::Liquidation}};
    events.clear();
    bybit_take_public_message(ticker_message, symbols(), all, events);
    // One text gives three events: the ticker first, then funding, then mark and index. The
    // assertion guards the three element reads below.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Ticker);
    // The time inside the data, not the message's.
    EXPECT_EQ(events[1], (Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("-0.000212"), dec("17217.33"),
                                                                           1673272861680}}}));
    // The ticker of this same text has the time 1673272861686, and its derivative events have
    // 1673272861680, six milliseconds earlier.
    EXPECT_EQ(events[2], (Event{model::DerivativesEvent{model::MarkIndex{btc_usdt, dec("17217.33"), dec("17227.36"),
                                                                         1673272861680}}}));
    events.clear();
    bybit_take_public_message(liquidation_message, symbols(), all, events);
    EXPECT_EQ(events, (std::vector<Event>{Event{model::DerivativesEvent{model::Liquidation{
                          {"ROSEUSDT", ""}, model::Side::Sell, dec("0.04499"), dec("20000"), 1739502302929}}}}));
    // The same text with an empty watch gives nothing, because a liquidation has no plain event
    // beside the derivative one.
    events.clear();
    bybit_take_public_message(liquidation_message, symbols(), {}, events);
    EXPECT_TRUE(events.empty());
    // A ticker that fails to decode still gives its derivative events; a missing rate only drops
    // the funding event; liquidation rows that do not read are skipped one by one.
    events.clear();
    // There is no lastPrice, so no ticker comes out, and no funding rate, so the registered
    // funding event is absent as well. Mark and index are both there and give their event, with
    // time 0 because the text has none.
    bybit_take_public_message(R"({"topic":"tickers.BTCUSDT","data":{"symbol":"BTCUSDT","markPrice":"2","indexPrice":"3"}})",
                              symbols(), all, events);
    EXPECT_EQ(events, (std::vector<Event>{Event{model::DerivativesEvent{model::MarkIndex{btc_usdt, dec("2"), dec("3"), 0}}}}));
    events.clear();
    // Of five rows one gives an event. The others are an unknown side, a price that is no decimal,
    // a readable row of BTCUSDT, which is not registered for liquidations, and a bare number. In a
    // trade message a single such side or price would lose every row.
    bybit_take_public_message(
        R"({"topic":"allLiquidation.ROSEUSDT","data":[{"s":"ROSEUSDT","S":"Short","p":"1","v":"1"},{"s":"ROSEUSDT","S":"Buy","p":"x","v":"1"},)"
        R"({"s":"BTCUSDT","S":"Buy","p":"1","v":"1"},7,{"s":"ROSEUSDT","S":"Buy","p":"1","v":"2","T":4}]})",
        symbols(), all, events);
    EXPECT_EQ(events, (std::vector<Event>{Event{
                          model::DerivativesEvent{model::Liquidation{{"ROSEUSDT", ""}, model::Side::Buy, dec("1"), dec("2"), 4}}}}));
    // Without a "data" member nothing follows.
    events.clear();
    bybit_take_public_message(R"({"topic":"allLiquidation.ROSEUSDT"})", symbols(), all, events);
    EXPECT_TRUE(events.empty());
}

// Two lists: texts the scan must read with the same result as the general reader, and valid texts
// it must decline.
TEST(BybitStreamDecoding, TheOnePassReadingGivesTheGeneralReadersEvents) {
    // The empty trade list must scan to a value with no events, which is different from declining.
    // The last text has blanks around every token and leaves out id, time and type, so the scan
    // has to apply the same defaults as the general reader.
    const std::vector<std::string_view> hot = {trade_message, book_snapshot_message, book_delta_message,
                                               R"({"topic":"publicTrade.X","data":[]})",
                                               R"( { "topic" : "orderbook.1.BTCUSDT" , "data" : { "s" : "BTCUSDT" , "b" : [ ] , "a" : [ [ "1" , "2" ] ] } } )"};
    for (std::string_view text : hot) {
        auto scanned = bybit_scan_hot_message(text, symbols());
        ASSERT_TRUE(scanned) << text;
        // The expected value is computed by the general reader and not written out, so the two
        // cannot drift apart unnoticed on these texts.
        EXPECT_EQ(*scanned, decoded(text)) << text;
    }
    // Forms the scan leaves to the general reader, which still reads them.
    const std::vector<std::string_view> general = {
        ticker_message,
        R"({"ts":1,"topic":"publicTrade.X","data":[{"s":"B","p":"1","v":"1","S":"Buy"}]})",
        R"({"topic":"publicTrade.X","data":[{"s":"B\u0054","p":"1","v":"1","S":"Buy"}]})",
        R"({"topic":"publicTrade.X","data":[{"s":"B","s":"C","p":"1","v":"1","S":"Buy"}]})",
        R"({"topic":"publicTrade.X","data":[{"s":"B","p":"1","v":"1","S":"Buy","x":{}}]})",
        R"({"topic":"orderbook.1.X","data":{"s":"B","b":[],"a":[["1","2","3"]]}})",
        // Numbers longer than the scan takes, whatever their digits.
        R"({"topic":"publicTrade.X","ts":33446089694608969950000,"data":[{"s":"B","p":"1","v":"1","S":"Buy"}]})",
        R"({"topic":"orderbook.1.X","data":{"s":"B","u":9999999999999999999,"b":[],"a":[]}})",
        R"({"topic":"orderbook.1.X","data":{"s":"B","b":[],"a":[]},"data":{"s":"C","b":[],"a":[]}})",
    };
    // What makes the scan decline is a topic that is not first, an escape inside a string, a
    // repeated member, an object in an unknown field, a level of three elements, or a long number.
    // The id 9999999999999999999 fits an unsigned 64-bit integer, so the general reader takes it
    // although it is too long for the scan. Declining must not lose the message, hence the second
    // check.
    for (std::string_view text : general) {
        EXPECT_FALSE(bybit_scan_hot_message(text, symbols())) << text;
        EXPECT_FALSE(decoded(text).empty()) << text;
    }
}

}  // namespace bybit_stream_decoding_test
}  // namespace tarvex::exchanges::bybit
