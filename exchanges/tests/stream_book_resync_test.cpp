// A book the venue's stream starts with its own snapshot: what a fault leaves out of step, what the
// request for a fresh book asks of the venue and when, and the restart when the venue never answers.
#include <gtest/gtest.h>

#include <vector>

#include "support/printers.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"

namespace tarvex::exchanges {
namespace stream_book_resync_test {

using model::BookDelta;
using model::BookLevel;
using model::Decimal;
using model::Event;
using model::OrderBookSnapshot;
using model::Symbol;

const Symbol btc{"BTC", "USDT"};
const Symbol eth{"ETH", "USDT"};

Event delta(const Symbol& symbol) {
    return Event{BookDelta{symbol, 0, 0, {BookLevel{Decimal::from_u64(100), Decimal::from_u64(1)}}, {}, 7}};
}
Event snapshot(const Symbol& symbol) {
    return Event{OrderBookSnapshot{symbol, 0, {BookLevel{Decimal::from_u64(99), Decimal::from_u64(2)}}, {}, 5}};
}

class StreamBookResyncTest : public ::testing::Test {
protected:
    StreamBookResyncTest() {
        books_.subscribed(btc);
        books_.subscribed(eth);
    }
    // One poll at `now` on connection `generation`: `faults` first, then the requests that are due.
    bool poll(uint64_t now, const std::vector<RefusedBook>& faults = {}, uint64_t generation = 1) {
        now_ = now;
        books_.begin_poll(generation);
        for (const RefusedBook& fault : faults) books_.refused(fault);
        return books_.resync_due([&](const Symbol& symbol) {
            asked_.push_back(symbol);
            return send_ok_;
        });
    }

    uint64_t now_ = 1'000;
    StreamBookResync books_{[this] { return now_; }};
    std::vector<Symbol> asked_;
    bool send_ok_ = true;
};

TEST_F(StreamBookResyncTest, AFaultDropsThatMarketsDeltasUntilItsNextSnapshotAndAsksForItOnce) {
    EXPECT_TRUE(books_.admit(snapshot(btc)));
    EXPECT_TRUE(books_.admit(delta(btc)));
    EXPECT_FALSE(poll(1'000, {RefusedBook::of(btc), RefusedBook::none()}));
    EXPECT_EQ(asked_, std::vector<Symbol>{btc});
    EXPECT_FALSE(books_.admit(delta(btc)));
    EXPECT_TRUE(books_.admit(delta(eth)));
    EXPECT_TRUE(books_.admit(Event{model::TradePrint{btc, Decimal::from_u64(1), Decimal::from_u64(1), model::Side::Buy, 1}}));
    EXPECT_FALSE(poll(1'100));  // asked already: nothing more
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(books_.admit(snapshot(btc)));
    EXPECT_TRUE(books_.admit(delta(btc)));
    EXPECT_TRUE(books_.in_step(btc));
    // A book message whose market does not read: every book waits for its own snapshot.
    EXPECT_FALSE(poll(70'000, {RefusedBook::every()}));
    EXPECT_EQ(asked_, (std::vector<Symbol>{btc, btc, eth}));
    EXPECT_FALSE(books_.in_step(btc));
    EXPECT_FALSE(books_.in_step(eth));
    // A market never subscribed is never held back.
    books_.fault(Symbol{"SOL", "USDT"});
    EXPECT_TRUE(books_.admit(delta(Symbol{"SOL", "USDT"})));
}

TEST_F(StreamBookResyncTest, FaultsEveryHalfSecondForAMinuteAskAFewTimesUntilAQuietMinute) {
    for (uint64_t at = 1'000; at < 61'000; at += 500) {
        const size_t asked = asked_.size();
        (void)poll(at, {RefusedBook::of(btc)});
        if (asked_.size() > asked) (void)books_.admit(snapshot(btc));  // the venue answers at once
    }
    // At once, then after 1, 2, 4, 8 and 16 s.
    EXPECT_EQ(asked_.size(), 6u);
    (void)poll(121'000, {RefusedBook::of(btc)});
    EXPECT_EQ(asked_.size(), 7u);
}

TEST_F(StreamBookResyncTest, ARequestThatFailedToGoOutIsTriedAgainAsThePacingAllows) {
    send_ok_ = false;
    (void)poll(1'000, {RefusedBook::of(btc)});
    (void)poll(1'500);
    EXPECT_EQ(asked_.size(), 1u);
    send_ok_ = true;
    (void)poll(2'000);
    EXPECT_EQ(asked_.size(), 2u);
    (void)poll(3'000);
    EXPECT_EQ(asked_.size(), 2u);
}

TEST_F(StreamBookResyncTest, AnUnansweredRequestRestartsTheStreamAndTheNewConnectionBringsTheBook) {
    EXPECT_FALSE(poll(1'000, {RefusedBook::of(btc)}));
    EXPECT_FALSE(poll(10'999));
    EXPECT_TRUE(poll(11'000));
    EXPECT_FALSE(poll(11'100));  // restarting: not asked again
    // The new connection: its subscriptions ask the book again, so nothing more is sent.
    EXPECT_FALSE(poll(11'200, {}, 2));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_FALSE(books_.admit(delta(btc)));
    EXPECT_TRUE(books_.admit(snapshot(btc)));
    EXPECT_FALSE(poll(30'000, {}, 2));
}

// Before: a fault of a book whose request was out (a refused message's number, counted again as a
// break) asked the venue a second time.
TEST_F(StreamBookResyncTest, AFaultOfABookWhoseRequestIsOutAsksNothingMore) {
    EXPECT_FALSE(poll(1'000, {RefusedBook::of(btc)}));
    EXPECT_EQ(asked_.size(), 1u);
    books_.fault(btc);
    (void)poll(3'000, {RefusedBook::of(btc)});
    books_.fault(btc);
    EXPECT_FALSE(poll(6'000));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(poll(11'000));  // still unanswered: the last resort
    EXPECT_EQ(asked_.size(), 1u);

    // Once the book came, a fault asks again as its pacing allows.
    EXPECT_TRUE(books_.admit(snapshot(btc)));
    books_.fault(btc);
    (void)poll(12'000);
    EXPECT_EQ(asked_.size(), 2u);
}

TEST_F(StreamBookResyncTest, AMarketLeftIsAskedForNoMore) {
    books_.forget(btc);
    EXPECT_FALSE(poll(1'000, {RefusedBook::every()}));
    EXPECT_EQ(asked_, std::vector<Symbol>{eth});
    EXPECT_TRUE(books_.admit(delta(btc)));
}

}  // namespace stream_book_resync_test
}  // namespace tarvex::exchanges
