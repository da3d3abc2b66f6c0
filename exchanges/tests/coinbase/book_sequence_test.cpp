// The connection's message count over a scripted connector: every message carries its place
// ("sequence_num", from 0 on each connection), and a venue that loses one has every book asked
// for again on the same connection, after which the book the terminal holds matches the venue's
// level by level.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_book_sequence_test {

using model::EventKind;
using namespace testing;

using CoinbaseBookSequence = CoinbaseBookSession;

TEST_F(CoinbaseBookSequence, ALostMessageAsksForEveryBookAgainAndItsSnapshotRepairsTheBook) {
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(eth_usd));
    (void)book_.set_bids({{"21921.73", "0.06317902"}, {"21921.5", "1"}});
    (void)book_.set_asks({{"21921.74", "2.5"}});
    push(0, subscriptions_ack(0));
    push(0, snapshot(1));
    push(0, update(2, {{"21921.73", "0.1"}}, {}));
    (void)update(3, {{"21921.5", "0"}}, {{"21922", "4"}});  // never delivered
    push(0, update(4, {}, {{"21921.74", "2"}}));
    push(0, update(5, {{"21920", "3"}}, {}));  // held back: the book is out of step
    push(0, trade_message(6));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade}));
    // The lost message may have been of any book: each is subscribed again, and the connection stays.
    EXPECT_TRUE(asked_again(4, {"BTC-USD", "ETH-USD"}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);

    // The venue's answers go on counting on the same connection.
    push(0, subscriptions_ack(7));
    push(0, subscriptions_ack(8));
    push(0, snapshot(9));
    push(0, update(10, {{"21921.73", "0"}}, {{"21923", "1.5"}}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
    EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    EXPECT_EQ(terminal_.bid_texts(), (BookSideTexts{{"21920", "3"}}));
}

TEST_F(CoinbaseBookSequence, MessagesInStepOrWithoutACountLeaveTheConnectionAlone) {
    push(0, subscriptions_ack(0));
    push(0, snapshot(1));
    push(0, trade_message(2));
    push(0, std::string(l2_update_message).replace(std::string(l2_update_message).find(R"("sequence_num":4,)"), 17, ""));
    push(0, update(3, {{"1", "1"}}, {}));
    EXPECT_EQ(poll().size(), 4u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(sent().size(), 3u);
    // A count that goes back is a break too.
    push(0, trade_message(1));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::Trade}));
    EXPECT_TRUE(asked_again(3, {"BTC-USD"}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
}

// The connection's heartbeats are numbered with every other message: they are no gap, ask for
// no book and leave the book in step, however long they go on alone.
TEST_F(CoinbaseBookSequence, HeartbeatsTakeTheirPlacesInTheCountAndAskForNothing) {
    (void)book_.set_bids({{"21921.73", "0.06317902"}});
    (void)book_.set_asks({{"21921.74", "2.5"}});
    push(0, subscriptions_ack(0));
    push(0, heartbeat_message(1));
    push(0, snapshot(2));
    push(0, heartbeat_message(3));
    push(0, heartbeat_message(4));
    push(0, update(5, {{"21921.73", "0.1"}}, {}));
    push(0, trade_message(6));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade}));
    uint64_t sequence = 7;
    for (int second = 0; second < 120; ++second) {
        venue_.clock->now += 1'000;
        push(0, heartbeat_message(sequence++));
        EXPECT_TRUE(poll().empty());
    }
    push(0, update(sequence, {}, {{"21921.74", "2"}}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookDelta}));
    EXPECT_EQ(sent().size(), 3u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
    EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
}

// The venue may send its last message again, number and all: nothing was lost, so the connection
// stays, and the repeat is taken for what it is, a message already taken, not a second time.
TEST_F(CoinbaseBookSequence, AMessageThatRepeatsTheLastNumberIsDroppedAndNoGap) {
    (void)book_.set_bids({{"21921.73", "0.06317902"}});
    (void)book_.set_asks({{"21921.74", "2.5"}});
    push(0, subscriptions_ack(0));
    push(0, snapshot(1));
    const std::string raised = update(2, {{"21921.73", "0.1"}}, {});
    push(0, raised);
    push(0, raised);  // the same again
    push(0, trade_message(3));
    push(0, trade_message(3));
    push(0, update(4, {}, {{"21921.74", "2"}}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade,
                                              EventKind::BookDelta}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
    EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());

    // A number skipped after a repeat is still a gap.
    push(0, trade_message(4));
    push(0, trade_message(6));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::Trade}));
    EXPECT_TRUE(asked_again(3, {"BTC-USD"}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
}

// The venue fills rows of price and size zero into its book messages: they change no book, and a
// message that holds nothing else still takes its place in the count, so no gap is seen and the
// book stays the venue's with no request for it.
TEST_F(CoinbaseBookSequence, PlaceholderRowsChangeNoBookAndTheirMessagesKeepTheCount) {
    const BookSideTexts placeholder{{"0", "0"}};
    (void)book_.set_bids({{"21921.73", "0.06317902"}, {"21921.5", "1"}});
    (void)book_.set_asks({{"21921.74", "2.5"}});
    push(0, subscriptions_ack(0));
    BookSideTexts bids = book_.bid_texts();
    bids.insert(bids.begin() + 1, {"-0", "0.00"});
    push(0, l2_message(1, "snapshot", bids, book_.ask_texts()));
    const BookSideTexts changes[] = {{{"21921.73", "0.2"}}, {{"21921.5", "0"}}, {{"21920", "3"}, {"21921.9", "0.4"}}};
    uint64_t sequence = 2;
    for (const BookSideTexts& change : changes) {
        push(0, l2_message(sequence++, "update", placeholder, placeholder));  // only placeholders
        BookSideTexts mixed = book_.set_bids(change);
        mixed.push_back({"0.0", "-0"});
        push(0, l2_message(sequence++, "update", mixed, book_.set_asks({{"21921.74", "1"}, {"0", "0"}})));
    }
    push(0, trade_message(sequence));
    std::vector<EventKind> expected{EventKind::BookSnapshot};
    expected.insert(expected.end(), 6, EventKind::BookDelta);
    expected.push_back(EventKind::Trade);
    EXPECT_EQ(poll(), expected);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_TRUE(venue_.rest->sent.empty());
    EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
    EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    EXPECT_EQ(terminal_.bid_texts(), (BookSideTexts{{"21921.9", "0.4"}, {"21921.73", "0.2"}, {"21920", "3"}}));
}

}  // namespace coinbase_book_sequence_test
}  // namespace tarvex::exchanges::coinbase
