// The books' chain of updates over a scripted connector: each update names the one before it
// ("prevSeqId"), and a venue that loses one has the stream restarted, after which the book the
// terminal holds matches the venue's level by level; an update sent again is taken once.
#include "okx/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::okx {
namespace okx_book_chain_test {

using model::Event;
using model::EventKind;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

class OkxBookChain : public ::testing::Test {
protected:
    OkxBookChain() {
        EXPECT_TRUE(venue_.adapter->subscribe_trades(btc_usdt));
        EXPECT_TRUE(venue_.adapter->subscribe_order_book(btc_usdt));
        (void)book_.set_bids({{"8476.97", "256"}, {"8476.5", "3"}});
        (void)book_.set_asks({{"8476.98", "415"}, {"8477", "7"}});
    }

    std::string snapshot(int64_t seq) {
        last_seq_ = seq;
        return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"snapshot","data":[{"asks":)" +
               VenueBook::text_rows(book_.ask_texts()) + R"(,"bids":)" + VenueBook::text_rows(book_.bid_texts()) +
               R"(,"ts":"1597026383085","checksum":0,"prevSeqId":-1,"seqId":)" + std::to_string(seq) + "}]}";
    }
    // The venue's next update; `action_first` writes it in a form the one-pass reading leaves to
    // the general reader.
    std::string update(const BookSideTexts& bids, const BookSideTexts& asks, bool action_first = false) {
        const int64_t prev = last_seq_;
        const int64_t seq = bids.empty() && asks.empty() ? prev : prev + 1;  // an empty one keeps its place
        last_seq_ = seq;
        const std::string arg = R"("arg":{"channel":"books","instId":"BTC-USDT"})";
        const std::string action = R"("action":"update")";
        return "{" + (action_first ? action + "," + arg : arg + "," + action) + R"(,"data":[{"asks":)" +
               VenueBook::text_rows(book_.set_asks(asks)) + R"(,"bids":)" + VenueBook::text_rows(book_.set_bids(bids)) +
               R"(,"ts":"1597026383086","checksum":0,"prevSeqId":)" + std::to_string(prev) +
               R"(,"seqId":)" + std::to_string(seq) + "}]}";
    }
    // The same update with "action" before "arg", a form the one-pass reading leaves to the
    // general reader.
    static std::string in_general_form(std::string text) {
        const std::string arg = R"("arg":{"channel":"books","instId":"BTC-USDT"},)";
        const std::string action = R"("action":"update",)";
        text.erase(text.find(arg), arg.size());
        text.insert(text.find(action) + action.size(), arg);
        return text;
    }
    void push(size_t connection, std::string text) {
        venue_.streams->connections.at(connection)->incoming.push_back(std::optional<std::string>(std::move(text)));
    }
    std::vector<EventKind> poll() {
        std::vector<Event> events = venue_.adapter->poll_events();
        terminal_.apply(events);
        std::vector<EventKind> kinds;
        for (const Event& event : events) kinds.push_back(event.kind());
        return kinds;
    }
    void expect_books_match() const {
        EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
        EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    }

    ScriptedOkx venue_;
    VenueBook book_;
    EventsBook terminal_;
    int64_t last_seq_ = 0;
};

TEST_F(OkxBookChain, UpdatesThatFollowOneAnotherLeaveTheStreamAlone) {
    push(0, snapshot(10));
    push(0, update({{"8476.97", "0"}}, {{"8476.99", "1"}}));
    push(0, update({}, {}));  // the venue's sign of life: its ids repeat the last ones
    push(0, update({{"8476.6", "2"}}, {}, true));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta,
                                              EventKind::BookDelta}));
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    expect_books_match();
}

TEST_F(OkxBookChain, ALostUpdateRestartsTheStreamAndTheSnapshotThatFollowsRepairsTheBook) {
    // Once through each reader: the gap is found whichever one reads the update after it.
    for (const bool action_first : {false, true}) {
        SCOPED_TRACE(action_first);
        const size_t first = venue_.streams->connections.size() - 1;
        push(first, snapshot(10 + 100 * static_cast<int64_t>(first)));
        push(first, update({{"8476.97", "200"}}, {}));
        (void)update({{"8476.5", "0"}}, {{"8477.5", "4"}});  // never delivered
        push(first, update({}, {{"8476.98", "400"}}, action_first));
        push(first, update({{"8470", "1"}}, {}));  // on the broken stream: held back
        push(first, std::string(trades_message));
        EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade,
                                                  EventKind::Disconnected, EventKind::Reconnected}));
        EXPECT_TRUE(venue_.streams->connections.at(first)->closed_by_close);
        ASSERT_EQ(venue_.streams->connections.size(), first + 2);
        EXPECT_EQ(venue_.streams->connections.at(first + 1)->sent, OkxAdapterAccess::subscriptions(*venue_.adapter));

        push(first + 1, snapshot(5000));  // a new stream starts a chain of its own
        push(first + 1, update({{"8470", "0"}}, {{"8477", "9"}}));
        EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
        EXPECT_FALSE(venue_.streams->connections.at(first + 1)->closed_by_close);
        expect_books_match();
    }
    EXPECT_EQ(terminal_.snapshots, 4u);
}

TEST_F(OkxBookChain, AnUpdateSentTwiceIsTakenOnceAndTheChainGoesOn) {
    // Once through each reader: whichever reads the repeat, it is known for the update it repeats.
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general);
        push(0, snapshot(general ? 20 : 10));
        const std::string once = update({{"8476.97", "300"}}, {{"8477", "0"}});
        push(0, once);
        push(0, general ? in_general_form(once) : once);
        push(0, update({{"8476.6", "2"}}, {}));
        EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta}));
        EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
        EXPECT_EQ(venue_.streams->connections.size(), 1u);
        expect_books_match();
    }
}

TEST_F(OkxBookChain, RowsWithoutIdsAreNotChecked) {
    const std::string no_ids =
        R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[],"bids":[["1","1"]],"ts":"1"}]})";
    for (int i = 0; i < 3; ++i) push(0, no_ids);
    EXPECT_EQ(venue_.adapter->poll_events().size(), 3u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
}

// A row of price and size zero is no level: the REST book, the stream's snapshot and its updates
// keep their other rows and are not refused. An update of placeholders alone still moves the
// chain on, so the update after it follows and the stream is not restarted. Messages with
// "action" before "arg" are the general reader's, in their usual form the one-pass reading's:
// both give the same events.
TEST(OkxPlaceholders, BooksAndUpdatesKeepTheirOtherRowsAndTheChainGoesOnInEitherReading) {
    using model::BookLevel;
    ScriptedOkx rest;
    rest.reply_data(R"([{"bids":[["0","0","0","0"],["99","2","0","1"]],"asks":[["101","1","0","1"],["0.0","0","0","0"]],"ts":"5"}])");
    EXPECT_EQ(rest.adapter->order_book(btc_usdt, 5),
              (model::OrderBookSnapshot{btc_usdt, 5, {BookLevel{dec("99"), dec("2")}}, {BookLevel{dec("101"), dec("1")}}, 5}));

    const auto book = [](std::string_view action, std::string_view bids, std::string_view asks, int64_t prev, int64_t seq,
                         bool action_first) {
        const std::string arg = R"("arg":{"channel":"books","instId":"BTC-USDT"})";
        const std::string act = R"("action":")" + std::string(action) + "\"";
        return "{" + (action_first ? act + "," + arg : arg + "," + act) + R"(,"data":[{"asks":)" + std::string(asks) +
               R"(,"bids":)" + std::string(bids) + R"(,"ts":")" + std::to_string(seq) + R"(","checksum":0,"prevSeqId":)" +
               std::to_string(prev) + R"(,"seqId":)" + std::to_string(seq) + "}]}";
    };
    const std::string_view placeholder = R"([["0","0","0","0"]])";
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general);
        ScriptedOkx venue;
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        for (const std::string& text : {
                 book("snapshot", R"([["0","0","0","0"],["8476.97","256","0","12"]])",
                      R"([["8476.98","415","0","13"],["0","0","0","0"]])", -1, 10, general),
                 book("update", R"([["8476.97","0","0","0"],["0","0","0","0"]])", placeholder, 10, 11, general),
                 book("update", placeholder, "[]", 11, 12, general),
                 book("update", R"([["8476.5","3","0","1"]])", "[]", 12, 13, general)}) {
            venue.streams->connections.at(0)->incoming.push_back(text);
            EXPECT_EQ(okx_scan_hot_message(text, symbol_map({})).has_value(), !general) << text;
        }
        EXPECT_EQ(venue.adapter->poll_events(),
                  (std::vector<Event>{
                      Event{model::OrderBookSnapshot{btc_usdt, 10, {BookLevel{dec("8476.97"), dec("256")}},
                                                     {BookLevel{dec("8476.98"), dec("415")}}, 10}},
                      Event{model::BookDelta{btc_usdt, 11, 11, {BookLevel{dec("8476.97"), dec("0")}}, {}, 11}},
                      Event{model::BookDelta{btc_usdt, 12, 12, {}, {}, 12}},
                      Event{model::BookDelta{btc_usdt, 13, 13, {BookLevel{dec("8476.5"), dec("3")}}, {}, 13}}}));
        EXPECT_FALSE(venue.streams->connections.at(0)->closed_by_close);
        EXPECT_EQ(venue.streams->connections.size(), 1u);
    }
}

}  // namespace okx_book_chain_test
}  // namespace tarvex::exchanges::okx
