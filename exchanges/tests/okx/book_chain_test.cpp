// The books' chain of updates over a scripted connector: each update names the one before it
// ("prevSeqId"). A lost update, or a book message the readers refuse, leaves that market's book
// out of step: its updates are held back, and the market's book is subscribed again on the same
// connection, whose fresh snapshot makes the book the terminal holds match the venue's level by
// level. The stream is restarted only when the venue leaves that request unanswered; an update
// sent again is taken once.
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

const model::Symbol eth_usdt{"ETH", "USDT"};

// What the adapter sends for a fresh book of the market: its unsubscription, then its subscription.
std::vector<std::string> book_request(std::string_view inst_id) {
    const std::string arg = R"("args":[{"channel":"books","instId":")" + std::string(inst_id) + R"("}]})";
    return {R"({"op":"unsubscribe",)" + arg, R"({"op":"subscribe",)" + arg};
}

// `text` with its first `from` written as `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class OkxBookChain : public ::testing::Test {
protected:
    OkxBookChain() { start(); }

    // A fresh adapter and venue of `market` (spot, or the perpetual swap), the market's trades and
    // book subscribed.
    void start(model::MarketKind market = model::MarketKind::Spot) {
        venue_ = ScriptedOkx(config_for(market));
        inst_ = market == model::MarketKind::Spot ? "BTC-USDT" : "BTC-USDT-SWAP";
        EXPECT_TRUE(venue_.adapter->subscribe_trades(btc_usdt));
        EXPECT_TRUE(venue_.adapter->subscribe_order_book(btc_usdt));
        book_ = VenueBook();
        terminal_ = EventsBook();
        (void)book_.set_bids({{"8476.97", "256"}, {"8476.5", "3"}});
        (void)book_.set_asks({{"8476.98", "415"}, {"8477", "7"}});
    }

    std::string snapshot(int64_t seq) {
        last_seq_ = seq;
        return R"({"arg":{"channel":"books","instId":")" + inst_ + R"("},"action":"snapshot","data":[{"asks":)" +
               VenueBook::text_rows(book_.ask_texts()) + R"(,"bids":)" + VenueBook::text_rows(book_.bid_texts()) +
               R"(,"ts":"1597026383085","checksum":0,"prevSeqId":-1,"seqId":)" + std::to_string(seq) + "}]}";
    }
    // The venue's next update; `action_first` writes it in a form the one-pass reading leaves to
    // the general reader.
    std::string update(const BookSideTexts& bids, const BookSideTexts& asks, bool action_first = false) {
        const int64_t prev = last_seq_;
        const int64_t seq = bids.empty() && asks.empty() ? prev : prev + 1;  // an empty one keeps its place
        last_seq_ = seq;
        const std::string arg = R"("arg":{"channel":"books","instId":")" + inst_ + R"("})";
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
    void push(std::string_view text) { push(0, std::string(text)); }
    std::vector<EventKind> poll() {
        std::vector<EventKind> kinds;
        for (const Event& event : venue_.adapter->poll_events()) {
            if (event.symbol_ref() == nullptr || *event.symbol_ref() == btc_usdt) terminal_.apply(event);
            kinds.push_back(event.kind());
        }
        return kinds;
    }
    // The venue's trade of the market.
    std::string trade() const {
        std::string text(trades_message);
        for (size_t at = 0; (at = text.find(R"("BTC-USDT")", at)) != std::string::npos; at += inst_.size() + 2)
            text.replace(at, 10, '"' + inst_ + '"');
        return text;
    }
    void expect_books_match() const {
        EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
        EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    }
    // What the first connection was sent after its subscriptions.
    std::vector<std::string> requests() const {
        const std::vector<std::string>& sent = venue_.streams->connections.at(0)->sent;
        const size_t subscriptions = OkxAdapterAccess::subscriptions(*venue_.adapter).size();
        return {sent.begin() + static_cast<std::ptrdiff_t>(std::min(subscriptions, sent.size())), sent.end()};
    }
    void expect_one_connection() const {
        EXPECT_EQ(venue_.streams->connections.size(), 1u);
        EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    }
    // The venue's update that removes the held bid 8476.5 and adds the ask 8477.5, with more
    // updates after it, the venue's book changed by each.
    std::vector<std::string> session_after_good_update() {
        return {update({{"8476.5", "0"}}, {{"8477.5", "4"}}), update({}, {{"8476.98", "400"}}),
                update({{"8476.6", "2"}}, {})};
    }

    ScriptedOkx venue_;
    std::string inst_ = "BTC-USDT";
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

TEST_F(OkxBookChain, ALostUpdateResubscribesThatMarketAloneAndItsFreshSnapshotRepairsTheBook) {
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(eth_usdt));
    const auto eth_book = [](std::string_view action, int64_t prev, int64_t seq) {
        return R"({"arg":{"channel":"books","instId":"ETH-USDT"},"action":")" + std::string(action) +
               R"(","data":[{"asks":[["2001","1"]],"bids":[["2000","1"]],"ts":"1597026383085","checksum":0,"prevSeqId":)" +
               std::to_string(prev) + R"(,"seqId":)" + std::to_string(seq) + "}]}";
    };
    // Once through each reader: the gap is found whichever one reads the update after it. Each
    // round a minute apart, so each gap is the first of its spell and asked for at once.
    for (const bool action_first : {false, true}) {
        SCOPED_TRACE(action_first);
        *venue_.now += 60'000;
        push(snapshot(action_first ? 100 : 10));
        push(update({{"8476.97", "200"}}, {}));
        (void)update({{"8476.5", "0"}}, {{"8477.5", "4"}});  // never delivered
        push(update({}, {{"8476.98", "400"}}, action_first));
        push(update({{"8470", "1"}}, {}));  // while out of step: held back
        push(eth_book("snapshot", -1, 7));
        push(eth_book("update", 7, 8));  // another market's book goes on
        push(trades_message);
        const size_t asked = requests().size();
        EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookSnapshot,
                                                  EventKind::BookDelta, EventKind::Trade}));
        const std::vector<std::string> sent = requests();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(asked), sent.end()),
                  book_request("BTC-USDT"));

        // The venue's answers, then the fresh snapshot, which starts a chain of its own.
        push(books_unsubscribe_answer);
        push(books_subscribe_answer);
        push(snapshot(5000));
        push(update({{"8470", "0"}}, {{"8477", "9"}}));
        EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
        expect_books_match();
        expect_one_connection();
    }
    EXPECT_EQ(terminal_.snapshots, 4u);
    EXPECT_EQ(requests().size(), 4u);
}

// A new connection is the last resort: only a request the venue leaves unanswered for ten seconds
// of the adapter's clock restarts the stream, whose new connection brings every book afresh.
TEST_F(OkxBookChain, ARequestTheVenueLeavesUnansweredRestartsTheStream) {
    push(snapshot(10));
    (void)update({{"8476.5", "0"}}, {});  // never delivered
    push(update({{"8476.97", "200"}}, {}));
    EXPECT_EQ(poll(), std::vector<EventKind>{EventKind::BookSnapshot});
    EXPECT_EQ(requests(), book_request("BTC-USDT"));
    *venue_.now += 9'999;
    push(update({{"8470", "1"}}, {}));
    EXPECT_EQ(poll(), std::vector<EventKind>{});
    expect_one_connection();
    *venue_.now += 1;
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::Disconnected, EventKind::Reconnected}));
    EXPECT_TRUE(venue_.streams->connections.at(0)->closed_by_close);
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    // Every channel restored, in one request.
    const std::vector<std::string> restored{
        R"({"op":"subscribe","args":[{"channel":"trades","instId":"BTC-USDT"},{"channel":"books","instId":"BTC-USDT"}]})"};
    EXPECT_EQ(venue_.streams->connections.at(1)->sent, restored);
    push(1, snapshot(5000));
    push(1, update({{"8476.6", "2"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_books_match();
    EXPECT_EQ(venue_.streams->connections.at(1)->sent, restored);
}

// A connection takes 480 subscribe and unsubscribe requests an hour, refusing beyond: a repair
// that the adapter's share of that budget has no room for opens a new connection instead, which
// restores every channel and brings every book afresh.
TEST_F(OkxBookChain, ARepairBeyondTheConnectionsHourlyBudgetOpensANewConnectionInstead) {
    const size_t budget = okx_venue().conduct->spot.windows[0].limit;
    // Two requests went out for the fixture's channels; another market comes and goes, and the
    // trades are asked for again, until one request is left.
    for (size_t spent = 2; spent + 2 < budget; spent += 2) {
        ASSERT_TRUE(venue_.adapter->subscribe_trades(eth_usdt));
        venue_.adapter->unsubscribe(eth_usdt);
    }
    ASSERT_TRUE(venue_.adapter->subscribe_trades(btc_usdt));
    ASSERT_EQ(venue_.streams->connections.at(0)->sent.size(), budget - 1);
    push(snapshot(10));
    (void)update({{"8476.5", "0"}}, {});  // never delivered
    push(update({{"8476.97", "200"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::Disconnected, EventKind::Reconnected}));
    EXPECT_EQ(venue_.streams->connections.at(0)->sent.size(), budget - 1);
    EXPECT_TRUE(venue_.streams->connections.at(0)->closed_by_close);
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    EXPECT_EQ(venue_.streams->connections.at(1)->sent,
              std::vector<std::string>{
                  R"({"op":"subscribe","args":[{"channel":"trades","instId":"BTC-USDT"},{"channel":"books","instId":"BTC-USDT"}]})"});
    push(1, snapshot(5000));
    push(1, update({{"8476.6", "2"}}, {}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
    expect_books_match();
}

// The session: the snapshot, a good update, the venue's update that removes a held level but that
// the adapter refuses, good updates, the venue's fresh snapshot that answers the request for it,
// one more update. The book ends as the venue's, and none of the market's updates comes out
// between the refused one and the fresh snapshot. Where the market does not read, or the text is
// no JSON, every book is asked for again; here that is this one.
TEST_F(OkxBookChain, ARefusedBookMessageResubscribesItsMarketAndTheFreshSnapshotRepairsTheBook) {
    struct Refusal {
        std::string_view kind;
        std::string (*spoil)(std::string);
    };
    // The market's instrument, written as no text: the same spoiling for either market.
    const auto no_instrument = [](std::string t) {
        const size_t at = t.find(R"("instId":")");
        return t.replace(at + 9, t.find('"', at + 10) - at - 8, "null");
    };
    const Refusal refusals[] = {
        {"a negative price beside a removal", [](std::string t) { return replaced(t, R"(["8477.5","4"])", R"(["-5","4"])"); }},
        {"a size that is no number", [](std::string t) { return replaced(t, R"(["8477.5","4"])", R"(["8477.5","four"])"); }},
        {"an unreadable time", [](std::string t) { return replaced(t, R"("ts":"1597026383086")", R"("ts":"1597026383O86")"); }},
        {"a time of the wrong type", [](std::string t) { return replaced(t, R"("ts":"1597026383086")", R"("ts":1597026383086)"); }},
        {"an id of the wrong type",
         [](std::string t) { return replaced(replaced(t, R"("seqId":)", R"("seqId":")"), "}]}", R"("}]})"); }},
        {"levels of the wrong type", [](std::string t) { return replaced(t, R"("asks":[["8477.5","4"]])", R"("asks":{"8477.5":"4"})"); }},
        {"a row of the wrong type", [](std::string t) { return replaced(t, R"("data":[{)", R"("data":[7,{)"); }},
        {"an action of the wrong type", [](std::string t) { return replaced(t, R"("action":"update")", R"("action":["update"])"); }},
        {"an action that is neither", [](std::string t) { return replaced(t, R"("action":"update")", R"("action":"partial")"); }},
        {"an instrument that does not read", no_instrument},
        {"no JSON", [](std::string t) { return replaced(t, "}]}", "}]"); }},
    };
    for (const model::MarketKind market : {model::MarketKind::Spot, model::MarketKind::UsdMFutures}) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(market == model::MarketKind::Spot ? "spot, " : "swap, ") + std::string(refusal.kind));
            start(market);
            push(snapshot(10));
            push(update({{"8476.97", "200"}}, {}));
            const std::vector<std::string> later = session_after_good_update();
            push(refusal.spoil(later[0]));
            push(trade());
            // Asked for on the refusal itself, before any later update could show a gap.
            EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::Trade}));
            EXPECT_EQ(requests(), book_request(inst_));

            // The updates the venue sent before it took the unsubscription, its answers, the fresh book.
            push(later[1]);
            push(later[2]);
            push(books_unsubscribe_answer);
            push(books_subscribe_answer);
            push(snapshot(5000));
            push(update({{"8476.97", "0"}}, {{"8477", "8"}}));
            EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta}));
            expect_books_match();
            expect_one_connection();
            EXPECT_EQ(requests().size(), 2u);
        }
    }
}

TEST_F(OkxBookChain, TheSameSessionWrittenWellSendsNothingMoreAndRestartsNothing) {
    push(snapshot(10));
    push(update({{"8476.97", "200"}}, {}));
    for (const std::string& text : session_after_good_update()) push(text);
    push(trades_message);
    push(update({{"8476.97", "0"}}, {{"8477", "8"}}));
    EXPECT_EQ(poll(), (std::vector<EventKind>{EventKind::BookSnapshot, EventKind::BookDelta, EventKind::BookDelta,
                                              EventKind::BookDelta, EventKind::BookDelta, EventKind::Trade,
                                              EventKind::BookDelta}));
    expect_books_match();
    EXPECT_EQ(requests(), std::vector<std::string>{});
    expect_one_connection();
}

// A book message refused every half second for a minute, the venue answering every request at
// once with a fresh snapshot: the requests back off while the refusals go on (at once, then after
// 1, 2, 4, 8 and 16 s), and the trades between them all come out.
TEST_F(OkxBookChain, ABookMessageRefusedEveryHalfSecondForAMinuteAsksAFewTimesAndEveryTradeComesOut) {
    const std::string refused =
        R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[],"bids":[["-5","1"]],"ts":"1597026383086","checksum":0,"prevSeqId":10,"seqId":11}]})";
    push(snapshot(10));
    size_t trades = 0;
    for (uint64_t at = 0; at < 60'000; at += 500) {
        *venue_.now = test_clock_ms + at;
        const size_t asked = requests().size();
        push(refused);
        push(trades_message);
        for (EventKind kind : poll()) trades += kind == EventKind::Trade ? 1 : 0;
        if (requests().size() > asked) {
            push(books_unsubscribe_answer);
            push(books_subscribe_answer);
            push(snapshot(10));
        }
    }
    EXPECT_EQ(trades, 120u);
    EXPECT_GE(requests().size(), 2 * 2u);
    EXPECT_LE(requests().size(), 2 * 12u);
    expect_one_connection();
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
