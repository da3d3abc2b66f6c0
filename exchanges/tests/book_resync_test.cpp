// The snapshot that precedes a market's first delta after its subscription and after each new
// stream connection.
#include <gtest/gtest.h>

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
    void deliver(BookDelta d, uint64_t generation) {
        resync_.deliver(std::move(d), generation, [&](const Symbol& s) {
            fetched_.push_back(s);
            return reply_;
        }, events_);
    }

    BookResync resync_;
    std::expected<OrderBookSnapshot, ExchangeError> reply_ = snapshot(btc, 10);
    std::vector<Symbol> fetched_;
    std::vector<Event> events_;
};

TEST_F(BookResyncTest, TheFirstDeltaFetchesASnapshotAndCoveredDeltasAreDropped) {
    resync_.subscribed(btc);
    deliver(delta(btc, 5, 8), 1);    // covered by the snapshot's id 10
    deliver(delta(btc, 9, 10), 1);   // covered
    deliver(delta(btc, 10, 12), 1);  // beyond it
    EXPECT_EQ(fetched_, std::vector<Symbol>{btc});
    EXPECT_EQ(events_, (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 10, 12)}}));
}

TEST_F(BookResyncTest, ANewConnectionOrSubscriptionFetchesAgain) {
    resync_.subscribed(btc);
    deliver(delta(btc, 11, 12), 1);
    deliver(delta(btc, 13, 14), 2);  // the stream reconnected
    resync_.subscribed(btc);
    deliver(delta(btc, 15, 16), 2);
    EXPECT_EQ(fetched_.size(), 3u);
    EXPECT_EQ(events_.size(), 6u);
}

TEST_F(BookResyncTest, AFailedFetchGivesAnEmptySnapshot) {
    resync_.subscribed(btc);
    reply_ = std::unexpected(ExchangeError::timeout());
    deliver(delta(btc, 1, 2), 1);
    deliver(delta(btc, 3, 4), 1);
    EXPECT_EQ(events_, (std::vector<Event>{Event{OrderBookSnapshot{btc, 0, {}, {}, 7}}, Event{delta(btc, 1, 2)},
                                           Event{delta(btc, 3, 4)}}));
}

TEST_F(BookResyncTest, MarketsNeverSubscribedPassUnchanged) {
    resync_.subscribed(btc);
    deliver(delta(eth, 1, 2), 1);
    EXPECT_TRUE(fetched_.empty());
    EXPECT_EQ(events_, std::vector<Event>{Event{delta(eth, 1, 2)}});
}

TEST_F(BookResyncTest, ASnapshotWithoutComparableIdsKeepsEveryDelta) {
    // A venue whose snapshot carries a time where the deltas carry update ids.
    BookResync uncovered(SnapshotCover::None);
    uncovered.subscribed(btc);
    reply_ = snapshot(btc, 1'700'000'000'000);
    for (BookDelta d : {delta(btc, 5, 8), delta(btc, 0, 0)}) {
        uncovered.deliver(std::move(d), 1, [&](const Symbol&) { return reply_; }, events_);
    }
    EXPECT_EQ(events_, (std::vector<Event>{Event{snapshot(btc, 1'700'000'000'000)}, Event{delta(btc, 5, 8)},
                                           Event{delta(btc, 0, 0)}}));
}

}  // namespace book_resync_test
}  // namespace tarvex::exchanges
