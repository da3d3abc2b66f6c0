// A book message the adapter refuses, over a scripted connector: its product's book is out of
// step until the venue's next snapshot, which the adapter asks for by subscribing the book again
// on the same connection, paced while the refusals go on; a new connection only when the venue
// leaves the request unanswered. Trades flow throughout.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_book_resync_test {

using model::EventKind;
using namespace testing;

// A way the venue's message that removes the held bid 21921.5 can fail to read: a row written
// beside the removal, or the message's own time.
struct Refusal {
    std::string_view kind;
    std::string row;
    std::string_view timestamp = R"("timestamp":"2023-02-09T20:32:50.714964855Z",)";
};

std::string row_with(std::string_view member) {
    return R"({"side":"bid","event_time":"2023-02-09T20:32:50.714964855Z",)" + std::string(member) + "}";
}

const Refusal refusals[] = {
    {"NegativePrice", row_with(R"("price_level":"-5","new_quantity":"1")")},
    {"SizeNoNumber", row_with(R"("price_level":"21921.4","new_quantity":"1.2.5")")},
    {"RowTime", R"({"side":"bid","event_time":"2023-02-09T25:32:50Z","price_level":"21921.4","new_quantity":"1"})"},
    {"MessageTime", l2_row("bid", "21921.4", "1"), R"("timestamp":"2023-02-09 20:32:50Z",)"},
    {"SizeNotAText", row_with(R"("price_level":"21921.4","new_quantity":1)")},
    {"SideNotAText", R"({"side":null,"price_level":"21921.4","new_quantity":"1"})"},
    {"UnknownSide", R"({"side":"buy","price_level":"21921.4","new_quantity":"1"})"},
};

std::string removal(uint64_t sequence, const Refusal& refusal) {
    return stream_head("l2_data", sequence, refusal.timestamp) +
           R"(,"events":[{"type":"update","product_id":"BTC-USD","updates":[)" + l2_row("bid", "21921.5", "0") + "," +
           refusal.row + "]}]}";
}

class CoinbaseBookResync : public CoinbaseBookSession {
protected:
    // The session up to the message of the third place: the book started and changed once.
    void open() {
        (void)book_.set_bids({{"21921.73", "0.06317902"}, {"21921.5", "1"}});
        (void)book_.set_asks({{"21921.74", "2.5"}});
        push(0, subscriptions_ack(0));
        push(0, snapshot(1));
        push(0, update(2, {{"21921.73", "0.1"}}, {}));
    }
    // The good changes after it, a trade among them.
    void go_on() {
        push(0, update(4, {}, {{"21922", "4"}}));
        push(0, trade_message(5));
        push(0, update(6, {{"21920", "3"}}, {}));
    }
    void expect_venues_book() {
        EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
        EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    }
    bool closed(size_t connection = 0) const { return venue_.streams->connections.at(connection)->closed_by_close; }
};

class CoinbaseRefusedBookMessage : public CoinbaseBookResync, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CoinbaseRefusedBookMessage, HoldsTheBookBackUntilTheSnapshotThatResubscribingItBrings) {
    open();
    (void)book_.set_bids({{"21921.5", "0"}});  // what the venue's book lost
    push(0, removal(3, GetParam()));
    go_on();
    // No delta of the book after the refusal; the trade comes out.
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade}));
    EXPECT_TRUE(asked_again(3, {"BTC-USD"}));
    EXPECT_FALSE(closed(0));

    // The venue answers the unsubscribe and the subscribe, then sends the whole book.
    push(0, subscriptions_ack(7));
    push(0, subscriptions_ack(8));
    push(0, snapshot(9));
    push(0, update(10, {{"21921.73", "0.2"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_venues_book();
    EXPECT_EQ(terminal_.bid_texts(), (BookSideTexts{{"21921.73", "0.2"}, {"21920", "3"}}));

    // Answered: nothing more is asked and nothing closed, even once an answer would be overdue.
    venue_.clock->now += 20'000;
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(sent().size(), 5u);
    EXPECT_FALSE(closed(0));
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Coinbase, CoinbaseRefusedBookMessage, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(CoinbaseBookResync, TheSameSessionWrittenWellAsksNothingAndClosesNothing) {
    open();
    push(0, stream_head("l2_data", 3) + R"(,"events":[{"type":"update","product_id":"BTC-USD","updates":[)" +
                l2_rows(book_.set_bids({{"21921.5", "0"}, {"21921.4", "1"}}), {}) + "]}]}");
    go_on();
    push(0, update(7, {{"21921.73", "0.2"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta,
                                              EventKind::BookDelta, EventKind::Trade, EventKind::BookDelta,
                                              EventKind::BookDelta}));
    expect_venues_book();
    venue_.clock->now += 20'000;
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(sent().size(), 3u);
    EXPECT_FALSE(closed(0));
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

// A text that does not read at all may have been of any book: each is asked for again.
TEST_F(CoinbaseBookResync, ATextThatIsNoJsonAsksForEveryBook) {
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(eth_usd));
    push(0, subscriptions_ack(0));
    push(0, R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50Z","sequence_num":1,"events":[{"type":"upd)");
    push(0, trade_message(2));
    EXPECT_EQ(poll(), std::vector<EventKind>{EventKind::Trade});
    EXPECT_TRUE(asked_again(4, {"BTC-USD", "ETH-USD"}));
}

// The last resort: a request the venue leaves unanswered for ten seconds has the connection
// replaced, and the new connection's subscriptions bring the book.
TEST_F(CoinbaseBookResync, AnUnansweredRequestReplacesTheConnection) {
    open();
    (void)book_.set_bids({{"21921.5", "0"}});
    push(0, removal(3, refusals[0]));
    go_on();
    (void)poll();
    ASSERT_TRUE(asked_again(3, {"BTC-USD"}));
    venue_.clock->now += 9'999;
    EXPECT_TRUE(poll().empty());
    venue_.clock->now += 1;
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::Disconnected, EventKind::Reconnected}));
    EXPECT_TRUE(closed(0));
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    ASSERT_EQ(sent(1).size(), 3u);
    EXPECT_EQ(sent(1)[2], channel_request("subscribe", "BTC-USD", "level2", token_in(sent(1)[2])));

    push(1, subscriptions_ack(0));
    push(1, snapshot(1));
    push(1, update(2, {{"21921.73", "0"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_venues_book();
    venue_.clock->now += 20'000;
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(sent(1).size(), 3u);
    EXPECT_FALSE(closed(1));
}

// A refused book message every half second for a minute, a trade after each, the venue
// answering every request at once: the book is asked for a few times, not once a message.
TEST_F(CoinbaseBookResync, RefusalsEveryHalfSecondForAMinuteAskAFewTimesAndEveryTradeComesOut) {
    open();
    (void)poll();
    uint64_t sequence = 3;
    size_t trades = 0, answered = sent().size();
    for (int step = 0; step < 120; ++step) {
        venue_.clock->now += 500;
        if (sent().size() > answered) {
            answered = sent().size();
            push(0, subscriptions_ack(sequence++));
            push(0, subscriptions_ack(sequence++));
            push(0, snapshot(sequence++));
        }
        push(0, removal(sequence++, refusals[step % std::size(refusals)]));
        push(0, trade_message(sequence++));
        for (EventKind kind : poll()) trades += kind == EventKind::Trade ? 1 : 0;
    }
    EXPECT_EQ(trades, 120u);
    const size_t requests = (sent().size() - 3) / 2;
    EXPECT_GE(requests, 2u);
    EXPECT_LE(requests, 12u);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_FALSE(closed(0));
}

}  // namespace coinbase_book_resync_test
}  // namespace tarvex::exchanges::coinbase
