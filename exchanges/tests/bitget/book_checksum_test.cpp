// The books checked against the venue's checksum and kept in step: the text the checksum covers,
// and sessions in the venue's own messages, spot and futures, where a book message that is
// refused (or whose checksum fails) makes the adapter ask the venue for that book afresh on the
// same connection, no delta of it coming out until the venue's snapshot has.
#include <algorithm>

#include "bitget/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_book_checksum_test {

using model::BookLevel;
using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

std::vector<BookLevel> levels(const BookSideTexts& texts) {
    std::vector<BookLevel> out;
    for (const auto& [price, size] : texts) out.push_back(BookLevel{dec(price), dec(size)});
    return out;
}

TEST(BitgetBookChecksum, TheTextInterleavesTheBest25LevelsOfEachSideWithTheVenuesDigits) {
    // Each checksum: python3 -c "import zlib; c=zlib.crc32(b'TEXT'); print(c-2**32*(c>=2**31))".
    const struct {
        BookSideTexts bids, asks;
        std::string_view text;
        int32_t checksum;
    } cases[] = {
        {{{"100", "1"}, {"99", "3"}}, {{"101", "2"}, {"102", "4"}, {"103", "5"}, {"104", "6"}},
         "100:1:101:2:99:3:102:4:103:5:104:6", -973712086},
        {{}, {{"101", "1"}, {"102", "2"}, {"103", "3"}}, "101:1:102:2:103:3", 1896969927},
        {{{"100", "1"}, {"99", "2"}}, {}, "100:1:99:2", -1408992735},
        {{}, {}, "", 0},
    };
    std::string text;
    for (const auto& c : cases) {
        EXPECT_EQ(bitget_book_checksum(levels(c.bids), levels(c.asks), text), c.checksum) << c.text;
        EXPECT_EQ(text, c.text);
    }
    // 26 bids and 27 asks: the levels after the 25th of each are not covered. The text is
    //   ':'.join(f'{500-i}.0:0.{i+1:02d}0:{501+i}.5:{i+1}' for i in range(25))
    BookSideTexts bids, asks;
    for (int i = 0; i < 27; ++i) {
        const std::string n = std::to_string(i + 1);
        if (i < 26) bids.emplace_back(std::to_string(500 - i) + ".0", "0." + std::string(2 - n.size(), '0') + n + "0");
        asks.emplace_back(std::to_string(501 + i) + ".5", n);
    }
    EXPECT_EQ(bitget_book_checksum(levels(bids), levels(asks), text), 1660848630);
    EXPECT_TRUE(text.starts_with("500.0:0.010:501.5:1:499.0:0.020:502.5:2:")) << text;
    EXPECT_TRUE(text.ends_with(":476.0:0.250:525.5:25")) << text;
}

std::string inst_type(MarketKind market) { return market == MarketKind::Spot ? "SPOT" : "USDT-FUTURES"; }
std::string arg(MarketKind market, std::string_view channel) {
    return R"({"instType":")" + inst_type(market) + R"(","channel":")" + std::string(channel) + R"(","instId":"BTCUSDT"})";
}
// A "books" message of BTCUSDT; `tail` holds the row's members after its levels.
std::string books(MarketKind market, std::string_view action, std::string_view bids, std::string_view asks,
                  std::string_view tail) {
    return R"({"action":")" + std::string(action) + R"(","arg":)" + arg(market, "books") + R"(,"data":[{"asks":)" +
           std::string(asks) + R"(,"bids":)" + std::string(bids) + "," + std::string(tail) + R"(}],"ts":1695710946300})";
}
std::string trade(MarketKind market, int id) {
    return R"({"action":"update","arg":)" + arg(market, "trade") + R"(,"data":[{"ts":"1695710946301","price":"26274.9",)"
           R"("size":"0.0013","side":"buy","tradeId":")" + std::to_string(id) + R"("}],"ts":1695710946301})";
}
std::string answer(MarketKind market, std::string_view op) {
    return R"({"event":")" + std::string(op) + R"(","arg":)" + arg(market, "books") + "}";
}
std::string request(MarketKind market, std::string_view op) {
    return R"({"op":")" + std::string(op) + R"(","args":[)" + arg(market, "books") + "]}";
}

// The venue's messages of one session, each with the checksum of the venue's book after it
// (the levels' texts joined as the checksum text above is, through the same python line).
struct Step {
    std::string_view action;
    BookSideTexts bids, asks;
    std::string_view tail;
};
const Step snapshot_step{"snapshot",
                         {{"26274.8", "0.0009"}, {"26274.1", "1.2000"}, {"26273.5", "0.5"}},
                         {{"26274.9", "0.0009"}, {"26275.0", "0.0500"}, {"26276.3", "2.10"}},
                         R"("checksum":1065027454,"seq":1,"ts":"1695710946294")"};
const Step first_update{"update", {{"26274.1", "1.5000"}}, {{"26274.9", "0.0019"}},
                        R"("checksum":-251036620,"seq":2,"ts":"1695710946295")"};
// It removes the bid 26274.8.
const Step removing_update{"update", {{"26274.8", "0"}, {"26274.0", "0.7"}}, {{"26275.4", "0.3"}},
                           R"("checksum":1576525898,"seq":3,"ts":"1695710946296")"};
const Step later_updates[] = {
    {"update", {{"26273.5", "0"}}, {{"26274.9", "0"}}, R"("checksum":-1332319393,"seq":4,"ts":"1695710946297")"},
    {"update", {}, {{"26276.3", "2.00"}, {"26277.0", "1"}}, R"("checksum":1046196234,"seq":5,"ts":"1695710946298")"}};
// The venue's book after them all is what its fresh snapshot sends.
constexpr std::string_view fresh_tail = R"("checksum":1046196234,"seq":6,"ts":"1695710946299")";
const Step last_update{"update", {{"26274.4", "0.25"}}, {}, R"("checksum":1590057983,"seq":7,"ts":"1695710946300")"};

// The removing update as a message the adapter cannot take, of each kind.
struct Refusal {
    std::string_view kind;
    std::string_view bids, asks, tail;
};
const Refusal refusals[] = {
    {"a negative price beside a removal", R"([["26274.8","0"],["-26274.0","0.7"]])", R"([["26275.4","0.3"]])",
     removing_update.tail},
    {"a size that is no number", R"([["26274.8","0"],["26274.0","0.7x"]])", R"([["26275.4","0.3"]])", removing_update.tail},
    {"an unreadable time", R"([["26274.8","0"],["26274.0","0.7"]])", R"([["26275.4","0.3"]])",
     R"("checksum":1576525898,"seq":3,"ts":"16957109462x6")"},
    {"a member of the wrong type", R"([["26274.8","0"],["26274.0","0.7"]])", R"([["26275.4","0.3"]])",
     R"("checksum":"1576525898","seq":3,"ts":"1695710946296")"},
    {"a size changed by one digit, which fails the checksum", R"([["26274.8","0"],["26274.0","0.8"]])",
     R"([["26275.4","0.3"]])", removing_update.tail},
};

size_t count(const std::vector<Event>& events, EventKind kind) {
    return static_cast<size_t>(std::ranges::count_if(events, [kind](const Event& e) { return e.kind() == kind; }));
}

// One adapter streaming BTCUSDT's trades and book, the venue's book as its messages build it, and
// the terminal's book as the adapter's events build it.
class Session {
public:
    explicit Session(MarketKind market) : market(market), venue(config_for(market)) {
        EXPECT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    }

    // The message of a step, which the venue's book takes.
    std::string message(const Step& step) {
        return books(market, step.action, VenueBook::text_rows(venue_book.set_bids(step.bids)),
                     VenueBook::text_rows(venue_book.set_asks(step.asks)), step.tail);
    }
    std::string fresh_snapshot() const {
        return books(market, "snapshot", VenueBook::text_rows(venue_book.bid_texts()),
                     VenueBook::text_rows(venue_book.ask_texts()), fresh_tail);
    }

    std::vector<Event> poll(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) venue.streams->connections.back()->incoming.push_back(text);
        std::vector<Event> events = venue.adapter->poll_events();
        terminal_book.apply(events);
        return events;
    }

    // What went out on the first connection after the two subscriptions.
    std::vector<std::string> sent_since_subscribing() const {
        const std::vector<std::string>& sent = venue.streams->connections.at(0)->sent;
        return {sent.begin() + 2, sent.end()};
    }

    void expect_the_venues_book() const {
        EXPECT_EQ(terminal_book.bid_texts(), venue_book.bid_texts());
        EXPECT_EQ(terminal_book.ask_texts(), venue_book.ask_texts());
    }

    MarketKind market;
    ScriptedBitget venue;
    VenueBook venue_book;
    EventsBook terminal_book;
};

TEST(BitgetBookResync, ARefusedBookMessageAsksForTheBookAfreshAndTheBookEndsAsTheVenues) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(inst_type(market) + ": " + std::string(refusal.kind));
            Session session(market);
            EXPECT_EQ(count(session.poll({session.message(snapshot_step), session.message(first_update)}),
                            EventKind::BookDelta),
                      1u);
            (void)session.message(removing_update);  // what the venue's book took
            // The book is asked for at once; the trades come out, and nothing of the book does
            // until its snapshot.
            std::vector<Event> meanwhile =
                session.poll({books(market, "update", refusal.bids, refusal.asks, refusal.tail), trade(market, 1)});
            EXPECT_EQ(session.sent_since_subscribing(),
                      (std::vector<std::string>{request(market, "unsubscribe"), request(market, "subscribe")}));
            const std::vector<Event> later = session.poll(
                {session.message(later_updates[0]), session.message(later_updates[1]), trade(market, 2)});
            meanwhile.insert(meanwhile.end(), later.begin(), later.end());
            EXPECT_EQ(count(meanwhile, EventKind::Trade), 2u);
            EXPECT_EQ(count(meanwhile, EventKind::BookDelta) + count(meanwhile, EventKind::BookSnapshot), 0u);

            const std::vector<Event> answered = session.poll({answer(market, "unsubscribe"), answer(market, "subscribe"),
                                                              session.fresh_snapshot(), session.message(last_update)});
            ASSERT_EQ(answered.size(), 2u);
            EXPECT_EQ(answered[0].kind(), EventKind::BookSnapshot);
            EXPECT_EQ(answered[1].kind(), EventKind::BookDelta);
            session.expect_the_venues_book();
            EXPECT_EQ(session.sent_since_subscribing().size(), 2u);
            EXPECT_EQ(session.venue.streams->connections.size(), 1u);
        }
    }
}

TEST(BitgetBookResync, TheVenuesOwnMessagesVerifyAndAskForNothing) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        SCOPED_TRACE(inst_type(market));
        Session session(market);
        std::vector<Event> events = session.poll({session.message(snapshot_step), session.message(first_update),
                                                  session.message(removing_update), trade(market, 1),
                                                  session.message(later_updates[0]), session.message(later_updates[1])});
        const std::vector<Event> last = session.poll({session.message(last_update)});
        events.insert(events.end(), last.begin(), last.end());
        EXPECT_EQ(count(events, EventKind::BookSnapshot), 1u);
        EXPECT_EQ(count(events, EventKind::BookDelta), 5u);
        EXPECT_EQ(count(events, EventKind::Trade), 1u);
        EXPECT_EQ(events.size(), 7u);  // nor a disconnection
        session.expect_the_venues_book();
        EXPECT_TRUE(session.sent_since_subscribing().empty());
        EXPECT_EQ(session.venue.streams->connections.size(), 1u);
    }
}

TEST(BitgetBookResync, ABookRefusedEveryHalfSecondForAMinuteIsAskedForAFewTimesAndEveryTradeComesOut) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        SCOPED_TRACE(inst_type(market));
        Session session(market);
        const std::string snapshot = session.message(snapshot_step);
        const Refusal& refused = refusals[0];
        const std::string refused_text = books(market, "update", refused.bids, refused.asks, refused.tail);
        (void)session.poll({snapshot});
        const auto asked = [&] { return session.sent_since_subscribing().size() / 2; };
        size_t answered = 0, trades = 0;
        for (int i = 0; i < 120; ++i) {
            *session.venue.now_ms += 500;
            std::vector<std::string> texts;
            if (asked() > answered) {
                // The venue answers each request at once with the book's snapshot.
                texts = {answer(market, "unsubscribe"), answer(market, "subscribe"), snapshot};
                answered = asked();
            }
            texts.push_back(trade(market, i));
            texts.push_back(refused_text);
            const std::vector<Event> events = session.poll(texts);
            trades += count(events, EventKind::Trade);
            EXPECT_EQ(count(events, EventKind::BookDelta), 0u);
        }
        EXPECT_EQ(trades, 120u);
        EXPECT_GE(asked(), 2u);
        EXPECT_LE(asked(), 12u);
        EXPECT_EQ(session.venue.streams->connections.size(), 1u);
    }
}

// A connection takes 240 subscription requests an hour, and is closed beyond: a repair that the
// adapter's share of that budget has no room for opens a new connection instead, which restores
// every channel and brings every book afresh.
TEST(BitgetBookResync, ARepairBeyondTheConnectionsHourlyBudgetOpensANewConnectionInstead) {
    Session session(MarketKind::Spot);
    const size_t budget = bitget_venue().conduct->spot.windows[1].limit;
    // Two requests went out for the session's channels; another market comes and goes, a second
    // apart to stay within the venue's messages a second, and the trades are asked for again,
    // until one request is left.
    const model::Symbol eth_usdt{"ETH", "USDT"};
    for (size_t spent = 2; spent + 2 < budget; spent += 2) {
        *session.venue.now_ms += 1'000;
        ASSERT_TRUE(session.venue.adapter->subscribe_trades(eth_usdt));
        session.venue.adapter->unsubscribe(eth_usdt);
    }
    ASSERT_TRUE(session.venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_EQ(session.venue.streams->connections.at(0)->sent.size(), budget - 1);
    const Refusal& refused = refusals[0];
    const std::vector<Event> events =
        session.poll({session.message(snapshot_step), books(MarketKind::Spot, "update", refused.bids, refused.asks, refused.tail)});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), EventKind::BookSnapshot);
    EXPECT_EQ(events[1], Event{Event::Disconnected{}});
    EXPECT_EQ(events[2], Event{Event::Reconnected{}});
    EXPECT_EQ(session.venue.streams->connections.at(0)->sent.size(), budget - 1);
    EXPECT_TRUE(session.venue.streams->connections.at(0)->closed_by_close);
    ASSERT_EQ(session.venue.streams->connections.size(), 2u);
    EXPECT_EQ(session.venue.streams->connections.at(1)->sent,
              std::vector<std::string>{R"({"op":"subscribe","args":[)" + arg(MarketKind::Spot, "trade") + "," +
                                       arg(MarketKind::Spot, "books") + "]}"});
    // The new connection's snapshot starts the book again.
    const std::vector<Event> fresh = session.poll({session.message(snapshot_step), session.message(first_update)});
    EXPECT_EQ(count(fresh, EventKind::BookSnapshot), 1u);
    EXPECT_EQ(count(fresh, EventKind::BookDelta), 1u);
    session.expect_the_venues_book();
}

TEST(BitgetBookResync, ARequestTheVenueLeavesUnansweredRestartsTheStream) {
    Session session(MarketKind::Spot);
    const Refusal& refused = refusals[0];
    (void)session.poll({session.message(snapshot_step), books(MarketKind::Spot, "update", refused.bids, refused.asks,
                                                              refused.tail)});
    EXPECT_EQ(session.sent_since_subscribing().size(), 2u);
    *session.venue.now_ms += stream_resync_answer_ms - 1;
    EXPECT_TRUE(session.poll({}).empty());
    *session.venue.now_ms += 1;
    EXPECT_EQ(session.poll({}), (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    ASSERT_EQ(session.venue.streams->connections.size(), 2u);
    // The new connection subscribes what was subscribed, in one request, and its snapshot starts
    // the book again.
    EXPECT_EQ(session.venue.streams->connections.at(1)->sent,
              std::vector<std::string>{R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"trade","instId":"BTCUSDT"},)"
                                       R"({"instType":"SPOT","channel":"books","instId":"BTCUSDT"}]})"});
    const std::vector<Event> events = session.poll({session.message(snapshot_step), session.message(first_update)});
    EXPECT_EQ(count(events, EventKind::BookSnapshot), 1u);
    EXPECT_EQ(count(events, EventKind::BookDelta), 1u);
}

}  // namespace bitget_book_checksum_test
}  // namespace tarvex::exchanges::bitget
