// A depth push that does not read, whatever part of it fails (a row, its time, its version, a
// member of the wrong kind), is lost whole: none of its levels reaches the book. Every push holds
// the whole book, so the next one puts the book right by itself; nothing is asked of the venue
// again (no send, no REST fetch, no new connection), and trades go on throughout.
#include <functional>

#include "htx/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::htx {
namespace htx_refused_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SessionTally;
using exchanges::testing::VenueBook;
using model::Event;
using model::MarketKind;
using namespace testing;

// The parts of a depth push a refusal changes, as they stand in the text.
struct DepthParts {
    std::string time;
    std::string bids;
    std::string asks;
    std::string version;
};

// [[price,size],...] with JSON numbers, as the venue writes its levels.
std::string number_rows(const BookSideTexts& levels) {
    std::string out = "[";
    for (const auto& [price, size] : levels) out += (out.size() > 1 ? ",[" : "[") + price + "," + size + "]";
    return out + "]";
}

// A depth push of the market's own shape: the linear swaps' tick also carries "mrid", "id" and
// its channel again.
std::string depth_push_of(MarketKind market, const DepthParts& p) {
    if (market == MarketKind::Spot)
        return R"({"ch":"market.btcusdt.depth.step0","ts":)" + p.time + R"(,"tick":{"bids":)" + p.bids + R"(,"asks":)" + p.asks +
               R"(,"version":)" + p.version + R"(,"ts":1630983549500}})";
    return R"({"ch":"market.BTC-USDT.depth.step0","ts":)" + p.time + R"(,"tick":{"mrid":131596447,"id":1603707576,"bids":)" +
           p.bids + R"(,"asks":)" + p.asks + R"(,"ts":1603707576467,"version":)" + p.version +
           R"(,"ch":"market.BTC-USDT.depth.step0"}})";
}

std::string trade_push_of(MarketKind market, int n) {
    const std::string price = std::to_string(100 + n % 7);
    if (market == MarketKind::Spot)
        return R"({"ch":"market.btcusdt.trade.detail","ts":1630994963175,"tick":{"id":137005445109,"ts":1630994963173,"data":[{"id":1.3700544510913463e+26,"ts":)" +
               std::to_string(1630994963173 + n) + R"(,"tradeId":)" + std::to_string(102523573486 + n) + R"(,"amount":0.5,"price":)" +
               price + R"(,"direction":"buy"}]}})";
    return R"({"ch":"market.BTC-USDT.trade.detail","ts":1603708208346,"tick":{"id":131602265,"ts":1603708208335,"data":[{"amount":2,"quantity":0.002,"trade_turnover":26.1,"ts":)" +
           std::to_string(1603708208335 + n) + R"(,"id":)" + std::to_string(1316022650000 + n) + R"(,"price":)" + price +
           R"(,"direction":"sell"}]}})";
}

// A refusal kind: what it does to the well-written push (none for the well-written push itself).
struct Refusal {
    std::string_view name;
    std::function<void(DepthParts&)> spoil;
};

void add_bid_row(DepthParts& p, std::string_view row) { p.bids.insert(p.bids.size() - 1, std::string(",") + std::string(row)); }

const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> table = {
        {"a negative price", [](DepthParts& p) { add_bid_row(p, "[-5,1]"); }},
        {"a size that is no number", [](DepthParts& p) { add_bid_row(p, R"([98.5,"1.5x"])"); }},
        {"a size that is a member of the wrong kind", [](DepthParts& p) { add_bid_row(p, "[98.5,true]"); }},
        {"a negative size", [](DepthParts& p) { add_bid_row(p, "[98.5,-1]"); }},
        {"a row that is no list", [](DepthParts& p) { add_bid_row(p, "98.5"); }},
        {"a time written as text", [](DepthParts& p) { p.time = '"' + p.time + '"'; }},
        {"a time with a fraction", [](DepthParts& p) { p.time += ".5"; }},
        {"a time of -0", [](DepthParts& p) { p.time = "-0"; }},
        {"a version written as text", [](DepthParts& p) { p.version = '"' + p.version + '"'; }},
        {"a version below zero", [](DepthParts& p) { p.version = "-" + p.version; }},
        {"levels that are no list", [](DepthParts& p) { p.asks = R"({"101":3})"; }},
    };
    return table;
}

// The venue's book at each step of the session, the messages it sends, and what the adapter gave.
struct Session {
    explicit Session(MarketKind market) : market(market), venue(market) {
        EXPECT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        subscriptions = stream().sent;
    }

    ConnectionScript& stream() { return *venue.streams->connections.at(0); }

    DepthParts parts() {
        ++version;
        return DepthParts{std::to_string(1630983549503 + version), number_rows(book.bid_texts()), number_rows(book.ask_texts()),
                          std::to_string(138428334960 + version)};
    }

    // One poll after the venue pushed `depth` and a trade, its events applied to the held book.
    std::vector<Event> poll(const std::string& depth) {
        stream().incoming.emplace_back(std::optional<std::string>(depth));
        stream().incoming.emplace_back(std::optional<std::string>(trade_push_of(market, trades_sent++)));
        std::vector<Event> events = venue.adapter->poll_events();
        tally.take(events);
        return events;
    }
    std::vector<Event> poll_book() { return poll(depth_push_of(market, parts())); }

    size_t snapshots_in(const std::vector<Event>& events) const {
        return static_cast<size_t>(std::ranges::count_if(
            events, [](const Event& e) { return std::holds_alternative<model::OrderBookSnapshot>(e.value); }));
    }

    // Nothing was asked of the venue again: no text but the subscriptions, no REST request, one
    // connection that is still open.
    void expect_nothing_asked() {
        EXPECT_EQ(stream().sent, subscriptions);
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_EQ(venue.streams->connections.size(), 1u);
        EXPECT_FALSE(stream().closed_by_close);
        EXPECT_EQ(tally.reconnections, 0u);
        EXPECT_EQ(tally.trades, static_cast<size_t>(trades_sent));
    }

    MarketKind market;
    ScriptedHtx venue;
    std::vector<std::string> subscriptions;
    VenueBook book;
    SessionTally tally;
    uint64_t version = 0;
    int trades_sent = 0;
};

// Book, a book, the refused push (whose book also took away a held level), more books, one more:
// the held book ends as the venue's, nothing of the refused push comes out, and the same session
// with that push written well shows it and differs in nothing else.
TEST(HtxRefusedBooks, ARefusedDepthPushIsLostWholeAndTheNextPushIsTheVenuesBook) {
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        std::vector<const Refusal*> kinds{nullptr};
        for (const Refusal& refusal : refusals()) kinds.push_back(&refusal);
        for (const Refusal* refusal : kinds) {
            SCOPED_TRACE((market == MarketKind::Spot ? "spot, " : "linear, ") +
                         std::string(refusal != nullptr ? refusal->name : "written well"));
            Session s(market);
            s.book.set_bids({{"100", "1"}, {"99", "2"}});
            s.book.set_asks({{"101", "3"}});
            EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
            s.book.set_bids({{"100", "1.5"}});
            s.book.set_asks({{"102", "1"}});
            EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);

            // The venue's book loses the bid at 100; the push that says so is spoilt.
            s.book.set_bids({{"100", "0"}, {"99", "2.5"}});
            DepthParts spoilt = s.parts();
            if (refusal != nullptr) refusal->spoil(spoilt);
            const std::string refused = depth_push_of(market, spoilt);
            if (refusal != nullptr) {
                EXPECT_FALSE(htx_decode_message(refused, btc_usdt_symbols())) << refused;
                EXPECT_FALSE(htx_scan_hot_message(refused, btc_usdt_symbols())) << refused;
            }
            const BookSideTexts bids_before = s.tally.held.bid_texts();
            EXPECT_EQ(s.snapshots_in(s.poll(refused)), refusal != nullptr ? 0u : 1u) << refused;
            if (refusal != nullptr) {
                EXPECT_EQ(s.tally.held.bid_texts(), bids_before);  // the book before it, held as it was
            } else {
                EXPECT_EQ(s.tally.held.bid_texts(), s.book.bid_texts());
            }

            s.book.set_asks({{"102", "4"}, {"103", "1"}});
            EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
            s.book.set_bids({{"98", "1"}});
            s.book.set_asks({{"101", "0"}});
            EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
            s.book.set_bids({{"99", "3"}});
            EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);

            EXPECT_EQ(s.tally.held.bid_texts(), s.book.bid_texts());
            EXPECT_EQ(s.tally.held.ask_texts(), s.book.ask_texts());
            EXPECT_EQ(s.tally.held.snapshots, refusal != nullptr ? 5u : 6u);
            s.expect_nothing_asked();
        }
    }
}

// A refused push every half second for a minute, a trade after each: no resync of any kind and
// every trade out. The adapter has nothing to pace: it asks for no book, since the next push is
// one, and its stream path reads no clock.
TEST(HtxRefusedBooks, ARefusedPushEveryHalfSecondForAMinuteAsksNothingAndLosesNoTrade) {
    Session s(MarketKind::Spot);
    s.book.set_bids({{"100", "1"}});
    s.book.set_asks({{"101", "1"}});
    s.poll_book();
    for (int i = 0; i < 120; ++i) {
        *s.venue.clock += 500;
        s.book.set_bids({{std::to_string(90 + i % 10), std::to_string(1 + i % 3)}});
        DepthParts spoilt = s.parts();
        refusals()[static_cast<size_t>(i) % refusals().size()].spoil(spoilt);
        const auto events = s.poll(depth_push_of(MarketKind::Spot, spoilt));
        ASSERT_EQ(s.snapshots_in(events), 0u) << i;
    }
    EXPECT_EQ(s.tally.held.bid_texts(), (BookSideTexts{{"100", "1"}}));
    s.expect_nothing_asked();
    EXPECT_EQ(s.tally.trades, 121u);
    // The first push that reads is shown at once.
    s.poll_book();
    EXPECT_EQ(s.tally.held.bid_texts(), s.book.bid_texts());
    EXPECT_EQ(s.tally.held.ask_texts(), s.book.ask_texts());
    s.expect_nothing_asked();
}

}  // namespace htx_refused_books_test
}  // namespace tarvex::exchanges::htx
