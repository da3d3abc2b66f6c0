// The stream decoder: every channel from the venue's texts to the exact events, the lenient and
// strict readers, the derivatives of watched instruments, and the texts that carry no event.
#include "bitget/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_stream_decoding_test {

using model::BookLevel;
using model::Event;
using namespace testing;

// ETHUSDT is left out of this map, and tests below rely on that: an id the map does not hold comes
// out as a market with the whole id as its base and an empty quote, {"ETHUSDT", ""}. Adding it
// here would change what they expect.
const SymbolMap subscribed = symbol_map({{"BTCUSDT", btc_usdt}, {"MAVUSDT", mav_usdt}});

// A decoding failure is recorded here and an empty list returned, so a test that expects no events
// still fails when the decoder refused the text. The failure's text is built just in that case,
// since the streamed part of a gtest assertion runs only when the assertion fails.
std::vector<Event> decoded(std::string_view text, const DerivativesWatch& watch = {}) {
    auto events = bitget_decode_message(text, subscribed, watch);
    EXPECT_TRUE(events) << text << " " << failure_of(events).to_string();
    return events ? std::move(*events) : std::vector<Event>{};
}

// The whole text is compared by the callers, the prefix "deserialization error: " included, so a
// change of wording in the decoder shows up here as much as a change of rule.
std::string refused(std::string_view text) { return failure_of(bitget_decode_message(text, subscribed, {})).to_string(); }

// A message of `channel` for BTCUSDT whose rows are `rows`.
std::string message(std::string_view channel, std::string_view rows, std::string_view action = "snapshot") {
    // The rows go in as they are, so a caller passes a complete JSON array, brackets included, and
    // may pass a malformed one on purpose. The outer "ts" is 1, unlike the times expected below,
    // so an event timed by the envelope instead of its row would be noticed. The "instType" is
    // fixed to SPOT: futures rows need a text of their own.
    return R"({"action":")" + std::string(action) + R"(","arg":{"instType":"SPOT","channel":")" + std::string(channel) +
           R"(","instId":"BTCUSDT"},"data":)" + std::string(rows) + R"(,"ts":1})";
}

// Whole vectors are compared, so the number and the order of the events count as well as their
// values.
TEST(BitgetDecoding, TradesTickersAndBooks) {
    // One message with two rows gives two events in the order of the rows, each with its own row's
    // time.
    EXPECT_EQ(decoded(trade_message),
              (std::vector<Event>{
                  Event{model::TradePrint{btc_usdt, dec("26293.4"), dec("0.0013"), model::Side::Buy, 1695709835822}},
                  Event{model::TradePrint{btc_usdt, dec("26293.3"), dec("0.5"), model::Side::Sell, 1695709835823}}}));
    EXPECT_EQ(decoded(ticker_message),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("27000.5"), dec("27000"), dec("27000.5"), dec("2.0"),
                                                     1695702438018}}}));
    const std::vector<BookLevel> asks{{dec("26274.9"), dec("0.0009")}, {dec("26275.0"), dec("0.0500")}};
    const std::vector<BookLevel> bids{{dec("26274.8"), dec("0.0009")}};
    // A book event's id is its row's "seq", its time the row's "ts".
    EXPECT_EQ(decoded(books_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 123, bids, asks, 1695710946294}}}));
    // The level at 26275.0 arrives with the quantity 0 and stays in the delta, because that is how
    // an update tells the book to remove a price. Dropping it here would leave the old 0.0500 of
    // the snapshot standing.
    EXPECT_EQ(decoded(books_update_message),
              (std::vector<Event>{
                  Event{model::BookDelta{btc_usdt, 124, 124, {}, {BookLevel{dec("26275.0"), dec("0")}}, 1695710946295}}}));
    // The id 427583461144 and the time 1789456510736 come from different members of the row, its
    // "seq" and its "ts", so neither can be taken for the other.
    EXPECT_EQ(decoded(chain_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{
                  mav_usdt, 427583461144, {{dec("0.01038"), dec("4311.15")}, {dec("0.01037"), dec("175152.28")}},
                  {{dec("0.01039"), dec("4499.23")}, {dec("0.0104"), dec("116536.86")}}, 1789456510736}}}));
    // Both ids of the delta are the row's own "seq", 427583480559. The number before it,
    // 427583461144, is not in the event: whoever follows the chain has to take it from the row's
    // checks, tested further down.
    EXPECT_EQ(decoded(chain_update_message),
              (std::vector<Event>{Event{model::BookDelta{mav_usdt, 427583480559, 427583480559,
                                                        {{dec("0.00519"), dec("30828.52")}}, {}, 1789456512452}}}));
}

// The action is matched exactly, and whatever is not the text "snapshot" gives a delta: another
// case, a number, or no action at all. The rows here carry no "seq", which is why the "ts" serves
// as the id.
TEST(BitgetDecoding, ABookIsASnapshotOnlyForTheActionSnapshotAndTakesItsIdsFromTs) {
    const std::string rows = R"([{"asks":[["101","2"]],"bids":[["100","1"]],"ts":"1700000000000"}])";
    const std::vector<BookLevel> asks{{dec("101"), dec("2")}};
    const std::vector<BookLevel> bids{{dec("100"), dec("1")}};
    // With no "seq" in the row, 1700000000000 is both the id and the time.
    const Event snapshot{model::OrderBookSnapshot{btc_usdt, 1700000000000, bids, asks, 1700000000000}};
    const Event delta{model::BookDelta{btc_usdt, 1700000000000, 1700000000000, bids, asks, 1700000000000}};
    EXPECT_EQ(decoded(message("books", rows)), std::vector<Event>{snapshot});
    EXPECT_EQ(decoded(message("books", rows, "update")), std::vector<Event>{delta});
    // The capital S is enough to make this a delta, so its levels would be laid over a book
    // instead of replacing it.
    EXPECT_EQ(decoded(message("books", rows, "Snapshot")), std::vector<Event>{delta});
    EXPECT_EQ(decoded(R"({"arg":{"channel":"books","instId":"BTCUSDT"},"data":)" + rows + "}"), std::vector<Event>{delta});
    EXPECT_EQ(decoded(R"({"action":1,"arg":{"channel":"books","instId":"BTCUSDT"},"data":)" + rows + "}"),
              std::vector<Event>{delta});
    // An id of 2^63 or more stays the update id but gives no time; a row without one has the id 0
    // (one that does not read fails the message, below).
    for (const auto& [ts, id, time] : std::vector<std::tuple<std::string_view, uint64_t, int64_t>>{
             {"9223372036854775807", 9223372036854775807u, INT64_MAX},
             {"9223372036854775808", 9223372036854775808u, 0},
             {"18446744073709551615", UINT64_MAX, 0},
             {"+5", 5, 5}}) {
        // The last case shows that a "ts" with a plus sign reads as 5, whereas a "seq" written
        // "+5" fails the message. The two members are read by different rules, and merging them
        // would change one of the two.
        EXPECT_EQ(decoded(message("books", R"([{"asks":[],"bids":[],"ts":")" + std::string(ts) + "\"}]", "update")),
                  (std::vector<Event>{Event{model::BookDelta{btc_usdt, id, id, {}, {}, time}}}))
            << ts;
    }
    // The time is 0 although the envelope carries "ts":1, so the outer time does not fill in for a
    // missing one in the row.
    EXPECT_EQ(decoded(message("books", R"([{"asks":[],"bids":[]}])")),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 0, {}, {}, 0}}}));
}

// What a row carries to check the book by, alike in both readings: its numbers as JSON integers
// or texts of digits, exact past 2^53 (where a float would make 2^53 + 1 of 2^53) up to 2^64 - 1,
// and its checksum.
TEST(BitgetDecoding, EachBookRowGivesItsNumbersAndChecksumInBothReadings) {
    // Runs one text through the general reader and the one-pass reading and requires the same
    // events and the same checks of both, so each expectation below holds for the two at once. It
    // returns the general reader's results.
    const auto read = [](std::string_view text) {
        // Two separate lists, so that neither reading can pass by finding what the other has
        // filled in.
        BookRowChecks general, scanned;
        auto events = bitget_decode_message(text, subscribed, {}, general);
        auto scan = bitget_scan_hot_message(text, subscribed, scanned);
        EXPECT_TRUE(events && scan) << text;
        // The expectation above does not stop the lambda, so this guard keeps a failed reading
        // from being dereferenced. A fatal assertion cannot be used here, because the lambda
        // returns a value.
        if (events && scan) {
            EXPECT_EQ(*events, *scan) << text;
        }
        EXPECT_EQ(general, scanned) << text;
        return std::pair(events ? std::move(*events) : std::vector<Event>{}, general);
    };
    using Checks = BookRowChecks;
    // A "pseq" of 0 is kept as the number 0, distinct from a row that has none, which gives
    // nullopt.
    EXPECT_EQ(read(chain_snapshot_message).second, (Checks{{427583461144, 0, std::nullopt}}));
    // This row's "pseq" is the "seq" of the snapshot above, 427583461144, and the next row's
    // "pseq" is this row's "seq", 427583480559. That link from one message to the next is what
    // shows a lost update.
    EXPECT_EQ(read(chain_update_message).second, (Checks{{427583480559, 427583461144, std::nullopt}}));
    EXPECT_EQ(read(chain_next_update_message).second, (Checks{{427583480664, 427583480559, std::nullopt}}));
    // The checksum is a signed 32-bit number, here a negative one, and a row without "pseq" still
    // gives its "seq".
    EXPECT_EQ(read(books_snapshot_message).second, (Checks{{123, std::nullopt, -1422482040}}));
    // Trade rows add no entry, so the checks pair up with book rows and not with rows of every
    // kind.
    EXPECT_EQ(read(trade_message).second, Checks{});
    // Each case gives the members to put into a book row, the check expected from them, and the id
    // the event should get.
    const struct {
        std::string_view members;
        BookRowCheck check;
        uint64_t id;  // of the event
    } rows[] = {
        {R"("seq":9007199254740993,"pseq":"9007199254740992")", {9007199254740993u, 9007199254740992u, std::nullopt},
         9007199254740993u},
        {R"("seq":"1483653649791156272","pseq":1483653649371725838)", {1483653649791156272u, 1483653649371725838u, std::nullopt},
         1483653649791156272u},
        {R"("seq":18446744073709551615,"pseq":"18446744073709551615")", {UINT64_MAX, UINT64_MAX, std::nullopt}, UINT64_MAX},
        {R"("seq":"007","pseq":0)", {7, 0, std::nullopt}, 7},
        {R"("seq":0,"checksum":-2147483648)", {0, std::nullopt, INT32_MIN}, 0},
        {R"("pseq":5,"checksum":2147483647)", {std::nullopt, 5, INT32_MAX}, 1700000000000},  // no seq: the ts is the id
        {R"("seq" : 8 , "pseq" : 7)", {8, 7, std::nullopt}, 8},
    };
    // The "ts" is the same in each case, so the event's time stays at 1700000000000 while its id
    // follows the "seq". Where the "seq" is missing the two become equal, as in the case with just
    // a "pseq" and a checksum.
    for (const auto& row : rows) {
        const auto [events, checks] = read(message(
            "books", R"([{"asks":[],"bids":[],"ts":"1700000000000",)" + std::string(row.members) + "}]", "update"));
        EXPECT_EQ(checks, Checks{row.check}) << row.members;
        EXPECT_EQ(events, (std::vector<Event>{Event{model::BookDelta{btc_usdt, row.id, row.id, {}, {}, 1700000000000}}}))
            << row.members;
    }
    // Each row of a message gives its own, in order.
    EXPECT_EQ(read(message("books", R"([{"asks":[],"bids":[],"seq":2,"pseq":1},{"asks":[],"bids":[]},)"
                                    R"({"asks":[],"bids":[],"seq":3,"checksum":-4}])"))
                  .second,
              (Checks{{2, 1, std::nullopt}, {}, {3, std::nullopt, -4}}));
}

// A "seq" or "pseq" that is no unsigned 64-bit integer, as a JSON number or a text of digits,
// fails the message in the general reader, and the one-pass reading leaves it to it.
TEST(BitgetDecoding, ABookNumberOfAnyOtherFormFailsTheMessage) {
    // Both keys go through the same list, so "pseq" is held to the same strictness as "seq".
    // 18446744073709551616 is 2^64, one more than the largest value taken, and it is refused as a
    // number and as a text.
    for (std::string_view key : {"seq", "pseq"}) {
        for (std::string_view value : {"-1", "-0", "1.0", "1e3", "18446744073709551616", "01", R"("18446744073709551616")",
                                       R"("+5")", R"("-1")", R"("")", R"(" 5")", R"("5x")", R"("1.0")", "null", "true",
                                       "[1]", R"({"n":1})"}) {
            const std::string text =
                message("books", R"([{"asks":[],"bids":[],")" + std::string(key) + R"(":)" + std::string(value) + "}]");
            // A bare 01 is not valid JSON, so the text already fails in the parser, with a
            // different message. As a text of digits leading zeros are fine: "007" reads as 7
            // above.
            if (value != "01") {
                EXPECT_EQ(refused(text), "deserialization error: book " + std::string(key) + " not an unsigned 64-bit integer")
                    << text;
            }
            // An empty result of the scan is not a verdict on the message. It means that the
            // general reader has to decide, and that is where the error text comes from.
            EXPECT_FALSE(bitget_scan_hot_message(text, subscribed)) << text;
        }
    }
}

// A time that does not read becomes 0 and the trade or ticker is still delivered. Books are
// stricter, since their "ts" can serve as an update id: there the same "ts":12 or "12x" fails the
// message.
TEST(BitgetDecoding, TradeAndTickerTimesReadLeniently) {
    // The argument is pasted after the last member, so it brings its own leading comma or is empty
    // for a row without a time. 99 comes back when there is not exactly one event, and no case
    // below expects it.
    const auto trade_time = [](std::string_view ts_member) {
        auto events = decoded(message("trade", R"([{"price":"1","size":"2","side":"buy")" + std::string(ts_member) + "}]"));
        return events.size() == 1 ? std::get<model::TradePrint>(events[0].value).timestamp : int64_t{99};
    };
    // A sign is accepted here, so a time can be negative, while a book's "ts" of "-5" is refused.
    EXPECT_EQ(trade_time(R"(,"ts":"-12")"), -12);
    EXPECT_EQ(trade_time(R"(,"ts":"+12")"), 12);
    // A bare number is not read as a time even though it is a valid one: the member has to be a
    // text, and 12 gives 0.
    EXPECT_EQ(trade_time(R"(,"ts":12)"), 0);
    EXPECT_EQ(trade_time(R"(,"ts":"12x")"), 0);
    // This is 2^63, one more than an int64_t holds. It reads as 0 instead of wrapping to a
    // negative time.
    EXPECT_EQ(trade_time(R"(,"ts":"9223372036854775808")"), 0);
    EXPECT_EQ(trade_time(""), 0);
    // Missing, empty, "null" and unreadable optional prices of a ticker read 0.
    EXPECT_EQ(decoded(message("ticker", R"([{"lastPr":"5","bidPr":"","askPr":"null","baseVolume":"x","ts":"-3"}])")),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("5"), {}, {}, {}, -3}}}));
    // The last price is the one member a ticker cannot do without; a row that lacks it fails the
    // whole message.
    EXPECT_EQ(decoded(message("ticker", R"([{"lastPr":"5"}])")),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("5"), {}, {}, {}, 0}}}));
}

TEST(BitgetDecoding, WatchedInstrumentsAddTheirFundingAndMarkIndexEvents) {
    const Event ticker{model::Ticker{btc_usdt, dec("27000.5"), dec("27000"), dec("27000.5"), dec("368.900"), 1695715383021}};
    // The event carries the mark price, 27000.0, beside the rate. A row without a readable mark
    // price therefore gives neither this event nor the next one, while a row without a funding
    // rate loses this one alone.
    const Event funding{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("0.000010"), dec("27000.0"), 1695715383021}}};
    // Needs both the mark price and the index price. An empty "indexPrice" drops this event, and
    // the ticker still comes.
    const Event mark_index{model::DerivativesEvent{model::MarkIndex{btc_usdt, dec("27000.0"), dec("25702.4"), 1695715383021}}};
    // With an empty watch the row's funding and index members are ignored, so what is sent depends
    // on the watch and not on what the row contains.
    EXPECT_EQ(decoded(futures_ticker_message), std::vector<Event>{ticker});
    EXPECT_EQ(decoded(futures_ticker_message, {{"BTCUSDT", DerivativeStream::Funding}}), (std::vector<Event>{ticker, funding}));
    EXPECT_EQ(decoded(futures_ticker_message, {{"BTCUSDT", DerivativeStream::MarkIndex}}),
              (std::vector<Event>{ticker, mark_index}));
    // Funding comes first whatever the watch's order; a liquidation watch or another id adds nothing.
    EXPECT_EQ(decoded(futures_ticker_message, {{"BTCUSDT", DerivativeStream::MarkIndex},
                                               {"BTCUSDT", DerivativeStream::Funding},
                                               {"BTCUSDT", DerivativeStream::Funding}}),
              (std::vector<Event>{ticker, funding, mark_index}));
    EXPECT_EQ(decoded(futures_ticker_message, {{"BTCUSDT", DerivativeStream::Liquidation}, {"ETHUSDT", DerivativeStream::Funding}}),
              std::vector<Event>{ticker});
    // The row's own id is matched, not the message's.
    const DerivativesWatch both{{"ETHUSDT", DerivativeStream::Funding}, {"ETHUSDT", DerivativeStream::MarkIndex}};
    // The envelope built by message() names BTCUSDT while the row names ETHUSDT, so the two ids
    // can be told apart.
    const std::string eth_row = message("ticker", R"([{"instId":"ETHUSDT","lastPr":"1","markPrice":"2","fundingRate":"0.1","indexPrice":"3","ts":"4"}])");
    // Three events are the ticker, the funding and the mark index. Matching the watch against the
    // envelope's BTCUSDT would leave the ticker alone.
    EXPECT_EQ(decoded(eth_row, both).size(), 3u);
    // Missing or unreadable derivatives values never fail the message; they drop only their event.
    for (const auto& [row, count] : std::vector<std::pair<std::string, size_t>>{
             {R"({"instId":"ETHUSDT","lastPr":"1","fundingRate":"0.1","indexPrice":"3"})", 1},
             {R"({"instId":"ETHUSDT","lastPr":"1","markPrice":"x","fundingRate":"0.1","indexPrice":"3"})", 1},
             {R"({"instId":"ETHUSDT","lastPr":"1","markPrice":"2","indexPrice":"3"})", 2},
             {R"({"instId":"ETHUSDT","lastPr":"1","markPrice":"2","fundingRate":1,"indexPrice":""})", 1}})
        EXPECT_EQ(decoded(message("ticker", "[" + row + "]"), both).size(), count) << row;
}

TEST(BitgetDecoding, TheMessagesMarketComesFromItsInstrumentId) {
    const std::string rows = R"([{"price":"1","size":"2","side":"sell","ts":"3"}])";
    // The question marks are returned when there is not exactly one event. An empty symbol would
    // not do for that, because it is a valid result in two of the cases below.
    const auto market_of = [&](std::string_view arg) {
        auto events = decoded(R"({"arg":)" + std::string(arg) + R"(,"data":)" + rows + "}");
        return events.size() == 1 ? std::get<model::TradePrint>(events[0].value).symbol : model::Symbol{"?", "?"};
    };
    EXPECT_EQ(market_of(R"({"channel":"trade","instId":"BTCUSDT"})"), btc_usdt);
    // The id is put into upper case, and as the map does not hold ETHUSDT, it is not split into
    // base and quote.
    EXPECT_EQ(market_of(R"({"channel":"trade","instId":"ethusdt"})"), (model::Symbol{"ETHUSDT", ""}));
    // A missing id does not fail the message: the trade is delivered with an empty market, so
    // whoever takes the event has to be ready for one.
    EXPECT_EQ(market_of(R"({"channel":"trade"})"), (model::Symbol{"", ""}));
    EXPECT_EQ(market_of(R"({"channel":"trade","instId":7})"), (model::Symbol{"", ""}));
}

TEST(BitgetDecoding, OrdersAndAccountRows) {
    // Fields not set below, the price among them, keep the defaults of the model.
    model::Order order;
    order.id = "1098394619458961408";
    order.client_order_id = "3a1e6d2f";
    order.symbol = btc_usdt;
    order.side = model::Side::Buy;
    order.order_type = model::OrderType::Market;
    order.status = model::OrderStatus::PartiallyFilled;
    // A spot market buy: its "size" (8 USDT) is the quote it spends, its base is what it bought.
    order.quantity = dec("0.0003");
    // The two quantities are equal although the order is only partly filled, so their difference
    // does not tell what is left of a spot market buy. At the average price, 0.0003 costs 7.8768
    // USDT of the 8 to be spent.
    order.filled_quantity = dec("0.0003");
    order.average_price = dec("26256.0");
    EXPECT_EQ(decoded(orders_message), std::vector<Event>{Event{order}});
    // All rows are gathered into one event, unlike trades and orders, which give one event a row.
    // A coin whose amounts are both zero is kept in the list.
    EXPECT_EQ(decoded(account_message),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("21.30"), dec("0.50000000")},
                                                                    {"BTC", dec("0"), dec("0")}}}}));
    // The account channel always gives one update, empty without rows.
    const Event no_balances{std::vector<model::Balance>{}};
    EXPECT_EQ(decoded(R"({"arg":{"instType":"SPOT","channel":"account","coin":"default"}})"), std::vector<Event>{no_balances});
    // Rows that are not an array count as no rows. On the other channels such a message carries no
    // event at all, while here it still gives the empty update.
    EXPECT_EQ(decoded(R"({"arg":{"channel":"account"},"data":{}})"), std::vector<Event>{no_balances});
    EXPECT_EQ(decoded(message("account", "[]")), std::vector<Event>{no_balances});
    // An order's market is its own symbol text, split at its quote suffix.
    auto events = decoded(message("orders", R"([{"symbol":"ETHBTC","orderId":"1","side":"sell","orderType":"limit","status":"new","size":"1"},)"
                                            R"({"orderId":"2","side":"buy","orderType":"limit","state":"live","size":"1"}])"));
    // Fatal, because the next lines index both events and would read past the end of a shorter
    // list.
    ASSERT_EQ(events.size(), 2u);
    // ETHBTC is not in the map, so the split comes from the quote suffix alone.
    EXPECT_EQ(std::get<model::Order>(events[0].value).symbol, (model::Symbol{"ETH", "BTC"}));
    // The row has no symbol, and the envelope's BTCUSDT is not used in its place. This row also
    // gives its status as "state":"live", which is read as well as "status".
    EXPECT_EQ(std::get<model::Order>(events[1].value).symbol, (model::Symbol{"", ""}));
}

// The "instType" of the envelope decides how the rows are read. The same kind of row under SPOT
// would take a market buy's "size" for an amount of the quote.
TEST(BitgetDecoding, FuturesOrderRowsAreReadOnTheFuturesLine) {
    // A hedge close of a long ("buy" with "close") is a sell; a futures market buy is sized in the base.
    const std::string text =
        R"({"action":"snapshot","arg":{"instType":"USDT-FUTURES","channel":"orders","instId":"default"},"data":[)"
        R"({"instId":"BTCUSDT","orderId":"1","size":"0.5","orderType":"market","side":"buy","tradeSide":"close",)"
        R"("posSide":"long","baseVolume":"0.5","priceAvg":"26000","status":"filled"},)"
        R"({"instId":"BTCUSDT","orderId":"2","size":"0.5","orderType":"market","side":"buy","tradeSide":"open",)"
        R"("posSide":"long","baseVolume":"0.2","priceAvg":"26000","status":"partially_filled"}],"ts":1})";
    const std::vector<Event> events = decoded(text);
    ASSERT_EQ(events.size(), 2u);
    // std::get throws when the event holds another type, which fails the test. The reference
    // points into the vector, so the vector has to outlive it.
    const auto& close = std::get<model::Order>(events[0].value);
    EXPECT_EQ(close.side, model::Side::Sell);
    const auto& open = std::get<model::Order>(events[1].value);
    EXPECT_EQ(open.side, model::Side::Buy);
    // The quantity is the row's "size", not the 0.2 bought so far. Read as a spot market buy it
    // would have been 0.2.
    EXPECT_EQ(open.quantity, dec("0.5"));
    EXPECT_EQ(open.filled_quantity, dec("0.2"));
}

// Several texts carry a row with the price "x", which fails a trade message when it is read. That
// they give an empty list and no error shows that their rows were not looked at.
TEST(BitgetDecoding, TextsWithoutAChannelOrRowsCarryNoEvent) {
    for (std::string_view text :
         {subscribe_acknowledgement, error_event, login_reply, std::string_view(R"({})"), std::string_view("[]"),
          std::string_view("[1,2]"), std::string_view("null"), std::string_view(R"({"arg":"x","data":[]})"),
          std::string_view(R"({"arg":{"channel":7},"data":[{"price":"x"}]})"),
          std::string_view(R"({"arg":{"instId":"BTCUSDT"},"data":[{"price":"x"}]})"),
          std::string_view(R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"data":{"price":"x"}})"),
          std::string_view(R"({"arg":{"channel":"books","instId":"BTCUSDT"}})"),
          std::string_view(R"({"arg":{"channel":"candle1m","instId":"BTCUSDT"},"data":[["1","2"]]})"),
          std::string_view(R"({"arg":{"channel":"Trade","instId":"BTCUSDT"},"data":[{"price":"x"}]})")})
        EXPECT_EQ(decoded(text), std::vector<Event>{}) << text;
}

TEST(BitgetDecoding, TheFirstBadRowFailsTheMessageWithItsText) {
    // The trailing "x" stands at column 51 because the JSON before it is 50 characters long. That
    // text's row also lacks a size, yet the trailing character is what gets reported: the whole
    // text has to parse before any row is read.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pong", "deserialization error: expected value at line 1 column 1"},
        {R"({"arg":{"channel":"trade"},"data":[{"price":"1"}]})" "x", "deserialization error: trailing characters at line 1 column 51"},
        {message("trade", R"([{"size":"1","side":"buy"}])"), R"(deserialization error: missing string field "price")"},
        {message("trade", R"([{"price":1,"size":"1","side":"buy"}])"), R"(deserialization error: missing string field "price")"},
        {message("trade", R"([{"price":"1","side":"buy"}])"), R"(deserialization error: missing string field "size")"},
        {message("trade", R"([{"price":"1","size":"1"}])"), R"(deserialization error: missing string field "side")"},
        {message("trade", R"([["1","1","buy"]])"), R"(deserialization error: missing string field "price")"},
        {message("trade", R"([{"price":"1","size":"1","side":"buy"},{"price":"1","size":"1","side":"Buy"}])"),
         R"(deserialization error: unknown side "Buy")"},
        {message("trade", R"([{"price":"1","size":"1","side":"b\"\\\n"}])"),
         R"(deserialization error: unknown side "b\"\\\n")"},
        {message("trade", R"([{"price":"1x","size":"1","side":"buy"}])"),
         "deserialization error: invalid decimal 1x: invalid character"},
        {message("ticker", R"([{"bidPr":"1"}])"), R"(deserialization error: missing string field "lastPr")"},
        {message("ticker", R"([{"lastPr":"1"},{"lastPr":""}])"), "deserialization error: invalid decimal : empty text"},
        {message("books", R"([{"bids":[]}])"), "deserialization error: missing depth levels"},
        {message("books", R"([{"asks":[]}])"), "deserialization error: missing depth levels"},
        {message("books", R"([{"bids":[["1"]],"asks":[]}])"), "deserialization error: depth quantity missing"},
        {message("books", R"([{"bids":[[]],"asks":[]}])"), "deserialization error: depth price missing"},
        {message("books", R"([{"bids":[["1",2]],"asks":[]}])"), "deserialization error: depth quantity missing"},
        {message("books", R"([{"bids":["1"],"asks":[]}])"), "deserialization error: depth level not an array"},
        {message("books", R"([{"bids":[],"asks":[["x","1"]]}])"), "deserialization error: invalid decimal x: invalid character"},
        {message("books", R"([{"bids":[],"asks":[],"ts":"18446744073709551616"}])"),
         "deserialization error: book ts not a number: number too large to fit in target type"},
        {message("books", R"([{"bids":[],"asks":[],"ts":"-5"}])"),
         "deserialization error: book ts not a number: invalid digit found in string"},
        {message("books", R"([{"bids":[],"asks":[],"ts":""}])"),
         "deserialization error: book ts not a number: cannot parse integer from empty string"},
        {message("books", R"([{"bids":[],"asks":[],"ts":7}])"), "deserialization error: book ts not a text"},
        {message("books", R"([{"bids":[],"asks":[],"checksum":"12"}])"), "deserialization error: book checksum not a 32-bit integer"},
        {message("books", R"([{"bids":[],"asks":[],"checksum":2147483648}])"),
         "deserialization error: book checksum not a 32-bit integer"},
        {message("books", R"([{"bids":[],"asks":[],"checksum":1.5}])"), "deserialization error: book checksum not a 32-bit integer"},
        {message("books", R"([{"bids":[],"asks":[],"checksum":null}])"), "deserialization error: book checksum not a 32-bit integer"},
        {message("orders", R"([{"side":"buy"}])"), "deserialization error: missing field `orderId`"},
        {message("orders", R"([{"orderId":"1","side":"BUY","orderType":"limit","status":"new","size":"1"}])"),
         R"(deserialization error: unknown side "BUY")"},
        {message("account", R"([{"available":"1"}])"), "deserialization error: missing field `coin`"},
        {message("account", R"([{"coin":"BTC"},7])"), "deserialization error: invalid type: integer `7`, expected struct RawAsset"},
    };
    // Where a message has a good row before the bad one, the good one is lost too: the result is
    // the error alone, with no partial list of events.
    for (const auto& [text, expected] : cases) EXPECT_EQ(refused(text), expected) << text;
}

// When a text cannot be decoded, this answer limits which books are in doubt. Naming too few would
// leave a wrong book in use, so the answer is every book unless the text shows that it was of one
// book or of none.
TEST(BitgetDecoding, ARefusedTextSaysWhichBooksItMayHaveBeenOf) {
    const std::string bad_rows = R"([{"bids":[["-5","1"]],"asks":[]}])";
    // A channel of 7 gives none in a text with an "event" member and every book in one with
    // "data". "pong" is known as a whole, while "pon" could be the remains of anything. A books
    // message whose id is missing or not a text may have been of any market.
    const std::pair<std::string, RefusedBook> cases[] = {
        {message("books", bad_rows, "update"), RefusedBook::of(btc_usdt)},
        {R"({"arg":{"channel":"books","instId":"ETHUSDT"},"data":)" + bad_rows + "}", RefusedBook::of({"ETHUSDT", ""})},
        {message("trade", R"([{"price":"-1","size":"1","side":"buy"}])"), RefusedBook::none()},
        {message("orders", R"([{"side":"buy"}])"), RefusedBook::none()},
        {R"({"event":"error","arg":{"channel":7},"code":30001,"msg":"x"})", RefusedBook::none()},
        {"pong", RefusedBook::none()},
        {"pon", RefusedBook::every()},
        {std::string(books_update_message.substr(0, 60)), RefusedBook::every()},
        {R"({"arg":"books","data":[]})", RefusedBook::every()},
        {R"({"arg":{"channel":7,"instId":"BTCUSDT"},"data":[]})", RefusedBook::every()},
        {R"({"arg":{"channel":"books","instId":7},"data":)" + bad_rows + "}", RefusedBook::every()},
        {R"({"arg":{"channel":"books"},"data":)" + bad_rows + "}", RefusedBook::every()},
    };
    // The map is passed so that the answer names the market as the decoder would: BTCUSDT becomes
    // the mapped symbol, ETHUSDT the unsplit one.
    for (const auto& [text, books] : cases) EXPECT_EQ(bitget_refused_book(text, subscribed), books) << text;
}

// The one-pass reading may decline a text but must not differ from the general reader on one it
// takes. A new form may be moved from the second list to the first just when both give equal
// events.
TEST(BitgetScan, TheOnePassReadingGivesTheGeneralReadersEventsOrStepsAside) {
    // These forms are within the scan's reach: an "action" that follows the rows, which settles
    // the kind of book event late, an unknown member holding null, an empty list of rows, and
    // spaces around the whole text.
    const std::vector<std::string> taken = {
        std::string(trade_message), std::string(books_snapshot_message), std::string(books_update_message),
        std::string(chain_snapshot_message), std::string(chain_update_message), message("trade", "[]"),
        message("books", R"([{"asks":[],"bids":[["1","2"]],"ts":"18446744073709551615"}])"),
        R"({"arg":{"channel":"books","instId":"ethusdt"},"data":[{"bids":[],"asks":[]}],"action":"snapshot"})",
        R"( {"arg":{"channel":"trade","instId":"BTCUSDT"},"data":[{"price":"1","size":"2","side":"sell","x":null}]} )"};
    for (const std::string& text : taken) {
        auto scanned = bitget_scan_hot_message(text, subscribed);
        // Fatal, since the next line dereferences the result.
        ASSERT_TRUE(scanned) << text;
        EXPECT_EQ(*scanned, decoded(text)) << text;
    }
    // Unusual forms, other channels and every failure go to the general reader.
    const std::vector<std::string> left = {
        std::string(ticker_message), std::string(orders_message), std::string(account_message),
        std::string(subscribe_acknowledgement), "pong",
        R"({"data":[],"arg":{"channel":"trade","instId":"BTCUSDT"}})",
        R"({"data":[{"bids":[],"asks":[]}],"arg":{"channel":"books"}})",
        message("trade", R"([{"price":"1","size":"2","side":"Buy"}])"),
        message("trade", R"([{"price":"1","size":"2","side":"buy","ts":12}])"),
        message("trade", R"([{"price":"1","price":"2","size":"2","side":"buy"}])"),
        message("trade", R"([{"price":"x","size":"2","side":"buy"}])"),
        message("trade", R"([{"price":"1\u0030","size":"2","side":"buy"}])"),
        message("books", R"([{"asks":[["1","2","3"]],"bids":[]}])"),
        message("books", R"([{"asks":[]}])"),
        message("books", R"([{"asks":[],"bids":[],"extra":{"a":1}}])"),
        message("books", R"([{"asks":[],"bids":[],"ts":"-5"}])"),
        message("books", R"([{"asks":[],"bids":[],"checksum":"12"}])"),
        message("books", R"([{"asks":[],"bids":[],"checksum":-0}])"),
        message("books", R"([{"asks":[],"bids":[],"checksum":12,"checksum":13}])"),
        R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"arg":{"channel":"trade"},"data":[]})",
        R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"data":[]} x)"};
    // Some of these are valid messages, such as one with "data" ahead of "arg" or a price written
    // with an escape, so declining them costs a second reading and loses no event.
    for (const std::string& text : left) EXPECT_FALSE(bitget_scan_hot_message(text, subscribed)) << text;
}

// Trades and levels that cannot exist are unreadable in both readings: the general reader
// refuses the whole message, and the one-pass reading leaves it to the general reader.
TEST(BitgetDecoding, NoTradeOrLevelThatCannotExist) {
    // The first row is good and the second takes the values under test, so a refusal shows that
    // one impossible trade discards the message and not just its own row.
    const auto trade = [](std::string_view price, std::string_view size) {
        return message("trade", R"([{"price":"1","size":"1","side":"buy"},{"price":")" + std::string(price) +
                                    R"(","size":")" + std::string(size) + R"(","side":"sell","ts":"1"}])");
    };
    // The parameters are bids, then asks, although the JSON has the asks first. With "ts":"9" and
    // no "seq", 9 is both the id and the time of the events expected below.
    const auto book = [](std::string_view action, std::string_view bids, std::string_view asks) {
        return message("books", R"([{"asks":)" + std::string(asks) + R"(,"bids":)" + std::string(bids) + R"(,"ts":"9"}])",
                       action);
    };
    // Zero is treated differently by place: as a price, or as a trade's quantity, it is refused,
    // -0 included, while as a level's quantity it is allowed and just a negative one fails.
    const std::pair<std::string, std::string_view> refused_texts[] = {
        {trade("0", "1"), "trade price not positive"},
        {trade("-1", "1"), "trade price not positive"},
        {trade("1", "0"), "trade quantity not positive"},
        {trade("1", "-0"), "trade quantity not positive"},
        {trade("1", "-0.5"), "trade quantity not positive"},
        {book("update", R"([["-99","1"]])", "[]"), "depth price not positive"},
        {book("snapshot", R"([["0","1"]])", "[]"), "depth price not positive"},
        {book("update", "[]", R"([["101","-1"]])"), "depth quantity negative"},
        {book("snapshot", "[]", R"([["101","-0.5"]])"), "depth quantity negative"},
    };
    // Both readings are checked on each text. If the scan took one of these, the impossible value
    // would reach the events without the general reader's check.
    for (const auto& [text, why] : refused_texts) {
        EXPECT_EQ(refused(text), "deserialization error: " + std::string(why)) << text;
        EXPECT_FALSE(bitget_scan_hot_message(text, subscribed)) << text;
    }
    // In a snapshot a level of no quantity (-0 too) is no level; in an update it removes its price.
    const std::string levels = R"([["100","0"],["99","-0"],["98","2"]])";
    // What the update should keep: all three levels in the order sent, the two empty ones
    // included, since without them the prices 100 and 99 would stay in the book.
    const std::vector<BookLevel> emptied{{dec("100"), dec("0")}, {dec("99"), dec("-0")}, {dec("98"), dec("2")}};
    // The same levels go into both messages. The snapshot passes them on both sides and keeps just
    // 98 on each, and the update passes them as bids and keeps all three.
    const std::pair<std::string, Event> kept[] = {
        {book("snapshot", levels, levels),
         Event{model::OrderBookSnapshot{btc_usdt, 9, {{dec("98"), dec("2")}}, {{dec("98"), dec("2")}}, 9}}},
        {book("update", levels, "[]"), Event{model::BookDelta{btc_usdt, 9, 9, emptied, {}, 9}}},
    };
    // The scan is compared as an optional, so a text it declined would fail here as well as one it
    // read differently.
    for (const auto& [text, event] : kept) {
        EXPECT_EQ(decoded(text), std::vector<Event>{event}) << text;
        EXPECT_EQ(bitget_scan_hot_message(text, subscribed), std::optional(std::vector<Event>{event})) << text;
    }
}

}  // namespace bitget_stream_decoding_test
}  // namespace tarvex::exchanges::bitget
