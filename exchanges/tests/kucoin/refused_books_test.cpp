// A level2 message the reader refuses is a change the book missed, as a gap is: its market's book
// takes no later change until a fresh REST book, asked at the first poll its pacing allows whether
// or not another change comes, and the repairs of a market whose changes keep being refused are
// paced while its trades flow on.
#include <functional>
#include <optional>

#include "kucoin/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_refused_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SessionTally;
using exchanges::testing::VenueBook;
using model::Event;
using model::MarketKind;
using namespace testing;

const SymbolMap& subscribed() {
    static const SymbolMap map = symbol_map({{"BTC-USDT", btc_usdt}, {"XBTUSDTM", btc_usdt}});
    return map;
}

// What a classification says, readable in a failure.
std::string scope_of(const RefusedBook& book) { return ::testing::PrintToString(book); }

TEST(KucoinRefusedBooks, TheTopicNamesTheMarketEveryBookOrNone) {
    const std::string btc = scope_of(RefusedBook::of(btc_usdt));
    const std::pair<std::string_view, std::string> cases[] = {
        {R"({"type":"message","topic":"/market/level2:BTC-USDT","subject":"trade.l2update","data":{"changes":{"asks":[],"bids":[["-5","1","1"]]},"sequenceStart":1,"sequenceEnd":1}})", btc},
        {R"({"type":"message","topic":"/contractMarket/level2:XBTUSDTM","subject":"level2","data":{"sequence":1,"change":"x,sell,1"}})", btc},
        {R"({"type":"message","topic":"/market/level2:ETH-USDT","data":null})", "market ETH/USDT"},
        {R"({"type":"message","topic":"/contractMarket/level2:ETHUSDTM","data":{}})", "market ETHUSDTM/"},
        // The topic does not read, or the text is no JSON at all: every book is in doubt.
        {R"({"type":"message","topic":7,"data":{}})", "every"},
        {R"({"type":"message","subject":"trade.l2update","data":{"changes":{"asks":[],"bids":[]}}})", "every"},
        // A topic without its market names the market the reader reads it as, which no book is.
        {R"({"type":"message","topic":"/market/level2:","data":{}})", "market /"},
        {R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":)", "every"},
        {"", "every"},
        // Texts of other topics and of the protocol are of no book.
        {R"({"type":"message","topic":"/market/match:BTC-USDT","subject":"trade.l3match","data":{"price":"-1"}})", "none"},
        {R"({"type":"message","topic":"/contractMarket/ticker:XBTUSDTM","data":{}})", "none"},
        {R"({"type":"message","topic":"/spotMarket/tradeOrders","data":{}})", "none"},
        {R"({"id":"hQvf8jkno","type":"welcome"})", "none"},
        {R"({"id":"1545910660739","type":"ack"})", "none"},
        {R"({"id":"1545910590801","type":"pong"})", "none"},
        {R"({"id":"1545910660739","type":"error","code":404,"data":"topic /market/level2:BTC-USDT is not found"})", "none"},
        // Where the reader reads the text, the classification routes it as the reader does.
        {spot_level2, btc},
        {futures_level2, btc},
        {spot_match, "none"},
    };
    for (const auto& [text, scope] : cases) EXPECT_EQ(scope_of(kucoin_refused_book(text, subscribed())), scope) << text;
}

// A refused change of one market leaves that market's book out of step and the other's in step;
// a message whose topic does not read leaves every book out of step; a refused match, or any
// text of the private stream, which carries no book, none. A book out of step is fetched afresh
// at the first poll that may, one a poll, whether or not a change of its market comes.
TEST(KucoinRefusedBooks, TheAdapterPutsTheBooksTheTextNamesOutOfStep) {
    ScriptedKucoin venue;
    const model::Symbol eth_usdt{"ETH", "USDT"};
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(eth_usdt));
    ConnectionScript& public_stream = *venue.streams->connections.back();
    venue.rest->reply(200, bullet_reply);
    ASSERT_TRUE(KucoinAdapterAccess::open_private(*venue.adapter));
    ConnectionScript& private_stream = *venue.streams->connections.back();
    const auto in_step = [&] {
        return std::pair{KucoinAdapterAccess::book_in_step(*venue.adapter, btc_usdt),
                         KucoinAdapterAccess::book_in_step(*venue.adapter, eth_usdt)};
    };
    const auto poll = [&](ConnectionScript& stream, std::string text) {
        stream.incoming.push_back(std::move(text));
        venue.rest->results.clear();
        venue.rest->reply(200, book_reply(true, 100, R"([["1.00","1"]])", R"([["2.00","1"]])"));
        return venue.adapter->poll_events();
    };
    const auto level2 = [](std::string_view market, std::string_view bids) {
        return R"({"type":"message","topic":"/market/level2:)" + std::string(market) +
               R"(","subject":"trade.l2update","data":{"changes":{"asks":[],"bids":)" + std::string(bids) +
               R"(},"sequenceEnd":101,"sequenceStart":101,"symbol":")" + std::string(market) + R"(","time":1}})";
    };
    // Each book starts from its REST book, one a poll.
    for (std::string_view market : {"BTC-USDT", "ETH-USDT"}) ASSERT_EQ(poll(public_stream, level2(market, "[]")).size(), 2u);
    ASSERT_EQ(in_step(), (std::pair{true, true}));

    EXPECT_TRUE(poll(public_stream, R"({"type":"message","topic":"/market/match:BTC-USDT","subject":"trade.l3match","data":{"side":"buy","price":"-1","size":"1"}})").empty());
    EXPECT_TRUE(poll(private_stream, "{").empty());
    EXPECT_EQ(in_step(), (std::pair{true, true}));
    // The fresh book a poll brought, if it brought that alone.
    const auto fresh_book = [](const std::vector<Event>& events) -> std::optional<model::Symbol> {
        if (events.size() != 1 || events[0].kind() != model::EventKind::BookSnapshot) return std::nullopt;
        return events[0].symbol();
    };
    EXPECT_EQ(fresh_book(poll(public_stream, level2("BTC-USDT", R"([["-1.00","1","101"]])"))), btc_usdt);
    EXPECT_EQ(in_step(), (std::pair{true, true}));
    // Both books owed: ETH's comes at once, BTC's, repaired a moment ago, as its pacing allows.
    EXPECT_EQ(fresh_book(poll(public_stream, R"({"type":"message","topic":null,"data":{}})")), eth_usdt);
    EXPECT_EQ(in_step(), (std::pair{false, true}));
    *venue.clock += resync_pacing_rest_ms;
    EXPECT_EQ(fresh_book(poll(public_stream, R"({"id":"1700000000000","type":"pong"})")), btc_usdt);
    EXPECT_EQ(in_step(), (std::pair{true, true}));
    EXPECT_EQ(venue.rest->sent.size(), 6u);  // the private token, two books, three fresh ones
}

// The members of one level2 message as texts, so that a refusal can garble any of them: on spot
// rows of price, size and sequence from `start` to `end`, on futures the one change of `sequence`.
struct Change {
    std::string topic;
    std::string time;
    std::string start, end, bids = "[]", asks = "[]";
    std::string sequence, change;
};

// One way a venue's change comes garbled; each stands for the removal of the held bid 100.00.
struct Refusal {
    const char* name;
    std::function<void(Change&)> spot, futures;
};
const Refusal refusals[] = {
    {"NegativePrice", [](Change& c) { c.bids = R"([["100.00","0",")" + c.end + R"("],["-5.00","1",")" + c.end + R"("]])"; },
     [](Change& c) { c.change = "-100.00,buy,0"; }},
    {"SizeThatIsNoNumber", [](Change& c) { c.bids = R"([["100.00","0",")" + c.end + R"("],["99.50","1,5",")" + c.end + R"("]])"; },
     [](Change& c) { c.change = "100.00,buy,none"; }},
    {"UnreadableTime", [](Change& c) { c.time = R"("soon")"; }, [](Change& c) { c.time = R"("soon")"; }},
    // A price written as a number beside the removal; a futures sequence written as a text.
    {"MemberOfTheWrongType", [](Change& c) { c.bids = R"([["100.00","0",")" + c.end + R"("],[99.5,"1",")" + c.end + R"("]])"; },
     [](Change& c) { c.sequence = '"' + c.sequence + '"'; }},
    {"TopicOfTheWrongType", [](Change& c) { c.topic = "[" + c.topic + "]"; }, [](Change& c) { c.topic = "[" + c.topic + "]"; }},
};

// A venue's market: its book and the level2 changes that change it, in the market's own shape,
// and the book the terminal holds from the adapter's events.
class KucoinBookSession {
public:
    explicit KucoinBookSession(MarketKind market) : venue_(market), spot_(market == MarketKind::Spot) {
        book_.set_bids({{"100.00", "1"}, {"99.00", "2"}});
        book_.set_asks({{"101.00", "3"}});
    }

    // The venue's next change of one level: its book takes it, and the message carries it with
    // the next sequence.
    Change next(bool bid, std::string_view price, std::string_view size) {
        const BookSideTexts level{{std::string(price), std::string(size)}};
        (bid ? book_.set_bids(level) : book_.set_asks(level));
        Change c;
        c.start = c.end = c.sequence = std::to_string(++sequence_);
        if (spot_) {
            c.topic = R"("/market/level2:BTC-USDT")";
            c.time = "1663747970273";
            (bid ? c.bids : c.asks) = R"([[")" + std::string(price) + R"(",")" + std::string(size) + R"(",")" + c.end + R"("]])";
        } else {
            c.topic = R"("/contractMarket/level2:XBTUSDTM")";
            c.time = "1551770400000";
            c.change = std::string(price) + (bid ? ",buy," : ",sell,") + std::string(size);
        }
        return c;
    }

    void push(const Change& c, bool refused = false) {
        if (spot_)
            push_text(R"({"type":"message","topic":)" + c.topic + R"(,"subject":"trade.l2update","data":{"changes":{"asks":)" +
                      c.asks + R"(,"bids":)" + c.bids + R"(},"sequenceEnd":)" + c.end + R"(,"sequenceStart":)" + c.start +
                      R"(,"symbol":"BTC-USDT","time":)" + c.time + "}}");
        else
            push_text(R"({"type":"message","topic":)" + c.topic + R"(,"subject":"level2","data":{"sequence":)" + c.sequence +
                      R"(,"change":")" + c.change + R"(","timestamp":)" + c.time + "}}");
        // From here until the market's next snapshot, no change of it may come out.
        tally_.awaiting_snapshot |= refused;
    }
    void push_text(std::string text) { venue_.streams->connections.back()->incoming.push_back(std::move(text)); }

    // A poll, with the venue ready to answer a book request with its book as it stands.
    void poll() {
        const auto rows = [&](const BookSideTexts& side) {
            if (spot_) return VenueBook::text_rows(side);
            std::string out = "[";
            for (const auto& [price, size] : side) out += (out.size() > 1 ? ",[" : "[") + price + "," + size + "]";
            return out + "]";
        };
        venue_.rest->results.clear();
        venue_.rest->reply(200, book_reply(spot_, sequence_, rows(book_.bid_texts()), rows(book_.ask_texts())));
        tally_.take(venue_.adapter->poll_events());
    }

    // The held book, level by level, is the venue's.
    void expect_held_as_the_venue_holds() const { tally_.expect_holds(book_); }

    // The books fetched, each checked to be the market's.
    size_t fetches() const {
        for (const net::HttpRequest& request : venue_.rest->sent)
            EXPECT_EQ(request.url, spot_ ? "https://spot.rest.test/api/v1/market/orderbook/level2_100?symbol=BTC-USDT"
                                         : "https://futures.rest.test/api/v1/level2/depth100?symbol=XBTUSDTM");
        return venue_.rest->sent.size();
    }

    ScriptedKucoin venue_;
    bool spot_;
    VenueBook book_;
    uint64_t sequence_ = 5000;
    SessionTally tally_;
};

using SessionCase = exchanges::testing::RefusalCase<Refusal>;

class KucoinRefusedSession : public ::testing::TestWithParam<SessionCase> {
protected:
    KucoinRefusedSession() : session_(GetParam().market) {}
    KucoinBookSession session_;
};

// The book starts from the REST book, takes a change, misses the garbled one that removes a held
// bid, which the fresh book fetched in the same poll holds, and takes the changes after it.
TEST_P(KucoinRefusedSession, EndsWithTheVenuesBookAndLaysNothingOnItUntilTheFreshBook) {
    const SessionCase& c = GetParam();
    ASSERT_TRUE(session_.venue_.adapter->subscribe_order_book(btc_usdt));
    session_.push(session_.next(true, "99.00", "3"));
    session_.poll();  // the first change brings the book along, which holds it
    ASSERT_EQ(session_.tally_.held.snapshots, 1u);
    session_.push(session_.next(false, "101.50", "1"));
    session_.poll();
    ASSERT_EQ(session_.tally_.deltas, 1u);
    session_.expect_held_as_the_venue_holds();

    Change removal = session_.next(true, "100.00", "0");
    if (c.refusal != nullptr) (c.market == MarketKind::Spot ? c.refusal->spot : c.refusal->futures)(removal);
    session_.push(removal, c.refusal != nullptr);
    session_.poll();
    // Refused, the change leaves the book out of step at once, before any change shows a gap, and
    // the same poll fetches the venue's book afresh without waiting for another change.
    EXPECT_EQ(session_.tally_.held.snapshots, c.refusal != nullptr ? 2u : 1u);
    EXPECT_FALSE(session_.tally_.awaiting_snapshot);
    session_.expect_held_as_the_venue_holds();
    session_.push(session_.next(false, "102.00", "4"));
    session_.push(session_.next(true, "98.00", "1"));
    session_.poll();
    session_.push(session_.next(false, "101.00", "0"));
    session_.poll();

    session_.expect_held_as_the_venue_holds();
    EXPECT_EQ(session_.tally_.deltas_out_of_step, 0u);
    // Refused, the change costs one fresh book, after which every change comes out; written well,
    // nothing is fetched again and every change comes out.
    EXPECT_EQ(session_.fetches(), c.refusal != nullptr ? 2u : 1u);
    EXPECT_EQ(session_.tally_.held.snapshots, c.refusal != nullptr ? 2u : 1u);
    EXPECT_EQ(session_.tally_.deltas, c.refusal != nullptr ? 4u : 5u);
}

INSTANTIATE_TEST_SUITE_P(Kucoin, KucoinRefusedSession, ::testing::ValuesIn(exchanges::testing::spot_and_futures_cases(refusals)),
                         [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

class KucoinRefusedPacing : public ::testing::TestWithParam<MarketKind> {};

// Before: the fresh book waited for the market's next change, so a quiet market went on showing
// the level the venue had removed. A refused change that removed a level, then no change for
// 30 s: the venue's book is asked within a second, once, and held right after its answer.
TEST_P(KucoinRefusedPacing, AQuietMarketHasItsBookAskedWithinASecondOfARefusedRemoval) {
    KucoinBookSession session(GetParam());
    ASSERT_TRUE(session.venue_.adapter->subscribe_order_book(btc_usdt));
    session.push(session.next(true, "99.00", "3"));
    session.poll();
    ASSERT_EQ(session.fetches(), 1u);
    *session.venue_.clock += 5'000;  // a quiet spell before the fault

    Change removal = session.next(true, "100.00", "0");
    (session.spot_ ? refusals[0].spot : refusals[0].futures)(removal);
    session.push(removal, true);
    const uint64_t refused_at = *session.venue_.clock;
    std::optional<uint64_t> asked_at;
    for (uint64_t waited = 0; waited <= 30'000; waited += 100) {
        session.poll();
        if (!asked_at && session.fetches() == 2) {
            asked_at = *session.venue_.clock;
            // Right after its answer the held book is the venue's: the removed bid is gone.
            session.expect_held_as_the_venue_holds();
            EXPECT_FALSE(session.tally_.awaiting_snapshot);
        }
        *session.venue_.clock += 100;
    }
    ASSERT_TRUE(asked_at);
    EXPECT_LE(*asked_at - refused_at, 1'000u);
    EXPECT_EQ(session.fetches(), 2u);  // once: the book is in step from then on
    session.expect_held_as_the_venue_holds();
}

// Before: every refused change was followed by a gap, and every gap fetched the book at once.
// Now the repairs of a market whose changes keep being refused wait longer each time, whether
// or not the book in between arrived.
TEST_P(KucoinRefusedPacing, ARefusalEveryHalfSecondForAMinuteCostsAFewBooksAndNoTrade) {
    KucoinBookSession session(GetParam());
    const std::string trade(session.spot_ ? spot_match : futures_execution);
    ASSERT_TRUE(session.venue_.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(session.venue_.adapter->subscribe_order_book(btc_usdt));
    session.push(session.next(true, "99.00", "3"));
    session.poll();
    ASSERT_EQ(session.fetches(), 1u);

    constexpr size_t polls = 120;
    for (size_t i = 1; i <= polls; ++i) {
        *session.venue_.clock += 500;
        session.push_text(trade);
        Change refused = session.next(true, "100.00", std::to_string(i));
        (session.spot_ ? refusals[0].spot : refusals[0].futures)(refused);
        session.push(refused, true);
        session.push(session.next(false, "101.00", std::to_string(i)));
        session.push_text(trade);
        session.poll();
    }
    EXPECT_EQ(session.tally_.trades, 2 * polls);
    EXPECT_EQ(session.tally_.deltas_out_of_step, 0u);
    EXPECT_GE(session.fetches(), 3u);  // the book is repaired all the same
    EXPECT_LE(session.fetches(), 12u);

    // After a quiet minute the next change brings the venue's book back at once.
    *session.venue_.clock += 60'000;
    session.push(session.next(true, "98.00", "1"));
    session.poll();
    EXPECT_FALSE(session.tally_.awaiting_snapshot);
    session.expect_held_as_the_venue_holds();
}

INSTANTIATE_TEST_SUITE_P(Kucoin, KucoinRefusedPacing, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Futures");
                         });

}  // namespace kucoin_refused_books_test
}  // namespace tarvex::exchanges::kucoin
