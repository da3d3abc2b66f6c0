// The snapshot that precedes a market's first delta after its subscription, after each new
// stream connection and after each break in the deltas' ids; what a failed snapshot leaves.
#include <gtest/gtest.h>

#include <map>

#include "support/events_book.hpp"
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
        now_ = now;
        resync_.begin_poll();
        for (BookDelta& d : deltas) {
            resync_.deliver(std::move(d), previous, generation, [&](const Symbol& s) {
                fetched_.push_back(s);
                now_ += fetch_ms_;
                return reply_;
            }, events_);
        }
    }
    // A poll at `at` of connection 1 with no message: the repairs that are due.
    void due(uint64_t at) {
        now_ = at;
        resync_.begin_poll();
        resync_.resync_due(1, [&](const Symbol& s) {
            fetched_.push_back(s);
            return reply_;
        }, events_);
    }
    std::vector<Event> take() { return std::exchange(events_, {}); }

    uint64_t now_ = 1'000;
    uint64_t fetch_ms_ = 0;  // how long each fetch holds the poll
    BookResync resync_{[this] { return now_; }};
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
        uint64_t now = 1'000;
        BookResync resync([&] { return now; });
        std::vector<Event> events;
        size_t fetches = 0;
        std::expected<OrderBookSnapshot, model::ExchangeError> reply = snapshot(btc, 10);
        auto deliver = [&](BookDelta d, std::optional<uint64_t> previous) {
            resync.deliver(std::move(d), previous, 1, [&](const Symbol&) { return ++fetches, reply; }, events);
        };
        resync.subscribed(btc);
        resync.begin_poll();
        deliver(delta(btc, 9, 12), c.previous ? std::optional<uint64_t>(8) : std::nullopt);  // straddles id 10
        deliver(delta(btc, 13, 14), c.previous ? std::optional<uint64_t>(12) : std::nullopt);
        reply = snapshot(btc, 16);
        now = 1'001;
        resync.begin_poll();
        deliver(delta(btc, c.first_after_break, 17), c.previous);  // the delta after 14 is lost
        deliver(delta(btc, 18, 19), c.previous ? std::optional<uint64_t>(17) : std::nullopt);
        EXPECT_EQ(fetches, 2u);
        EXPECT_EQ(events, (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 9, 12)},
                                              Event{delta(btc, 13, 14)}, Event{snapshot(btc, 16)},
                                              Event{delta(btc, c.first_after_break, 17)}, Event{delta(btc, 18, 19)}}));
    }
}

// Before: the same update sent twice read as a break in the ids, and a fresh snapshot followed.
TEST_F(BookResyncTest, TheSameUpdateAgainIsDroppedWithoutAFetch) {
    resync_.subscribed(btc);
    poll({delta(btc, 11, 12), delta(btc, 11, 12), delta(btc, 13, 14), delta(btc, 13, 14), delta(btc, 15, 15)});
    EXPECT_EQ(fetched_.size(), 1u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 10)}, Event{delta(btc, 11, 12)}, Event{delta(btc, 13, 14)},
                                          Event{delta(btc, 15, 15)}}));
    poll({delta(btc, 15, 15), delta(btc, 12, 14)}, 1, 1'300);  // a single-id repeat; then an older one: a gap
    EXPECT_EQ(fetched_.size(), 2u);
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
        BookResync resync([] { return uint64_t{1'000}; }, cover);
        std::vector<Event> events;
        size_t fetches = 0;
        resync.subscribed(btc);
        resync.begin_poll();
        for (BookDelta d : {delta(btc, 5, 8), delta(btc, 9, 12), delta(btc, 20, 21)}) {
            resync.deliver(std::move(d), std::nullopt, 1, [&](const Symbol&) { return ++fetches, snapshot(btc, last); },
                           events);
        }
        EXPECT_EQ(fetches, 1u);  // the break at 20 waits for the next poll
        EXPECT_EQ(events, (std::vector<Event>{Event{snapshot(btc, last)}, Event{delta(btc, 5, 8)},
                                              Event{delta(btc, 9, 12)}}));
    }
}

// Before: the back-off ran from the start of an attempt, so after attempts that each waited out
// their 3 s deadline the next came at once, and a venue that never answered held the host for
// 18 of 20 s. Now it runs from the end, at least three times as long as the attempt held.
TEST_F(BookResyncTest, AnAttemptThatHoldsThePollIsFollowedByThreeTimesItsLengthWithoutAttempts) {
    resync_.subscribed(btc);
    reply_ = std::unexpected(model::ExchangeError::timeout());
    fetch_ms_ = 3'000;
    size_t polls = 0;
    uint64_t id = 0;
    for (uint64_t now = 1'000; now < 21'000; now = now_ + 50, ++id) {  // 20 Hz for 20 s, deltas flowing
        poll({delta(btc, id, id)}, 1, now);
        ++polls;
    }
    EXPECT_EQ(fetched_.size(), 2u);  // at 0 s and 12 s, each holding its poll 3 s
    EXPECT_GE(polls, 250u);
    EXPECT_TRUE(take().empty());

    // The doubling steps take over once they are the longer wait; a success ends the back-off.
    fetch_ms_ = 0;
    reply_ = snapshot(btc, 100);
    poll({delta(btc, 101, 101)}, 1, now_ + 9'000);
    EXPECT_EQ(fetched_.size(), 3u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 100)}, Event{delta(btc, 101, 101)}}));
}

// A venue whose deltas change the book at every depth while its snapshot holds only the top 20
// levels of a side (KuCoin's level2 stream and 20-level book). Before: after removals inside the
// top 20 the held book lacked the levels the venue shows next, with no gap to tell.
// Before: a refused book message was dropped and the book went on without it; the next delta
// showed a gap only where the venue's ids happened to reveal it, and a venue refused every half
// second had its snapshot fetched every half second.
TEST_F(BookResyncTest, ARefusedBookMessageWaitsForAFreshSnapshotOfItsMarketOnly) {
    resync_.subscribed(btc);
    resync_.subscribed(eth);
    poll({delta(btc, 11, 12)});
    reply_ = snapshot(eth, 10);
    poll({delta(eth, 11, 12)});
    take();
    resync_.begin_poll();
    resync_.refused(RefusedBook::of(btc));  // the delta 13..14 the reader could not take
    resync_.refused(RefusedBook::none());   // a trade, say
    EXPECT_FALSE(resync_.synchronised(btc, 1));
    EXPECT_TRUE(resync_.synchronised(eth, 1));
    reply_ = snapshot(btc, 14);
    poll({delta(eth, 13, 14), delta(btc, 15, 16)}, 1, 1'100);
    EXPECT_EQ(fetched_, (std::vector<Symbol>{btc, eth, btc}));
    EXPECT_EQ(take(), (std::vector<Event>{Event{delta(eth, 13, 14)}, Event{snapshot(btc, 14)}, Event{delta(btc, 15, 16)}}));

    resync_.begin_poll();
    resync_.refused(RefusedBook::every());  // a book message whose market does not read
    EXPECT_FALSE(resync_.synchronised(btc, 1));
    EXPECT_FALSE(resync_.synchronised(eth, 1));
}

TEST_F(BookResyncTest, RefusalsEveryHalfSecondFetchAFewSnapshotsAMinuteUntilAQuietMinuteRestsTheBackOff) {
    resync_.subscribed(btc);
    poll({delta(btc, 11, 11)});
    uint64_t id = 12;
    const auto refused_then_delta = [&](uint64_t at) {
        now_ = at;
        resync_.begin_poll();
        resync_.refused(RefusedBook::of(btc));
        ++id;  // the refused message's id
        reply_ = snapshot(btc, id);
        poll({delta(btc, id + 1, id + 1)}, 1, at + 100);
        ++id;
    };
    for (uint64_t at = 1'500; at < 61'500; at += 500) refused_then_delta(at);
    // At once, then after waits of 1, 2, 4, 8 and 16 s: six, where every refusal fetched before.
    EXPECT_EQ(fetched_.size(), 1u + 6u);
    const size_t before_quiet = fetched_.size();
    refused_then_delta(121'600);  // a minute without refusals: at once again
    EXPECT_EQ(fetched_.size(), before_quiet + 1);
    refused_then_delta(122'100);
    EXPECT_EQ(fetched_.size(), before_quiet + 1);
}

// Before: the snapshot waited for the market's next delta, so a quiet market kept showing a level
// the venue had removed in the refused message.
TEST_F(BookResyncTest, AFaultedBookIsFetchedAtTheFirstPollItsPacingAllowsWithoutWaitingForADelta) {
    resync_.subscribed(btc);
    resync_.subscribed(eth);
    due(1'000);
    EXPECT_TRUE(fetched_.empty());  // a new subscription waits for its first delta
    poll({delta(btc, 11, 12)});
    take();
    resync_.refused(RefusedBook::of(btc));
    reply_ = snapshot(btc, 14);
    due(1'050);
    EXPECT_EQ(fetched_, (std::vector<Symbol>{btc, btc}));
    EXPECT_EQ(take(), std::vector<Event>{Event{snapshot(btc, 14)}});
    EXPECT_TRUE(resync_.synchronised(btc, 1));
    poll({delta(btc, 13, 14), delta(btc, 15, 16)}, 1, 1'100);  // covered, then the next
    EXPECT_EQ(take(), std::vector<Event>{Event{delta(btc, 15, 16)}});

    // A second fault within the pacing's wait is fetched when the wait is over, and a failed
    // fetch again after its back-off, still without a delta.
    resync_.refused(RefusedBook::of(btc));
    due(1'500);
    EXPECT_EQ(fetched_.size(), 2u);
    reply_ = std::unexpected(model::ExchangeError::timeout());
    due(2'050);
    EXPECT_EQ(fetched_.size(), 3u);
    reply_ = snapshot(btc, 20);
    due(2'299);
    due(2'300);
    EXPECT_EQ(fetched_.size(), 4u);
    EXPECT_EQ(take(), std::vector<Event>{Event{snapshot(btc, 20)}});

    // A market left is fetched no more, and its deltas pass as any unknown market's.
    resync_.refused(RefusedBook::every());
    resync_.forget(eth);
    resync_.forget(btc);
    due(100'000);
    EXPECT_EQ(fetched_.size(), 4u);
    poll({delta(btc, 1, 2)}, 1, 100'100);
    EXPECT_EQ(take(), std::vector<Event>{Event{delta(btc, 1, 2)}});
}

// A venue that sends a market's whole book on its stream now and then, among its deltas. The
// streamed book needs no fetch and replaces the book whatever its id; a repair the market owed,
// whose fetch failed or waits its turn, is settled by it: nothing fetched afterwards, perhaps
// older, replaces it.
TEST_F(BookResyncTest, AStreamedSnapshotReplacesTheBookAndSettlesTheRepairOwed) {
    const Symbol sol{"SOL", "USDT"};
    const auto streamed = [&](OrderBookSnapshot book, uint64_t generation = 1) {
        resync_.stream_snapshot(std::move(book), generation, events_);
    };
    resync_.subscribed(btc);
    resync_.begin_poll();
    streamed(snapshot(btc, 20));
    poll({delta(btc, 19, 20), delta(btc, 20, 22), delta(btc, 23, 23)});  // covered, straddling, next
    streamed(snapshot(btc, 21));  // behind the last delta: it replaces the book all the same
    poll({delta(btc, 22, 24)});
    EXPECT_TRUE(fetched_.empty());
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 20)}, Event{delta(btc, 20, 22)}, Event{delta(btc, 23, 23)},
                                          Event{snapshot(btc, 21)}, Event{delta(btc, 22, 24)}}));

    resync_.refused(RefusedBook::of(btc));
    reply_ = std::unexpected(model::ExchangeError::timeout());
    due(1'050);  // the repair fails, and its back-off runs
    ASSERT_EQ(fetched_.size(), 1u);
    streamed(snapshot(btc, 30));
    EXPECT_TRUE(resync_.synchronised(btc, 1));
    reply_ = snapshot(btc, 25);  // what a fetch would now bring: older than the streamed book
    for (uint64_t at : {1'400, 5'000, 60'000}) due(at);
    poll({delta(btc, 31, 31)}, 1, 60'100);
    EXPECT_EQ(fetched_.size(), 1u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 30)}, Event{delta(btc, 31, 31)}}));

    // On a new connection the streamed book starts the market again; one never subscribed passes.
    streamed(snapshot(btc, 40), 2);
    EXPECT_TRUE(resync_.synchronised(btc, 2));
    streamed(snapshot(sol, 3));
    poll({delta(btc, 41, 41)}, 2, 60'200);
    EXPECT_EQ(fetched_.size(), 1u);
    EXPECT_EQ(take(), (std::vector<Event>{Event{snapshot(btc, 40)}, Event{snapshot(sol, 3)}, Event{delta(btc, 41, 41)}}));
}

TEST(BookResyncDepth, ABookFromALimitedSnapshotKeepsToItsRangeAndIsFetchedAgainWhenThin) {
    using testing::EventsBook;
    const auto dec = [](int v) { return Decimal::from_u64(static_cast<uint64_t>(v)); };
    // The venue's book: bids 100 down to 61, asks 101 up to 140, each of quantity 1.
    std::map<Decimal, Decimal, std::greater<>> venue_bids;
    std::map<Decimal, Decimal> venue_asks;
    for (int i = 0; i < 40; ++i) {
        venue_bids[dec(100 - i)] = dec(1);
        venue_asks[dec(101 + i)] = dec(1);
    }
    uint64_t venue_id = 10;
    const auto top = [&](const auto& side) {
        std::vector<BookLevel> levels;
        for (const auto& [price, quantity] : side) {
            if (levels.size() == 20) break;
            levels.push_back({price, quantity});
        }
        return levels;
    };
    uint64_t now = 1'000;
    BookResync resync([&] { return now; }, SnapshotCover::UpdateIds, 20);
    size_t fetches = 0;
    const auto fetch = [&](const Symbol&) -> std::expected<OrderBookSnapshot, model::ExchangeError> {
        ++fetches;
        return OrderBookSnapshot{btc, venue_id, top(venue_bids), top(venue_asks), 0};
    };
    EventsBook held;
    // One venue change as a delta of its own id, through a poll.
    const auto change = [&](std::vector<BookLevel> bids, std::vector<BookLevel> asks) {
        for (const BookLevel& l : bids) l.quantity.is_zero() ? (void)venue_bids.erase(l.price) : (void)(venue_bids[l.price] = l.quantity);
        for (const BookLevel& l : asks) l.quantity.is_zero() ? (void)venue_asks.erase(l.price) : (void)(venue_asks[l.price] = l.quantity);
        ++venue_id;
        now += 50;
        resync.begin_poll();
        std::vector<Event> events;
        resync.deliver(BookDelta{btc, venue_id, venue_id, std::move(bids), std::move(asks), 0}, std::nullopt, 1, fetch, events);
        held.apply(events);
    };
    // The held book is the venue's over the range it holds: from its best level to its worst.
    const auto expect_held_as_the_venue_holds = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_FALSE(held.bids.empty());
        ASSERT_FALSE(held.asks.empty());
        std::map<Decimal, Decimal, std::greater<>> bids;
        for (const auto& [price, quantity] : venue_bids)
            if (price >= held.bids.rbegin()->first) bids[price] = quantity;
        std::map<Decimal, Decimal> asks;
        for (const auto& [price, quantity] : venue_asks)
            if (price <= held.asks.rbegin()->first) asks[price] = quantity;
        EXPECT_EQ(held.bids, bids);
        EXPECT_EQ(held.asks, asks);
    };
    resync.subscribed(btc);
    change({{dec(100), dec(2)}}, {});  // the first delta brings the snapshot along
    EXPECT_EQ(fetches, 1u);
    EXPECT_EQ(held.bids.size(), 20u);
    expect_held_as_the_venue_holds("after the snapshot");

    // Changes beyond the 20th level are not shown; changes within it are.
    change({{dec(75), dec(5)}, {dec(70), dec(0)}}, {{dec(130), dec(3)}});
    change({{dec(90), dec(4)}}, {{dec(110), dec(0)}});
    expect_held_as_the_venue_holds("after changes at every depth");
    EXPECT_EQ(held.bids.count(dec(75)), 0u);

    // Removals inside the range thin the bids out; at fewer than a book shows, a fresh snapshot.
    for (int price = 99; price >= 91; --price) change({{dec(price), dec(0)}}, {});
    EXPECT_EQ(fetches, 1u);
    EXPECT_EQ(held.bids.size(), 11u);
    expect_held_as_the_venue_holds("once the bids are thin");
    change({{dec(100), dec(3)}}, {});
    EXPECT_EQ(fetches, 2u);
    EXPECT_EQ(held.bids.size(), 20u);
    EXPECT_EQ(held.snapshots, 2u);
    expect_held_as_the_venue_holds("after the fresh snapshot");
    EXPECT_EQ(held.bids.rbegin()->first, dec(72));  // the venue's 20th bid now, past the changed 75
}

TEST(PollSnapshotRequest, IsSentOnceWithinTheShortDeadline) {
    net::HttpRequest request(net::HttpMethod::Get, "http://127.0.0.1/depth");
    prepare_poll_snapshot(request);
    EXPECT_EQ(request.deadline, model::Duration::from_secs(3));
    EXPECT_FALSE(request.resend);
}

}  // namespace book_resync_test
}  // namespace tarvex::exchanges
