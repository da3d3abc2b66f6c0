// The snapshot that precedes a market's first delta after its subscription, after each new
// stream connection and after each break in the deltas' ids; what a failed snapshot leaves.
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tarvex/exchanges/book_resync.hpp"

namespace tarvex::exchanges {
namespace book_resync_test {

using model::BookDelta;
using model::BookLevel;
using model::Decimal;
using model::Event;
using model::OrderBookSnapshot;
using model::Symbol;

const Symbol btc{"BTC", "USDT"};
const Symbol eth{"ETH", "USDT"};

BookDelta delta(const Symbol& symbol, uint64_t first, uint64_t final_id) {
    return BookDelta{symbol, first, final_id, {BookLevel{Decimal::from_u64(100), Decimal::from_u64(1)}}, {}, 7};
}

OrderBookSnapshot snapshot(const Symbol& symbol, uint64_t last) {
    return OrderBookSnapshot{symbol, last, {BookLevel{Decimal::from_u64(99), Decimal::from_u64(2)}}, {}, 5};
}

class BookResyncTest : public ::testing::Test {
protected:
    // One poll at `now` delivering `deltas` of connection `generation`.
    void poll(std::vector<BookDelta> deltas, uint64_t generation = 1, uint64_t now = 1'000,
              std::optional<uint64_t> previous = std::nullopt) {
        resync_.begin_poll(now);
        for (BookDelta& d : deltas) {
            resync_.deliver(std::move(d), previous, generation, [&](const Symbol& s) {
                fetched_.push_back(s);
                return reply_;
            }, events_);
        }
    }
    std::vector<Event> take() { return std::exchange(events_, {}); }

    BookResync resync_;
    std::expected<OrderBookSnapshot, model::ExchangeError> reply_ = snapshot(btc, 10);
    std::vector<Symbol> fetched_;
    std::vector<Event> events_;
};

TEST_F(BookResyncTest, TheFirstDeltaFetchesASnapshotAndCoveredDeltasAreDropped) {
    resync_.subscribed(btc);
    poll({delta(btc, 5, 8), delta(btc, 9, 10), delta(btc, 10, 12)});  // the first two covered by id 10
    EXPECT_EQ(fetched_, std::vector<Symbol>{btc});
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 10, 12)}}));
}

TEST_F(BookResyncTest, ANewConnectionOrSubscriptionFetchesAgain) {
    resync_.subscribed(btc);
    poll({delta(btc, 11, 12)});
    reply_ = snapshot(btc, 12);
    poll({delta(btc, 13, 14)}, 2);  // the stream reconnected
    resync_.subscribed(btc);
    reply_ = snapshot(btc, 14);
    poll({delta(btc, 15, 16)}, 2);
    EXPECT_EQ(fetched_.size(), 3u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 11, 12)}, Event{snapshot(btc, 12)},
                                          Event{delta(btc, 13, 14)}, Event{snapshot(btc, 14)},
                                          Event{delta(btc, 15, 16)}}));
}

// Before: a failed fetch passed for an empty snapshot, and the book went on from the deltas
// without the levels the venue held.
TEST_F(BookResyncTest, AFailedFetchLeavesTheBookUnsynchronisedAndAsksAgainAfterADoublingBackOff) {
    resync_.subscribed(btc);
    reply_ = std::unexpected(model::ExchangeError::timeout());
    poll({delta(btc, 1, 2), delta(btc, 3, 4)}, 1, 1'000);  // one failed fetch; both deltas dropped
    poll({delta(btc, 5, 6)}, 1, 1'249);                    // within the 250 ms back-off: no fetch
    poll({delta(btc, 7, 8)}, 1, 1'250);                    // fails again: the back-off doubles
    poll({delta(btc, 9, 10)}, 1, 1'749);
    EXPECT_EQ(fetched_.size(), 2u);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(resync_.synchronised(btc, 1));

    reply_ = snapshot(btc, 10);
    poll({delta(btc, 11, 12)}, 1, 1'750);
    EXPECT_EQ(fetched_.size(), 3u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 11, 12)}}));
    EXPECT_TRUE(resync_.synchronised(btc, 1));
}

TEST_F(BookResyncTest, OnePollFetchesOneSnapshotAndTheOtherMarketWaitsForTheNext) {
    resync_.subscribed(btc);
    resync_.subscribed(eth);
    poll({delta(eth, 11, 12), delta(btc, 11, 12)});
    EXPECT_EQ(fetched_, std::vector<Symbol>{eth});
    reply_ = snapshot(btc, 12);
    poll({delta(btc, 13, 14)});
    EXPECT_EQ(fetched_, (std::vector<Symbol>{eth, btc}));
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(eth, 11, 12)}, Event{snapshot(btc, 12)},
                                          Event{delta(btc, 13, 14)}}));
}

// Before: a lost delta went unnoticed and the levels it changed stayed wrong.
TEST_F(BookResyncTest, ABreakInTheIdsFetchesAFreshSnapshotAsAfterAReconnection) {
    struct Case {
        const char* name;
        std::optional<uint64_t> previous;  // what every delta says it builds on (none: its first id - 1)
        uint64_t first_after_break;
    };
    for (const Case& c : {Case{"first id follows the previous final id", std::nullopt, 16},
                          Case{"previous final id named", 13, 15}}) {
        SCOPED_TRACE(c.name);
        BookResync resync;
        std::vector<Event> events;
        size_t fetches = 0;
        std::expected<OrderBookSnapshot, model::ExchangeError> reply = snapshot(btc, 10);
        auto deliver = [&](BookDelta d, std::optional<uint64_t> previous) {
            resync.deliver(std::move(d), previous, 1, [&](const Symbol&) { return ++fetches, reply; }, events);
        };
        resync.subscribed(btc);
        resync.begin_poll(1'000);
        deliver(delta(btc, 9, 12), c.previous ? std::optional<uint64_t>(8) : std::nullopt);  // straddles id 10
        deliver(delta(btc, 13, 14), c.previous ? std::optional<uint64_t>(12) : std::nullopt);
        reply = snapshot(btc, 16);
        resync.begin_poll(1'001);
        deliver(delta(btc, c.first_after_break, 17), c.previous);  // the delta after 14 is lost
        deliver(delta(btc, 18, 19), c.previous ? std::optional<uint64_t>(17) : std::nullopt);
        EXPECT_EQ(fetches, 2u);
        EXPECT_EQ(events, (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 9, 12)},
                                              Event{delta(btc, 13, 14)}, Event{snapshot(btc, 16)},
                                              Event{delta(btc, c.first_after_break, 17)}, Event{delta(btc, 18, 19)}}));
    }
}

TEST_F(BookResyncTest, ASnapshotOlderThanTheDeltaInHandIsNotUsed) {
    resync_.subscribed(btc);
    poll({delta(btc, 15, 16)});  // builds on 14: the snapshot at 10 misses 11 to 14
    EXPECT_TRUE(take().empty());
    reply_ = snapshot(btc, 17);
    poll({delta(btc, 17, 18)}, 1, 1'250);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 17)}, Event{delta(btc, 17, 18)}}));
}

TEST_F(BookResyncTest, MarketsNeverSubscribedPassUnchanged) {
    resync_.subscribed(btc);
    poll({delta(eth, 1, 2), delta(eth, 7, 8)});
    EXPECT_TRUE(fetched_.empty());
    EXPECT_EQ(take(), (std::vector<Event>{Event{delta(eth, 1, 2)}, Event{delta(eth, 7, 8)}}));
}

TEST_F(BookResyncTest, ASnapshotWithoutComparableIdsKeepsTheFirstDeltaAndChecksTheChainFromIt) {
    // A venue whose snapshot carries a time where the deltas carry update ids, and a snapshot
    // without any id.
    for (auto [cover, last] : {std::pair{SnapshotCover::None, uint64_t{1'700'000'000'000}},
                               std::pair{SnapshotCover::UpdateIds, uint64_t{0}}}) {
        BookResync resync(cover);
        std::vector<Event> events;
        size_t fetches = 0;
        resync.subscribed(btc);
        resync.begin_poll(1'000);
        for (BookDelta d : {delta(btc, 5, 8), delta(btc, 9, 12), delta(btc, 20, 21)}) {
            resync.deliver(std::move(d), std::nullopt, 1, [&](const Symbol&) { return ++fetches, snapshot(btc, last); },
                           events);
        }
        EXPECT_EQ(fetches, 1u);  // the break at 20 waits for the next poll
        EXPECT_EQ(events, (std::vector<Event>{Event{snapshot(btc, last)}, Event{delta(btc, 5, 8)},
                                              Event{delta(btc, 9, 12)}}));
    }
}

TEST(PollSnapshotRequest, IsSentOnceWithinTheShortDeadline) {
    net::HttpRequest request(net::HttpMethod::Get, "http://127.0.0.1/depth");
    prepare_poll_snapshot(request);
    EXPECT_EQ(request.deadline, model::Duration::from_secs(3));
    EXPECT_FALSE(request.resend);
}

}  // namespace book_resync_test
}  // namespace tarvex::exchanges
