// A book message the adapter refuses leaves that market's book out of step: no delta of it comes
// out until the venue's fresh snapshot, which the adapter asks for by subscribing the book again
// on the same connection, paced while the refusals go on. Trades keep flowing, and a request the
// venue leaves unanswered restarts the stream.
#include <functional>

#include "bybit/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_book_resync_test {

using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

const std::string book_subscription = R"({"op":"subscribe","args":["orderbook.50.BTCUSDT"]})";
const std::string trade_subscription = R"({"op":"subscribe","args":["publicTrade.BTCUSDT"]})";
const std::vector<std::string> resubscription = {R"({"op":"unsubscribe","args":["orderbook.50.BTCUSDT"]})",
                                                 book_subscription};

// A book message of BTCUSDT as each market writes it: spot's "ts" stands before its "type" and it
// sends no "cts" (its snapshot of update id 100 is the venue's own example); linear's is the
// fixture's.
std::string book_message(MarketKind market, std::string_view type, uint64_t u, const BookSideTexts& bids,
                         const BookSideTexts& asks) {
    const std::string levels = R"("b":)" + VenueBook::text_rows(bids) + R"(,"a":)" + VenueBook::text_rows(asks);
    if (market != MarketKind::Spot) return book_stream_message(type, u, levels);
    return R"({"topic":"orderbook.50.BTCUSDT","ts":)" + std::to_string(1680652808065 + 10 * (u - 100)) +
           R"(,"type":")" + std::string(type) + R"(","data":{"s":"BTCUSDT",)" + levels + R"(,"u":)" +
           std::to_string(u) + R"(,"seq":)" + std::to_string(4281282329 + (u - 100)) + "}}";
}

// `text` with `to` in place of the first `from`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// `text` with `before` and `after` written around the digits of the member `key`: a fraction
// after them, or quotes that make them a text.
std::string number_rewritten(std::string text, std::string_view key, std::string_view before, std::string_view after) {
    const size_t start = text.find("\"" + std::string(key) + "\":") + key.size() + 3;
    const size_t end = text.find_first_not_of("0123456789", start);
    return text.insert(end, after).insert(start, before);
}

using Edit = std::function<std::string(std::string)>;

// What one session in the venue's order shows: the book events of the market as they came out,
// the book the terminal holds against the venue's, and what went to the venue.
struct Session {
    std::vector<EventKind> book_events;
    EventsBook terminal;
    VenueBook venue;
    std::vector<std::string> sent;
    size_t connections = 0;
    bool restarted = false;
    std::string changed_message;  // the message that removes a held level, as the venue sent it
};

// Snapshot, a good delta, the message that also removes the held bid 100.00 (`edit` writes it as
// it came), two good deltas (the second after the adapter's poll, sent before the venue had any
// request), the venue's fresh snapshot where the adapter asked for one, and one more delta.
Session session(MarketKind market, const Edit& edit) {
    ScriptedBybit scripted(config_for(market));
    EXPECT_TRUE(scripted.adapter->subscribe_order_book(btc_usdt));
    Session out;
    VenueBook& book = out.venue;
    auto& connection = *scripted.streams->connections.at(0);
    const auto push = [&](std::string text) { connection.incoming.push_back(std::optional<std::string>(std::move(text))); };
    const auto poll = [&] {
        const std::vector<Event> events = scripted.adapter->poll_events();
        for (const Event& event : events) {
            if (event.kind() == EventKind::BookSnapshot || event.kind() == EventKind::BookDelta)
                out.book_events.push_back(event.kind());
            if (event.kind() == EventKind::Disconnected) out.restarted = true;
        }
        out.terminal.apply(events);
    };
    push(book_message(market, "snapshot", 100, book.set_bids({{"100.00", "1"}, {"99.00", "2"}}),
                      book.set_asks({{"101.00", "3"}})));
    push(book_message(market, "delta", 101, book.set_bids({{"99.50", "1.5"}}), {}));
    out.changed_message = edit(book_message(market, "delta", 102, book.set_bids({{"100.00", "0"}}), {}));
    push(out.changed_message);
    push(book_message(market, "delta", 103, {}, book.set_asks({{"102.00", "4"}})));
    poll();
    push(book_message(market, "delta", 104, book.set_bids({{"99.00", "5"}}), {}));
    // The venue answers a book subscription with its whole book.
    if (connection.sent.size() > 1) push(book_message(market, "snapshot", 104, book.bid_texts(), book.ask_texts()));
    push(book_message(market, "delta", 105, {}, book.set_asks({{"101.00", "0"}})));
    poll();
    out.sent = connection.sent;
    out.connections = scripted.streams->connections.size();
    return out;
}

TEST(BybitBookResync, ARefusedBookMessageHoldsTheMarketsDeltasBackUntilTheSnapshotItsResubscriptionBrings) {
    struct Kind {
        std::string_view name;
        Edit edit;
        RefusedBook refused;
    };
    const Kind kinds[] = {
        {"a negative price beside the removal",
         [](std::string t) { return replaced(std::move(t), R"(["100.00","0"])", R"(["100.00","0"],["-5","1"])"); },
         RefusedBook::of(btc_usdt)},
        {"a size that is no number",
         [](std::string t) { return replaced(std::move(t), R"(["100.00","0"])", R"(["100.00","0"],["98.00","NaN"])"); },
         RefusedBook::of(btc_usdt)},
        {"a time that does not read", [](std::string t) { return number_rewritten(std::move(t), "ts", "", ".5"); },
         RefusedBook::of(btc_usdt)},
        {"an update id of the wrong type", [](std::string t) { return number_rewritten(std::move(t), "u", "\"", "\""); },
         RefusedBook::of(btc_usdt)},
        {"a type the book cannot follow",
         [](std::string t) { return replaced(std::move(t), R"("type":"delta")", R"("type":"Delta")"); },
         RefusedBook::of(btc_usdt)},
        {"a topic of the wrong type",
         [](std::string t) {
             return replaced(std::move(t), R"("topic":"orderbook.50.BTCUSDT")", R"("topic":["orderbook.50.BTCUSDT"])");
         },
         RefusedBook::every()},
        {"a message without its topic",
         [](std::string t) { return replaced(std::move(t), R"("topic":"orderbook.50.BTCUSDT",)", ""); },
         RefusedBook::every()},
        {"a message cut short", [](std::string t) { return t.substr(0, t.size() - 1); }, RefusedBook::every()},
    };
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + (market == MarketKind::Spot ? " (spot)" : " (linear)"));
            const Session s = session(market, kind.edit);
            EXPECT_EQ(bybit_refused_book(s.changed_message, symbols), kind.refused) << s.changed_message;
            // Nothing between the refused message and the fresh snapshot.
            EXPECT_EQ(s.book_events, (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta,
                                                             EventKind::BookSnapshot, EventKind::BookDelta}));
            EXPECT_EQ(s.terminal.bid_texts(), s.venue.bid_texts());
            EXPECT_EQ(s.terminal.ask_texts(), s.venue.ask_texts());
            std::vector<std::string> sent{book_subscription};
            sent.insert(sent.end(), resubscription.begin(), resubscription.end());
            EXPECT_EQ(s.sent, sent);
            EXPECT_EQ(s.connections, 1u);
            EXPECT_FALSE(s.restarted);
        }
    }
}

TEST(BybitBookResync, TheSameSessionWrittenWellAsksNothingAndRestartsNothing) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        const Session s = session(market, [](std::string t) { return t; });
        EXPECT_EQ(s.book_events, (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta,
                                                         EventKind::BookDelta, EventKind::BookDelta, EventKind::BookDelta}));
        EXPECT_EQ(s.terminal.bid_texts(), s.venue.bid_texts());
        EXPECT_EQ(s.terminal.ask_texts(), s.venue.ask_texts());
        EXPECT_EQ(s.sent, std::vector<std::string>{book_subscription});
        EXPECT_EQ(s.connections, 1u);
        EXPECT_FALSE(s.restarted);
    }
}

TEST(BybitBookResync, ARefusalEveryHalfSecondForAMinuteAsksAFewTimesAndEveryTradeComesOut) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        SCOPED_TRACE(market == MarketKind::Spot ? "spot" : "linear");
        ScriptedBybit venue(config_for(market));
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& connection = *venue.streams->connections.at(0);
        const auto push = [&](std::string_view text) { connection.incoming.push_back(std::optional<std::string>(std::string(text))); };
        const std::string snapshot = book_message(market, "snapshot", 100, {{"100.00", "1"}}, {{"101.00", "3"}});
        const std::string refused = book_message(market, "delta", 101, {{"100.00", "0"}, {"-5", "1"}}, {});
        push(snapshot);
        (void)venue.adapter->poll_events();
        // What went to the venue beside the keep-alives, which ask for no book.
        const auto requests_sent = [&] {
            std::vector<std::string> requests;
            for (const std::string& text : connection.sent)
                if (text != bybit_ping) requests.push_back(text);
            return requests;
        };
        size_t trades = 0;
        size_t answered = requests_sent().size();
        for (int step = 0; step < 120; ++step) {
            *venue.now += 500;
            if (requests_sent().size() > answered) push(snapshot);  // the venue answers at once
            answered = requests_sent().size();
            push(trade_message);
            push(refused);
            for (const Event& event : venue.adapter->poll_events()) trades += event.kind() == EventKind::Trade;
        }
        EXPECT_EQ(trades, 240u);  // two per trade message
        const std::vector<std::string> sent = requests_sent();
        const std::vector<std::string> requests(sent.begin() + 2, sent.end());
        ASSERT_EQ(requests.size() % 2, 0u);
        EXPECT_GE(requests.size() / 2, 2u);
        EXPECT_LE(requests.size() / 2, 12u);
        for (size_t i = 0; i < requests.size(); i += 2)
            EXPECT_EQ((std::vector<std::string>{requests[i], requests[i + 1]}), resubscription);
        EXPECT_EQ(venue.streams->connections.size(), 1u);
    }
}

TEST(BybitBookResync, ARequestLeftUnansweredForTenSecondsRestartsTheStream) {
    ScriptedBybit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    const auto push = [&](size_t connection, std::string text) {
        venue.streams->connections.at(connection)->incoming.push_back(std::optional<std::string>(std::move(text)));
    };
    push(0, book_message(MarketKind::Spot, "snapshot", 100, {{"100.00", "1"}}, {{"101.00", "3"}}));
    push(0, book_message(MarketKind::Spot, "delta", 101, {{"100.00", "0"}, {"-5", "1"}}, {}));
    EXPECT_EQ(venue.adapter->poll_events().size(), 1u);  // the snapshot
    EXPECT_EQ(venue.streams->connections[0]->sent.size(), 4u);
    *venue.now += 9'999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    *venue.now += 1;
    EXPECT_EQ(venue.adapter->poll_events(),
              (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections[1]->sent, (std::vector<std::string>{trade_subscription, book_subscription}));
    // The new connection's snapshot puts the book in step; a delta before it is of the old book.
    push(1, book_message(MarketKind::Spot, "delta", 102, {{"99.00", "1"}}, {}));
    push(1, book_message(MarketKind::Spot, "snapshot", 102, {{"99.00", "1"}}, {{"101.00", "3"}}));
    push(1, book_message(MarketKind::Spot, "delta", 103, {}, {{"101.00", "0"}}));
    std::vector<EventKind> kinds;
    for (const Event& event : venue.adapter->poll_events()) kinds.push_back(event.kind());
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    EXPECT_EQ(venue.streams->connections[1]->sent.size(), 2u);
}

TEST(BybitBookResync, ARefusedTextSaysWhichBooksMissedIt) {
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    const std::pair<std::string_view, RefusedBook> cases[] = {
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":7}})", RefusedBook::of(btc_usdt)},
        {R"({"topic":"orderbook.1.BTCUSDT","data":{"s":"BTCUSDT","b":[["1","x"]],"a":[]}})", RefusedBook::of(btc_usdt)},
        {R"({"topic":"orderbook.200.ETHUSDT","data":[]})", RefusedBook::of({"ETHUSDT", ""})},
        // Texts of no book: other topics, answers to requests, both markets' pongs.
        {R"({"topic":"publicTrade.BTCUSDT","data":{}})", RefusedBook::none()},
        {R"({"topic":"tickers.BTCUSDT","data":[]})", RefusedBook::none()},
        {R"({"success":false,"ret_msg":"error:handler not found","conn_id":"cejreaspqfh3sjdnldmg-p","op":"subscribe"})",
         RefusedBook::none()},
        {R"({"success":true,"ret_msg":"","conn_id":"cejreaspqfh3sjdnldmg-p","req_id":"","op":"unsubscribe"})",
         RefusedBook::none()},
        {R"({"success":true,"ret_msg":"pong","conn_id":"0970e817-426e-429a-a679-ff7f55e0b16a","op":"ping"})",
         RefusedBook::none()},
        {R"({"req_id":"","op":"pong","args":["1675418560633"],"conn_id":"cfcb4ocsvfriu23r3er0-1b"})", RefusedBook::none()},
        // A topic that does not read, none where one is owed, and no JSON: any book may have missed it.
        {R"({"topic":null,"data":{"s":"BTCUSDT"}})", RefusedBook::every()},
        {R"({"topic":"orderbook.BTCUSDT","data":{}})", RefusedBook::every()},
        {R"({"topic":"orderbook.x.BTCUSDT","data":{}})", RefusedBook::every()},
        {R"({"topic":"orderbook.50.","data":{}})", RefusedBook::every()},
        {R"({"type":"delta","data":{"s":"BTCUSDT","b":[["-5","1"]],"a":[]}})", RefusedBook::every()},
        {R"([1])", RefusedBook::every()},
        {R"({"topic":"orderbook.50.BTCUSDT","data":{"s":"BTCUSDT")", RefusedBook::every()},
        {"not json", RefusedBook::every()},
    };
    for (const auto& [text, refused] : cases) EXPECT_EQ(bybit_refused_book(text, symbols), refused) << text;
}

}  // namespace bybit_book_resync_test
}  // namespace tarvex::exchanges::bybit
