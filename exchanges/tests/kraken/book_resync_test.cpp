// One market's book, spot and Futures, in sessions of the venue's own messages: a book message the
// adapter refuses, a change it never received (the spot checksum or the Futures numbering shows
// it), leaves the book out of step. Its changes are held back until the venue's fresh book, which
// the adapter asks for by subscribing the market's book again on the same connection, paced while
// the faults go on; trades flow throughout, and a new connection is the last resort.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_book_resync_test {

using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

// The venue's book of BTC/USD and the messages it streams it with, spot or Futures: each change
// message sets one level (a quantity "0" removes it), each Futures one numbered after the last.
class VenueStream {
public:
    explicit VenueStream(MarketKind market) : futures_(market != MarketKind::Spot) {}

    std::string snapshot(const BookSideTexts& bids, const BookSideTexts& asks) {
        book_ = VenueBook{};
        book_.set_bids(bids);
        book_.set_asks(asks);
        return snapshot();
    }
    // The whole book as it stands, as the venue answers a subscription.
    std::string snapshot() {
        if (!futures_) return spot_message("snapshot", book_.bid_texts(), book_.ask_texts());
        seq_ += 1000;  // a fresh book and the changes after it, numbered as the venue pleases
        return R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":1612269825817,"seq":)" + std::to_string(seq_) +
               R"(,"tickSize":null,"bids":)" + levels(book_.bid_texts()) + R"(,"asks":)" + levels(book_.ask_texts()) + "}";
    }
    std::string change(bool bid, const std::string& price, const std::string& qty) {
        const BookSideTexts level{{price, qty}};
        (void)(bid ? book_.set_bids(level) : book_.set_asks(level));
        if (futures_)
            return R"({"feed":"book","product_id":"PF_XBTUSD","side":")" + std::string(bid ? "buy" : "sell") + R"(","seq":)" +
                   std::to_string(++seq_) + R"(,"price":)" + price + R"(,"qty":)" + qty + R"(,"timestamp":1612269953629})";
        return spot_message("update", bid ? level : BookSideTexts{}, bid ? BookSideTexts{} : level);
    }
    // A Futures row of price and size zero, which moves the numbering on and changes nothing.
    std::string placeholder() {
        return R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":)" + std::to_string(++seq_) +
               R"(,"price":0,"qty":0,"timestamp":1612269953629})";
    }
    std::string trade(int i) const {
        const std::string price = "42000." + std::to_string(i % 10);
        if (futures_)
            return R"({"feed":"trade","product_id":"PF_XBTUSD","uid":"05af78ac","side":"sell","type":"fill","seq":)" +
                   std::to_string(i) + R"(,"time":1612266317519,"qty":15000,"price":)" + price + "}";
        return R"({"channel":"trade","type":"update","data":[{"symbol":"BTC/USD","side":"buy","price":)" + price +
               R"(,"qty":0.25,"ord_type":"market","trade_id":)" + std::to_string(i) + R"(,"timestamp":"2023-09-25T07:48:36.925533Z"}]})";
    }
    // The venue's answers to the book's unsubscription and subscription.
    std::vector<std::string> answers() const {
        if (futures_)
            return {R"({"event":"unsubscribed","feed":"book","product_ids":["PF_XBTUSD"]})",
                    R"({"event":"subscribed","feed":"book","product_ids":["PF_XBTUSD"]})"};
        return {R"({"method":"unsubscribe","result":{"channel":"book","depth":10,"symbol":"BTC/USD"},"success":true,)"
                R"("time_in":"2023-10-06T17:35:55.440295Z","time_out":"2023-10-06T17:35:55.440312Z"})",
                R"({"method":"subscribe","result":{"channel":"book","depth":10,"snapshot":true,"symbol":"BTC/USD"},"success":true,)"
                R"("time_in":"2023-10-06T17:35:55.440295Z","time_out":"2023-10-06T17:35:55.440312Z"})"};
    }
    // The adapter's request for a fresh book: the book's unsubscription, then its subscription.
    std::vector<std::string> resubscription() const {
        if (futures_)
            return {R"({"event":"unsubscribe","feed":"book","product_ids":["PF_XBTUSD"]})",
                    R"({"event":"subscribe","feed":"book","product_ids":["PF_XBTUSD"]})"};
        return {R"({"method":"unsubscribe","params":{"channel":"book","symbol":["BTC/USD"]}})",
                R"({"method":"subscribe","params":{"channel":"book","symbol":["BTC/USD"]}})"};
    }

    const VenueBook& book() const { return book_; }

private:
    static std::string levels(const BookSideTexts& side) {
        std::string out = "[";
        for (const auto& [price, qty] : side)
            out += (out.size() > 1 ? "," : "") + std::string(R"({"price":)") + price + R"(,"qty":)" + qty + "}";
        return out + "]";
    }
    std::string spot_message(std::string_view type, const BookSideTexts& bids, const BookSideTexts& asks) const {
        return R"({"channel":"book","type":")" + std::string(type) + R"(","data":[{"symbol":"BTC/USD","bids":)" + levels(bids) +
               R"(,"asks":)" + levels(asks) + R"(,"checksum":)" +
               std::to_string(venue_checksum(book_.bid_texts(), book_.ask_texts())) +
               R"(,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
    }

    bool futures_;
    VenueBook book_;
    uint64_t seq_ = 326072249;
};

// An adapter subscribed to the trades and the book of BTC/USD, the venue streaming to it, and the
// book the terminal keeps of what comes out.
struct Session {
    explicit Session(MarketKind market) : adapter_(market), venue_(market) {
        EXPECT_TRUE(adapter_.adapter->subscribe_trades(btc_usd));
        EXPECT_TRUE(adapter_.adapter->subscribe_order_book(btc_usd));
        subscriptions_ = KrakenAdapterAccess::subscriptions(*adapter_.adapter);
    }
    ConnectionScript& connection(size_t i = 0) { return *adapter_.streams->connections.at(i); }
    void push(std::string text, size_t i = 0) { connection(i).incoming.push_back(std::optional<std::string>(std::move(text))); }
    std::vector<Event> poll() {
        std::vector<Event> events = adapter_.adapter->poll_events();
        terminal_.apply(events);
        return events;
    }
    // What the adapter sent on the first connection beyond its subscriptions.
    std::vector<std::string> requests() {
        const std::vector<std::string>& sent = connection().sent;
        return {sent.begin() + static_cast<ptrdiff_t>(std::min(sent.size(), subscriptions_.size())), sent.end()};
    }
    void expect_venues_book() const {
        EXPECT_EQ(terminal_.bid_texts(), venue_.book().bid_texts());
        EXPECT_EQ(terminal_.ask_texts(), venue_.book().ask_texts());
    }

    ScriptedKraken adapter_;
    VenueStream venue_;
    EventsBook terminal_;
    std::vector<std::string> subscriptions_;
};

std::vector<EventKind> book_kinds(const std::vector<Event>& events) {
    std::vector<EventKind> kinds;
    for (const Event& event : events)
        if (event.kind() == EventKind::BookSnapshot || event.kind() == EventKind::BookDelta) kinds.push_back(event.kind());
    return kinds;
}
size_t trades(const std::vector<Event>& events) {
    return static_cast<size_t>(std::ranges::count(events, EventKind::Trade, &Event::kind));
}

class KrakenBookResync : public ::testing::TestWithParam<MarketKind>, protected Session {
protected:
    KrakenBookResync() : Session(GetParam()) {}
    bool futures() const { return GetParam() != MarketKind::Spot; }
};

// How a message of the session is spoilt: a text put in place of another, or, with an empty
// `find`, the message never delivered (or cut short).
struct Spoil {
    std::string_view find;
    std::string_view put;
};
struct Refusal {
    std::string_view kind;
    Spoil spot;
    Spoil futures;
};

std::string spoilt(std::string text, const Spoil& spoil) {
    if (spoil.find.empty()) return spoil.put.empty() ? std::string() : text.substr(0, text.size() - 1);
    const size_t at = text.find(spoil.find);
    EXPECT_NE(at, std::string::npos) << spoil.find << " in " << text;
    return at == std::string::npos ? text : text.replace(at, spoil.find.size(), spoil.put);
}

// Each spoils the message that removes the bid 41999.9.
const Refusal refusals[] = {
    {"a negative price beside a removal", {R"("qty":0}])", R"("qty":0},{"price":-41999.6,"qty":1}])"},
     {R"("price":41999.9)", R"("price":-41999.9)"}},
    {"a size that is no number", {R"("qty":0}])", R"("qty":0},{"price":41999.6,"qty":"1.5x"}])"},
     {R"("qty":0,)", R"("qty":"none",)"}},
    {"an unreadable time", {R"("timestamp":"2023-10-06T17:35:55.440295Z")", R"("timestamp":"2023-10-06T25:35:55Z")"},
     {R"("timestamp":1612269953629)", R"("timestamp":"2021-02-02T12:45:53.629Z")"}},
    {"a member of the wrong type", {R"("asks":[])", R"("asks":{})"}, {R"("side":"buy")", R"("side":["buy"])"}},
    {"a market that does not read", {R"("symbol":"BTC/USD")", R"("symbol":"BTCUSD")"},
     {R"("product_id":"PF_XBTUSD")", R"("product_id":null)"}},
    {"no JSON", {"", "cut"}, {"", "cut"}},
    // The spot checksum of the next change shows it, the Futures numbering too.
    {"a change never delivered", {"", ""}, {"", ""}},
};

// The session: the venue's book, a good change, a Futures placeholder and a repeat, the spoilt
// message (it also removes a held level), good changes and trades; then the venue's answers, its
// fresh book and one more change. The book ends as the venue's, and between the spoilt message
// and the fresh book no change of the book came out.
TEST_P(KrakenBookResync, ARefusedMessageIsRepairedByTheVenuesFreshBookOnTheSameConnection) {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.kind);
        Session session(GetParam());
        VenueStream& venue = session.venue_;
        session.push(venue.snapshot({{"41999.9", "2.50000000"}, {"41999.8", "0.10000000"}},
                                    {{"42000.1", "1.25000000"}, {"42000.5", "0.30000000"}}));
        const std::string good = venue.change(true, "41999.7", "1.00000000");
        session.push(good);
        if (futures()) {
            session.push(good);  // the same message again
            session.push(venue.placeholder());
        }
        session.push(venue.trade(1));
        const std::string refused = spoilt(venue.change(true, "41999.9", "0"), futures() ? refusal.futures : refusal.spot);
        if (!refused.empty()) session.push(refused);
        const std::vector<Event> before = session.poll();
        EXPECT_EQ(book_kinds(before), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
        EXPECT_EQ(trades(before), 1u);
        // A refused message asks for the book at once; a lost one once the next change shows it.
        EXPECT_EQ(session.requests(), refused.empty() ? std::vector<std::string>{} : venue.resubscription());

        session.push(venue.change(false, "42000.1", "2.00000000"));
        session.push(venue.trade(2));
        session.push(venue.change(true, "41999.8", "0.20000000"));
        const std::vector<Event> between = session.poll();
        EXPECT_EQ(book_kinds(between), std::vector<EventKind>{});
        EXPECT_EQ(trades(between), 1u);
        EXPECT_EQ(session.requests(), venue.resubscription());

        for (const std::string& answer : venue.answers()) session.push(answer);
        session.push(venue.snapshot());
        session.push(venue.change(false, "42000.3", "0.50000000"));
        session.push(venue.trade(3));
        const std::vector<Event> after = session.poll();
        EXPECT_EQ(book_kinds(after), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
        session.expect_venues_book();
        EXPECT_EQ(session.requests(), venue.resubscription());  // asked once, answered
        EXPECT_EQ(session.adapter_.streams->connections.size(), 1u);
        EXPECT_FALSE(session.connection().closed_by_close);
    }
}

// The same session with every message as the venue writes it: nothing is asked, nothing restarts.
TEST_P(KrakenBookResync, TheSessionWrittenWellSendsNothingMore) {
    push(venue_.snapshot({{"41999.9", "2.50000000"}, {"41999.8", "0.10000000"}}, {{"42000.1", "1.25000000"}}));
    const std::string good = venue_.change(true, "41999.7", "1.00000000");
    push(good);
    if (futures()) {
        push(good);
        push(venue_.placeholder());
    }
    push(venue_.change(true, "41999.9", "0"));
    push(venue_.trade(1));
    push(venue_.change(false, "42000.1", "2.00000000"));
    // A fresh book the venue sends of its own accord, whose changes are numbered from anywhere.
    push(venue_.snapshot());
    push(venue_.change(true, "41999.8", "0.20000000"));
    const std::vector<Event> events = poll();
    EXPECT_EQ(book_kinds(events), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta,
                                                          EventKind::BookDelta, EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_venues_book();
    EXPECT_EQ(requests(), std::vector<std::string>{});
    EXPECT_EQ(adapter_.streams->connections.size(), 1u);
    EXPECT_FALSE(connection().closed_by_close);
}

// A refused book message every half second for a minute, trades between them, and the venue
// answering each request with a fresh book: the requests back off, so a minute sees a few, and
// every trade comes out.
TEST_P(KrakenBookResync, RefusalsEveryHalfSecondArePacedAndTradesFlow) {
    push(venue_.snapshot({{"41999.9", "2.50000000"}}, {{"42000.1", "1.25000000"}}));
    size_t trades_out = 0;
    size_t answered = 0;
    for (int i = 0; i < 120; ++i) {
        push(spoilt(venue_.change(true, "41999.9", "0"), futures() ? refusals[0].futures : refusals[0].spot));
        push(venue_.trade(i));
        trades_out += trades(poll());
        // The venue answers each request with the book as it stands.
        for (; answered < requests().size() / 2; ++answered) push(venue_.snapshot());
        *adapter_.clock += 500;
    }
    trades_out += trades(poll());
    EXPECT_EQ(trades_out, 120u);
    EXPECT_GE(answered, 1u);
    EXPECT_LE(answered, 12u);
    EXPECT_EQ(adapter_.streams->connections.size(), 1u);
    expect_venues_book();
}

// A request the venue leaves unanswered for ten seconds: the last resort, a new connection, on
// which every subscription is sent again and whose fresh book puts the book in step.
TEST_P(KrakenBookResync, ARequestLeftUnansweredRestartsTheStream) {
    push(venue_.snapshot({{"41999.9", "2.50000000"}}, {{"42000.1", "1.25000000"}}));
    push(spoilt(venue_.change(true, "41999.9", "0"), futures() ? refusals[0].futures : refusals[0].spot));
    (void)poll();
    EXPECT_EQ(requests(), venue_.resubscription());
    *adapter_.clock += stream_resync_answer_ms - 1;
    EXPECT_EQ(poll(), std::vector<Event>{});
    *adapter_.clock += 1;
    EXPECT_EQ(poll(), (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    EXPECT_TRUE(connection(0).closed_by_close);
    ASSERT_EQ(adapter_.streams->connections.size(), 2u);
    EXPECT_EQ(connection(1).sent, subscriptions_);
    push(venue_.snapshot(), 1);
    push(venue_.change(false, "42000.2", "1.00000000"), 1);
    EXPECT_EQ(book_kinds(poll()), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_venues_book();
    EXPECT_EQ(connection(1).sent, subscriptions_);
}

// A fault on a book already out of step whose request is out and unanswered asks nothing more: one
// refused message, then good ones (whose numbers break from the last one taken) in the same poll
// and for five seconds after it, and no answer from the venue: one unsubscription and
// subscription go out, and nothing else until the last resort at ten seconds.
TEST_P(KrakenBookResync, AFaultOnABookAwaitingItsRepairAsksNothingMore) {
    push(venue_.snapshot({{"41999.9", "2.50000000"}, {"41999.8", "0.10000000"}}, {{"42000.1", "1.25000000"}}));
    push(spoilt(venue_.change(true, "41999.9", "0"), futures() ? refusals[0].futures : refusals[0].spot));
    push(venue_.change(false, "42000.1", "2.00000000"));
    (void)poll();
    EXPECT_EQ(requests(), venue_.resubscription());
    for (int i = 0; i < 50; ++i) {
        *adapter_.clock += 100;
        push(venue_.change(true, "41999." + std::to_string(i % 7), "1.00000000"));
        push(venue_.trade(i));
        EXPECT_EQ(book_kinds(poll()), std::vector<EventKind>{});
    }
    EXPECT_EQ(requests(), venue_.resubscription());
    EXPECT_EQ(adapter_.streams->connections.size(), 1u);
    *adapter_.clock += stream_resync_answer_ms - 5'000;
    (void)poll();
    EXPECT_TRUE(connection().closed_by_close);
    EXPECT_EQ(requests(), venue_.resubscription());
}

INSTANTIATE_TEST_SUITE_P(Kraken, KrakenBookResync, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return info.param == MarketKind::Spot ? "Spot" : "Futures";
                         });

// What a refused text says of the books: its market where its routing part reads, every book
// where it does not, none for a text of another channel or feed or of the protocol.
TEST(KrakenRefusedBook, TheMarketComesFromTheRoutingPart) {
    const SymbolMap products = symbol_map({{"PF_XBTUSD", btc_usd}});
    const std::pair<std::string_view, RefusedBook> cases[] = {
        {R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[{"price":-1,"qty":1}],"asks":[]}]})",
         RefusedBook::of(btc_usd)},
        {R"({"channel":"book","data":[{"symbol":"ETH/USD"},{"symbol":"eth-usd","timestamp":5}]})", RefusedBook::of({"ETH", "USD"})},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD"},{"symbol":"ETH/USD"}]})", RefusedBook::every()},
        {R"({"channel":"book","data":[{"symbol":7}]})", RefusedBook::every()},
        {R"({"channel":"book","data":{}})", RefusedBook::every()},
        {R"({"channel":"book","data":[]})", RefusedBook::every()},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":1,"price":-1,"qty":1})", RefusedBook::of(btc_usd)},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":5})", RefusedBook::of(btc_usd)},
        {R"({"feed":"book","product_id":"PF_ETHUSD","price":-1})", RefusedBook::none()},
        {R"({"feed":"book","seq":1})", RefusedBook::every()},
        {R"({"feed":"book_snapshot","product_id":["PF_XBTUSD"]})", RefusedBook::every()},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[{"price":1,"qty":1e400}]}]})", RefusedBook::every()},
        {"not json", RefusedBook::every()},
        {R"({"channel":"trade","data":[{"symbol":"BTC/USD","price":-1}]})", RefusedBook::none()},
        {R"({"channel":"ticker","data":[{"symbol":"BTC/USD"}]})", RefusedBook::none()},
        {R"({"feed":"trade","product_id":"PF_XBTUSD"})", RefusedBook::none()},
        {R"({"event":"subscribed","feed":"book","product_ids":["PF_XBTUSD"]})", RefusedBook::none()},
        {R"({"method":"subscribe","result":{"channel":"book","symbol":"BTC/USD"},"success":true})", RefusedBook::none()},
        {R"({"channel":"heartbeat"})", RefusedBook::none()},
        {"[1]", RefusedBook::none()},
    };
    for (const auto& [text, book] : cases) EXPECT_EQ(kraken_refused_book(text, products), book) << text;
}

}  // namespace kraken_book_resync_test
}  // namespace tarvex::exchanges::kraken
