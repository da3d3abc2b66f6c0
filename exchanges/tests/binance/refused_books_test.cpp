// A depth update the reader refuses is one the book missed, as a gap is: its market's book takes
// no later update until a fresh REST snapshot, and the repairs of a market whose updates keep
// being refused are paced while its trades flow on.
#include <functional>

#include "binance/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::binance {
namespace binance_refused_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SessionTally;
using exchanges::testing::VenueBook;
using model::Event;
using model::MarketKind;
using namespace testing;

const SymbolMap& subscribed() {
    static const SymbolMap map = symbol_map({{"BTCUSDT", btc_usdt}});
    return map;
}

// What a classification says, readable in a failure.
std::string scope_of(const RefusedBook& book) { return ::testing::PrintToString(book); }

TEST(BinanceRefusedBooks, TheRoutingPartNamesTheMarketEveryBookOrNone) {
    const std::string btc = scope_of(RefusedBook::of(btc_usdt));
    const std::pair<std::string_view, std::string> cases[] = {
        {R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":1,"u":2,"b":[["-5","1"]],"a":[]})", btc},
        {R"({"e":"depthUpdate","E":1,"s":"ETHUSDT","U":1,"u":2,"b":[],"a":[["1","x"]]})", "market ETHUSDT/"},
        {R"({"stream":"btcusdt@depth","data":{"e":"depthUpdate","E":"1","s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]}})", btc},
        // A combined stream's name serves where the pair or the event type does not read.
        {R"({"stream":"btcusdt@depth@100ms","data":{"e":"depthUpdate","E":1,"s":7,"U":1,"u":2,"b":[],"a":[]}})", btc},
        {R"({"stream":"btcusdt@depth","data":{"e":5}})", btc},
        {R"({"stream":"btcusdt@trade","data":{"e":5}})", "none"},
        // Neither reads, or the text is no JSON at all: every book is in doubt.
        {R"({"e":"depthUpdate","E":1,"s":["BTCUSDT"],"U":1,"u":2,"b":[],"a":[]})", "every"},
        {R"({"stream":"btcusdt","data":{"e":"depthUpdate","s":null,"b":[],"a":[]}})", "every"},
        {R"({"e":7,"s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})", "every"},
        {R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":1,"u":2,"b":[["1","2"])", "every"},
        {"", "every"},
        // Texts of other events, streams and replies are of no book.
        {R"({"e":"trade","E":1,"s":"BTCUSDT","t":1,"p":"-1","q":"1"})", "none"},
        {R"({"e":"24hrTicker","E":1,"s":"BTCUSDT","c":"1"})", "none"},
        {R"({"stream":"btcusdt@ticker","data":{"e":"24hrTicker","s":"BTCUSDT"}})", "none"},
        {R"({"e":"executionReport","E":1,"s":"BTCUSDT","i":"x"})", "none"},
        {R"({"error":{"code":2,"msg":"Invalid request: unknown variant"},"id":3})", "none"},
        {R"({"result":null,"id":1})", "none"},
        // Where the reader reads the text, the classification routes it as the reader does.
        {depth_message, btc},
        {trade_message, "none"},
    };
    for (const auto& [text, scope] : cases) EXPECT_EQ(scope_of(binance_refused_book(text, subscribed())), scope) << text;
}

// A refused update of one market leaves that market's book out of step and the other's in step;
// one whose pair does not read leaves every book out of step; a refused trade, none. Each book
// out of step is asked afresh as soon as its pacing allows, one a poll.
TEST(BinanceRefusedBooks, TheAdapterPutsTheBooksTheTextNamesOutOfStep) {
    ScriptedBinance venue;
    const model::Symbol eth_usdt{"ETH", "USDT"};
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(eth_usdt));
    const auto in_step = [&] {
        return std::pair{BinanceAdapterAccess::book_in_step(*venue.adapter, btc_usdt),
                         BinanceAdapterAccess::book_in_step(*venue.adapter, eth_usdt)};
    };
    const auto poll = [&](std::string text) {
        venue.streams->connections.back()->incoming.push_back(std::move(text));
        venue.rest->results.clear();
        venue.rest->reply(200, R"({"lastUpdateId":100,"bids":[["1.00","1"]],"asks":[["2.00","1"]]})");
        return venue.adapter->poll_events();
    };
    // Each book starts from its snapshot, one a poll.
    for (std::string_view pair : {"BTCUSDT", "ETHUSDT"})
        ASSERT_EQ(poll(R"({"e":"depthUpdate","E":1,"s":")" + std::string(pair) + R"(","U":101,"u":101,"b":[],"a":[]})").size(), 2u);
    ASSERT_EQ(in_step(), (std::pair{true, true}));

    const auto asked = [&](std::string_view pair) {
        return venue.rest->sent.back().url == "https://spot.rest.test/api/v3/depth?symbol=" + std::string(pair) + "&limit=1000";
    };
    const auto snapshot_of = [](const std::vector<Event>& events, const model::Symbol& market) {
        return events.size() == 1 && events[0].kind() == model::EventKind::BookSnapshot && *events[0].symbol_ref() == market;
    };
    EXPECT_TRUE(poll(R"({"e":"trade","E":2,"s":"BTCUSDT","t":1,"p":"-1.00","q":"1","T":2,"m":true})").empty());
    EXPECT_EQ(in_step(), (std::pair{true, true}));
    EXPECT_EQ(venue.rest->sent.size(), 2u);
    EXPECT_TRUE(snapshot_of(poll(R"({"e":"depthUpdate","E":3,"s":"BTCUSDT","U":102,"u":102,"b":[["-1.00","1"]],"a":[]})"),
                            btc_usdt));
    EXPECT_EQ(venue.rest->sent.size(), 3u);
    EXPECT_TRUE(asked("BTCUSDT"));
    EXPECT_EQ(in_step(), (std::pair{true, true}));
    // Both books: ETH's repair is its first, BTC's a second in a row, which waits a second.
    EXPECT_TRUE(snapshot_of(poll(R"({"e":"depthUpdate","E":4,"s":)"), eth_usdt));
    EXPECT_EQ(venue.rest->sent.size(), 4u);
    EXPECT_TRUE(asked("ETHUSDT"));
    EXPECT_EQ(in_step(), (std::pair{false, true}));
    *venue.now += 1'000;
    venue.rest->reply(200, R"({"lastUpdateId":100,"bids":[["1.00","1"]],"asks":[["2.00","1"]]})");
    EXPECT_TRUE(snapshot_of(venue.adapter->poll_events(), btc_usdt));
    EXPECT_EQ(venue.rest->sent.size(), 5u);
    EXPECT_EQ(in_step(), (std::pair{true, true}));
}

// The members of one depth update as texts, so that a refusal can garble any of them.
struct Update {
    std::string time = "1672515782136";
    std::string pair = "\"BTCUSDT\"";
    std::string first, last, previous;
    std::string bids = "[]", asks = "[]";
};

// One way a venue's update comes garbled; each also removes the held bid 100.00.
struct Refusal {
    const char* name;
    std::function<void(Update&)> garble;
};
const Refusal refusals[] = {
    {"NegativePriceBesideTheRemoval", [](Update& u) { u.bids = R"([["100.00","0"],["-5.00","1"]])"; }},
    {"SizeThatIsNoNumber", [](Update& u) { u.bids = R"([["100.00","0"],["99.50","1,5"]])"; }},
    {"UnreadableTime", [](Update& u) { u.time = R"("2023-01-01T00:00:00Z")"; }},
    {"FinalIdOfTheWrongType", [](Update& u) { u.last = '"' + u.last + '"'; }},
    {"PairOfTheWrongType", [](Update& u) { u.pair = R"(["BTCUSDT"])"; }},
};

// A venue's market: its book and the depth updates that change it, in the market's own shape
// (spot updates follow on by their first id, futures ones name the final id before them, "pu"),
// and the book the terminal holds from the adapter's events.
class BinanceBookSession {
public:
    explicit BinanceBookSession(MarketKind market)
        : venue_(config_for(market)), futures_(market == MarketKind::UsdMFutures) {
        book_.set_bids({{"100.00", "1"}, {"99.00", "2"}});
        book_.set_asks({{"101.00", "3"}});
    }

    // The venue's next update: its book takes the levels, and the update carries them.
    Update next(const BookSideTexts& bids, const BookSideTexts& asks) {
        Update u;
        u.previous = std::to_string(id_);
        u.first = u.last = std::to_string(++id_);
        u.bids = VenueBook::text_rows(book_.set_bids(bids));
        u.asks = VenueBook::text_rows(book_.set_asks(asks));
        return u;
    }

    void push(const Update& u, bool refused = false) {
        std::string text = R"({"e":"depthUpdate","E":)" + u.time + (futures_ ? R"(,"T":1672515782135)" : "") +
                           R"(,"s":)" + u.pair + R"(,"U":)" + u.first + R"(,"u":)" + u.last;
        if (futures_) text += R"(,"pu":)" + u.previous;
        push_text(text + R"(,"b":)" + u.bids + R"(,"a":)" + u.asks + "}");
        // From here until the market's next snapshot, no update of it may come out.
        tally_.awaiting_snapshot |= refused;
    }
    void push_text(std::string text) { venue_.streams->connections.back()->incoming.push_back(std::move(text)); }

    // A poll, with the venue ready to answer a snapshot request with its book as it stands.
    void poll() {
        venue_.rest->results.clear();
        const std::string rows = R"(,"bids":)" + VenueBook::text_rows(book_.bid_texts()) + R"(,"asks":)" +
                                 VenueBook::text_rows(book_.ask_texts()) + "}";
        venue_.rest->reply(200, R"({"lastUpdateId":)" + std::to_string(id_) +
                                    (futures_ ? R"(,"E":1672515782140,"T":1672515782139)" : "") + rows);
        tally_.take(venue_.adapter->poll_events());
    }

    // The held book, level by level, is the venue's.
    void expect_held_as_the_venue_holds() const { tally_.expect_holds(book_); }

    // The snapshots fetched, each checked to be the market's.
    size_t fetches() const {
        for (const net::HttpRequest& request : venue_.rest->sent)
            EXPECT_EQ(request.url, futures_ ? "https://futures.rest.test/fapi/v1/depth?symbol=BTCUSDT&limit=1000"
                                            : "https://spot.rest.test/api/v3/depth?symbol=BTCUSDT&limit=1000");
        return venue_.rest->sent.size();
    }

    ScriptedBinance venue_;
    bool futures_;
    VenueBook book_;
    uint64_t id_ = 100;
    SessionTally tally_;
};

using SessionCase = exchanges::testing::RefusalCase<Refusal>;

class BinanceRefusedSession : public ::testing::TestWithParam<SessionCase> {
protected:
    BinanceRefusedSession() : session_(GetParam().market) {}
    BinanceBookSession session_;
};

// The book starts from the snapshot, takes an update, misses the garbled one that removes a held
// bid and the updates the fresh snapshot then covers, and takes one more update after it.
TEST_P(BinanceRefusedSession, EndsWithTheVenuesBookAndLaysNothingOnItUntilTheFreshSnapshot) {
    const Refusal* refusal = GetParam().refusal;
    ASSERT_TRUE(session_.venue_.adapter->subscribe_order_book(btc_usdt));
    session_.push(session_.next({{"99.00", "2.5"}}, {}));
    session_.poll();  // the first update brings the snapshot along, which holds it
    ASSERT_EQ(session_.tally_.held.snapshots, 1u);
    session_.push(session_.next({}, {{"101.50", "1"}}));
    session_.poll();
    ASSERT_EQ(session_.tally_.deltas, 1u);
    session_.expect_held_as_the_venue_holds();

    Update removal = session_.next({{"100.00", "0"}}, {});
    if (refusal != nullptr) refusal->garble(removal);
    session_.push(removal, refusal != nullptr);
    session_.poll();
    // Refused, the update leaves the book out of step at once, before any update shows a gap, and
    // the same poll asks the venue's book afresh.
    EXPECT_EQ(session_.fetches(), refusal != nullptr ? 2u : 1u);
    EXPECT_TRUE(BinanceAdapterAccess::book_in_step(*session_.venue_.adapter, btc_usdt));
    session_.expect_held_as_the_venue_holds();
    session_.push(session_.next({}, {{"102.00", "4"}}));
    session_.push(session_.next({{"98.00", "1"}}, {}));
    session_.poll();
    session_.push(session_.next({}, {{"101.00", "0"}}));
    session_.poll();

    session_.expect_held_as_the_venue_holds();
    EXPECT_EQ(session_.tally_.deltas_out_of_step, 0u);
    // Refused, the update costs one fresh snapshot, which holds it, and every update after it comes
    // out; written well, nothing is fetched again and every update comes out.
    EXPECT_EQ(session_.fetches(), refusal != nullptr ? 2u : 1u);
    EXPECT_EQ(session_.tally_.held.snapshots, refusal != nullptr ? 2u : 1u);
    EXPECT_EQ(session_.tally_.deltas, refusal != nullptr ? 4u : 5u);
}

// A quiet market: after the refused update, which also removed a held bid, no update comes for
// 30 s. The venue's book is asked within a second all the same, the held book is the venue's from
// its answer on, and nothing more is asked while the market stays quiet.
TEST_P(BinanceRefusedSession, AQuietMarketIsAskedItsBookWithinASecondOfARefusal) {
    const Refusal* refusal = GetParam().refusal;
    ASSERT_TRUE(session_.venue_.adapter->subscribe_order_book(btc_usdt));
    session_.push(session_.next({{"99.00", "2.5"}}, {}));
    session_.poll();
    session_.push(session_.next({}, {{"101.50", "1"}}));
    session_.poll();
    ASSERT_EQ(session_.fetches(), 1u);

    Update removal = session_.next({{"100.00", "0"}}, {});
    if (refusal != nullptr) refusal->garble(removal);
    session_.push(removal, refusal != nullptr);
    std::optional<uint64_t> answered_after;
    for (uint64_t waited = 0; waited <= 30'000; waited += 100) {
        session_.poll();
        if (!answered_after && session_.fetches() == 2) {
            answered_after = waited;
            session_.expect_held_as_the_venue_holds();
        }
        *session_.venue_.now += 100;
    }
    session_.expect_held_as_the_venue_holds();
    EXPECT_EQ(session_.tally_.deltas_out_of_step, 0u);
    EXPECT_EQ(session_.fetches(), refusal != nullptr ? 2u : 1u);
    if (refusal != nullptr) {
        ASSERT_TRUE(answered_after);
        EXPECT_LE(*answered_after, 1'000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Binance, BinanceRefusedSession, ::testing::ValuesIn(exchanges::testing::spot_and_futures_cases(refusals)),
                         [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

class BinanceRefusedPacing : public ::testing::TestWithParam<MarketKind> {};

// Before: every refused update was followed by a gap, and every gap fetched the book at once:
// 119 snapshots a minute. Now the repairs of a market whose updates keep being refused wait
// longer each time, whether or not the snapshot in between arrived.
TEST_P(BinanceRefusedPacing, ARefusalEveryHalfSecondForAMinuteCostsAFewSnapshotsAndNoTrade) {
    BinanceBookSession session(GetParam());
    ASSERT_TRUE(session.venue_.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(session.venue_.adapter->subscribe_order_book(btc_usdt));
    session.push(session.next({{"99.00", "2.5"}}, {}));
    session.poll();
    ASSERT_EQ(session.fetches(), 1u);

    constexpr size_t polls = 120;
    for (size_t i = 1; i <= polls; ++i) {
        *session.venue_.now += 500;
        session.push_text(std::string(trade_message));
        Update refused = session.next({{"100.00", std::to_string(i)}}, {});
        refused.bids = R"([["100.00",")" + std::to_string(i) + R"("],["-5.00","1"]])";
        session.push(refused, true);
        session.push(session.next({}, {{"101.00", std::to_string(i)}}));
        session.push_text(std::string(trade_message));
        session.poll();
    }
    EXPECT_EQ(session.tally_.trades, 2 * polls);
    EXPECT_EQ(session.tally_.deltas_out_of_step, 0u);
    EXPECT_GE(session.fetches(), 3u);  // the book is repaired all the same
    EXPECT_LE(session.fetches(), 12u);

    // After a quiet minute the next update brings the venue's book back at once.
    *session.venue_.now += 60'000;
    session.push(session.next({{"98.00", "1"}}, {}));
    session.poll();
    EXPECT_FALSE(session.tally_.awaiting_snapshot);
    session.expect_held_as_the_venue_holds();
}

INSTANTIATE_TEST_SUITE_P(Binance, BinanceRefusedPacing, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Futures");
                         });

}  // namespace binance_refused_books_test
}  // namespace tarvex::exchanges::binance
