// The books kept in step by the venue's numbering, as the venue streams them today without a
// checksum: each update names the "seq" before it as its "pseq", and one that does not (an update
// lost, one out of order, the numbering begun afresh, an update before any snapshot) has the
// adapter ask the venue for that book afresh, nothing of it coming out until the venue's snapshot
// has. Rows that still carry a checksum are checked by it besides.
#include "bitget/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_book_sequence_test {

using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;
using exchanges::testing::EventsBook;

constexpr std::string_view mav_books_arg = R"({"instType":"USDT-FUTURES","channel":"books","instId":"MAVUSDT"})";

// A "books" message of MAVUSDT with one row, its numbers given by `numbers` ("" for none).
std::string mav_books(std::string_view action, std::string_view numbers, std::string_view bids = R"([["0.01036","1"]])") {
    return R"({"action":")" + std::string(action) + R"(","arg":)" + std::string(mav_books_arg) +
           R"(,"data":[{"asks":[],"bids":)" + std::string(bids) + R"(,"ts":"1789456512452")" +
           (numbers.empty() ? "" : ",") + std::string(numbers) + R"(}],"ts":1789456512453})";
}
std::string mav_request(std::string_view op) { return R"({"op":")" + std::string(op) + R"(","args":[)" + std::string(mav_books_arg) + "]}"; }
std::string mav_answer(std::string_view op) { return R"({"event":")" + std::string(op) + R"(","arg":)" + std::string(mav_books_arg) + "}"; }

size_t books_out(const std::vector<Event>& events) {
    return static_cast<size_t>(std::ranges::count_if(events, [](const Event& e) {
        return e.kind() == EventKind::BookSnapshot || e.kind() == EventKind::BookDelta;
    }));
}

// A futures adapter streaming MAVUSDT's book, and the terminal's book as its events build it.
class Session {
public:
    Session() : venue(config_for(MarketKind::UsdMFutures)) { EXPECT_TRUE(venue.adapter->subscribe_order_book(mav_usdt)); }

    std::vector<Event> poll(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) venue.streams->connections.back()->incoming.push_back(text);
        std::vector<Event> events = venue.adapter->poll_events();
        book.apply(events);
        return events;
    }
    // What went out after the subscription.
    std::vector<std::string> asked() const {
        const std::vector<std::string>& sent = venue.streams->connections.at(0)->sent;
        return {sent.begin() + 1, sent.end()};
    }
    const std::vector<std::string> repair{mav_request("unsubscribe"), mav_request("subscribe")};

    ScriptedBitget venue;
    EventsBook book;
};

TEST(BitgetBookSequence, TheVenuesChainPassesWholeAndAsksForNothing) {
    Session session;
    const std::vector<Event> events = session.poll({std::string(chain_snapshot_message), std::string(chain_update_message),
                                                    std::string(chain_next_update_message)});
    std::vector<Event> venue_events;
    for (std::string_view text : {chain_snapshot_message, chain_update_message, chain_next_update_message}) {
        auto decoded = bitget_decode_message(text, symbol_map({{"MAVUSDT", mav_usdt}}), {});
        ASSERT_TRUE(decoded) << text;
        venue_events.insert(venue_events.end(), decoded->begin(), decoded->end());
    }
    EXPECT_EQ(events, venue_events);
    EXPECT_TRUE(session.asked().empty());
    EXPECT_EQ(session.book.bid_texts(),
              (exchanges::testing::BookSideTexts{{"0.01038", "4311.15"}, {"0.01037", "175152.28"}, {"0.01036", "463711.3"},
                                                 {"0.01035", "175053.47"}, {"0.00519", "30828.52"}}));
}

// A snapshot, an update lost on its way, then the next update: it is not laid on the book that
// missed the one before, the book is asked for afresh at once, and the venue's snapshot puts it
// right, the numbering going on from that snapshot.
TEST(BitgetBookSequence, AnUpdateLostIsSeenAtTheNextOneAndTheBookAskedForAfresh) {
    Session session;
    EXPECT_EQ(books_out(session.poll({std::string(chain_snapshot_message)})), 1u);
    EXPECT_EQ(books_out(session.poll({std::string(chain_next_update_message)})), 0u);
    EXPECT_EQ(session.asked(), session.repair);
    // Until the venue's snapshot, nothing of the book comes out, and nothing more is asked.
    EXPECT_EQ(books_out(session.poll({mav_books("update", R"("seq":427583480700,"pseq":427583480664)")})), 0u);
    EXPECT_EQ(session.asked(), session.repair);
    const std::string fresh = mav_books(
        "snapshot", R"("seq":427583480700,"pseq":0)",
        R"([["0.01038","4311.15"],["0.01037","175152.28"],["0.01036","1"],["0.01035","175053.47"],["0.00519","30828.52"]])");
    const std::vector<Event> answered =
        session.poll({mav_answer("unsubscribe"), mav_answer("subscribe"), fresh,
                      mav_books("update", R"("seq":427583480712,"pseq":427583480700)", R"([["0.00519","0"]])")});
    EXPECT_EQ(books_out(answered), 2u);
    EXPECT_EQ(session.book.bid_texts(), (exchanges::testing::BookSideTexts{
                                            {"0.01038", "4311.15"}, {"0.01037", "175152.28"}, {"0.01036", "1"}, {"0.01035", "175053.47"}}));
    EXPECT_EQ(session.asked(), session.repair);
    EXPECT_EQ(session.venue.streams->connections.size(), 1u);
}

// Each case: the rows after the subscription, as messages, how many of their book events come out,
// and whether the book is asked for afresh.
struct Case {
    std::string_view rule;
    std::vector<std::string> texts;
    size_t out;
    bool asked;
};

std::vector<Case> cases() {
    const std::string snapshot = mav_books("snapshot", R"("seq":100,"pseq":0)");
    const auto update = [](std::string_view numbers) { return mav_books("update", numbers); };
    return {
        {"the first update's numbers hold the snapshot's", {snapshot, update(R"("seq":110,"pseq":90)")}, 2, false},
        {"the first update follows the snapshot", {snapshot, update(R"("seq":110,"pseq":100)")}, 2, false},
        {"the first update ends at the snapshot", {snapshot, update(R"("seq":100,"pseq":90)")}, 2, false},
        {"the first update begins after the snapshot", {snapshot, update(R"("seq":110,"pseq":101)")}, 1, true},
        {"the first update ends before the snapshot", {snapshot, update(R"("seq":99,"pseq":80)")}, 1, true},
        {"each update names the one before", {snapshot, update(R"("seq":110,"pseq":100)"), update(R"("seq":125,"pseq":110)")}, 3, false},
        {"an update is missing", {snapshot, update(R"("seq":110,"pseq":100)"), update(R"("seq":125,"pseq":111)")}, 2, true},
        {"an update comes again", {snapshot, update(R"("seq":110,"pseq":100)"), update(R"("seq":110,"pseq":100)")}, 2, true},
        {"the venue's numbering begins afresh", {snapshot, update(R"("seq":110,"pseq":100)"), update(R"("seq":3,"pseq":0)")}, 2, true},
        {"an update before any snapshot", {update(R"("seq":110,"pseq":100)"), snapshot}, 1, true},
        {"an update without numbers before any snapshot", {update(""), snapshot}, 1, true},
        // A float would hold 2^53 + 1 as 2^53 and see no break.
        {"numbers past 2^53 one apart",
         {mav_books("snapshot", R"("seq":9007199254740990,"pseq":0)"), update(R"("seq":9007199254740993,"pseq":9007199254740990)"),
          update(R"("seq":9007199254740999,"pseq":9007199254740992)")},
         2, true},
        {"numbers past 2^53 as texts of digits",
         {mav_books("snapshot", R"("seq":"1483653649371725838","pseq":"0")"),
          update(R"("seq":1483653649791156272,"pseq":"1483653649371725838")"),
          update(R"("seq":"1483653649791156273","pseq":1483653649791156272)")},
         3, false},
        {"a snapshot whose pseq is not 0 is whole all the same",
         {mav_books("snapshot", R"("seq":100,"pseq":7)"), update(R"("seq":110,"pseq":100)")}, 2, false},
        {"without a pseq, each seq above the last", {snapshot, update(R"("seq":105)"), update(R"("seq":106)")}, 3, false},
        {"without a pseq, a seq again", {snapshot, update(R"("seq":105)"), update(R"("seq":105)")}, 2, true},
        {"without a pseq, a seq back", {snapshot, update(R"("seq":105)"), update(R"("seq":104)")}, 2, true},
        {"without a pseq, the snapshot's seq again", {snapshot, update(R"("seq":100)")}, 1, true},
        {"rows without numbers say nothing of the next", {mav_books("snapshot", ""), update(""), update(R"("seq":9,"pseq":4)"),
                                                          update(R"("seq":12,"pseq":9)")}, 4, false},
    };
}

TEST(BitgetBookSequence, AnUpdateThatDoesNotFollowTheVenuesNumberingHasTheBookAskedForAfresh) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.rule);
        Session session;
        size_t out = 0;
        for (const std::string& text : c.texts) out += books_out(session.poll({text}));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(session.asked(), c.asked ? session.repair : std::vector<std::string>{});
    }
}

// `text` with `from` (which it holds) replaced by `to`.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    out.replace(out.find(from), from.size(), to);
    return out;
}

// Rows that carry a checksum are checked by it besides their numbers. A book whose snapshot came
// without a checksum holds no copy to check one against: an update that carries one has the book
// asked for afresh, and from the snapshot that answers, its checksums are checked.
TEST(BitgetBookSequence, ARowWithAChecksumIsCheckedByItBesidesItsNumbers) {
    ScriptedBitget venue;
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ConnectionScript& stream = *venue.streams->connections.at(0);
    const std::string arg = R"({"instType":"SPOT","channel":"books","instId":"BTCUSDT"})";
    const std::vector<std::string> answers{R"({"event":"unsubscribe","arg":)" + arg + "}",
                                           R"({"event":"subscribe","arg":)" + arg + "}"};
    // Each poll a few seconds on, past the pacing of the repairs; `answered`: the venue's answers
    // to the repair asked at the poll before come first.
    const auto poll = [&](bool answered, const std::vector<std::string>& texts) {
        *venue.now_ms += 5'000;
        if (answered)
            for (const std::string& answer : answers) stream.incoming.push_back(answer);
        for (const std::string& text : texts) stream.incoming.push_back(text);
        return books_out(venue.adapter->poll_events());
    };
    const std::string snapshot(books_snapshot_message), update(books_update_message);
    const std::string unchecked = replaced(snapshot, R"("checksum":-1422482040,"seq":123)", R"("seq":122)");
    EXPECT_EQ(poll(false, {unchecked, update}), 1u);
    EXPECT_EQ(stream.sent, (std::vector<std::string>{R"({"op":"subscribe","args":[)" + arg + "]}",
                                                     R"({"op":"unsubscribe","args":[)" + arg + "]}",
                                                     R"({"op":"subscribe","args":[)" + arg + "]}"}));
    // A checksum that matches does not mend a break in the numbers: the snapshot's seq again.
    EXPECT_EQ(poll(true, {snapshot, replaced(update, R"("seq":124)", R"("seq":123)")}), 1u);
    EXPECT_EQ(stream.sent.size(), 5u);
    // Nor do the numbers mend a checksum that does not match.
    EXPECT_EQ(poll(true, {snapshot, replaced(update, "-306279066", "-306279067")}), 1u);
    EXPECT_EQ(stream.sent.size(), 7u);
    EXPECT_EQ(poll(true, {snapshot, update}), 2u);
    EXPECT_EQ(stream.sent.size(), 7u);
}

}  // namespace bitget_book_sequence_test
}  // namespace tarvex::exchanges::bitget
