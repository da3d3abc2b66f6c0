/*
 * Checks a source whose market events are handed in by the caller: which events it takes, how many
 * it holds, and what polling gives back. Tests push trades through the fixture's feed and read
 * them back through drain, comparing only market and timestamp. A market has to be subscribed
 * before its events are accepted.
 */
#include <gtest/gtest.h>

#include "source/manual_source.hpp"
#include "support/market_events.hpp"

namespace tarvex::terminal {
namespace manual_source_test {

using testing::sym;
using testing::trade_event;
using testing::trade_timestamp;

const model::Symbol A = sym("BTC", "USDT");
const model::Symbol B = sym("ETH", "USDT");

class ManualSourceTest : public ::testing::Test {
protected:
    FeedOutcome feed(const model::Symbol& symbol, int64_t stamp) {
        return source.feed(symbol, trade_event(symbol, "1", stamp));
    }
    // Polling empties the queue, so a second call returns only what was fed in between. Feed gives
    // every trade the price "1", which leaves the stamp to tell one market's events apart.
    std::vector<std::pair<model::Symbol, int64_t>> drain() {
        std::vector<MarketEvent> items;
        source.poll(items);
        std::vector<std::pair<model::Symbol, int64_t>> out;
        for (const auto& [symbol, event] : items) out.emplace_back(symbol, trade_timestamp(event));
        return out;
    }
    // GoogleTest builds a new fixture for each test, so no subscription or queued event carries
    // over.
    ManualSource source{5};
};

TEST_F(ManualSourceTest, RefusesMarketsItDoesNotTrack) {
    EXPECT_EQ(feed(A, 1), FeedOutcome::NotAccepted);
    // Tracking B must not open the source to A.
    ASSERT_TRUE(source.subscribe(B));
    EXPECT_EQ(feed(A, 1), FeedOutcome::NotAccepted);
    EXPECT_EQ(source.waiting(), 0u);
    EXPECT_TRUE(drain().empty());
}

TEST_F(ManualSourceTest, HoldsAtMostTheQueueCapacityUntilPolled) {
    ASSERT_TRUE(source.subscribe(A));
    // Stops one short of capacity, so the last event that fits carries stamp 2 and can be
    // recognised after draining.
    for (size_t i = 0; i + 1 < MANUAL_QUEUE_CAPACITY; ++i) ASSERT_EQ(feed(A, 1), FeedOutcome::Accepted);
    EXPECT_EQ(feed(A, 2), FeedOutcome::Accepted);  // the 4096th
    EXPECT_EQ(feed(A, 3), FeedOutcome::QueueFull);
    const auto drained = drain();
    // Has to be fatal, since back() on an empty vector is undefined.
    ASSERT_EQ(drained.size(), MANUAL_QUEUE_CAPACITY);
    EXPECT_EQ(drained.back().second, 2);
    EXPECT_EQ(source.waiting(), 0u);
    EXPECT_EQ(feed(A, 4), FeedOutcome::Accepted);
}

TEST_F(ManualSourceTest, UnsubscribeDropsOnlyThatMarketsEventsInOrder) {
    ASSERT_TRUE(source.subscribe(A));
    ASSERT_TRUE(source.subscribe(B));
    feed(A, 1);
    feed(B, 1);
    feed(A, 2);
    source.unsubscribe(B);
    const std::vector<std::pair<model::Symbol, int64_t>> expected{{A, 1}, {A, 2}};
    EXPECT_EQ(drain(), expected);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(feed(B, 3), FeedOutcome::NotAccepted);
}

TEST_F(ManualSourceTest, SubscribingTwiceAndUnsubscribingOnceLeavesItUntracked) {
    ASSERT_TRUE(source.subscribe(A));
    // Subscriptions are not counted: the repeat succeeds, yet one unsubscribe ends both.
    ASSERT_TRUE(source.subscribe(A));
    source.unsubscribe(A);
    EXPECT_EQ(feed(A, 1), FeedOutcome::NotAccepted);
}

TEST_F(ManualSourceTest, RefusesSeekAndReportsNoPosition) {
    ASSERT_TRUE(source.subscribe(A));
    // With one event waiting, cursor and length must still read 0.
    feed(A, 1);
    EXPECT_FALSE(source.seek(0).has_value());
    EXPECT_EQ(source.cursor(), 0u);
    EXPECT_EQ(source.length(), 0u);
    EXPECT_TRUE(source.backfill(A, "1m", 10).empty());
    EXPECT_EQ(source.kind(), SourceKind::Manual);
    EXPECT_EQ(source.id(), 5u);
}

}  // namespace manual_source_test
}  // namespace tarvex::terminal
