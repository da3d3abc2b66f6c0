// The spot book channel's whole book, which the venue sends now and then among the changes,
// marked "full", without "U": it replaces the book the adapter holds, in step or not, needs no
// REST book, and the next change follows on from its "u" as from a REST book's id. A REST book
// the market waited for is asked no more, so none, perhaps older, replaces it afterwards.
#include <algorithm>

#include "gate/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::gate {
namespace gate_full_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;
using model::Event;
using model::EventKind;
using namespace testing;

// `first`: the "U" member with its comma, if the whole book carries one.
std::string full_book(uint64_t id, const VenueBook& book, std::string_view first = "") {
    return R"({"time":1606294790,"time_ms":1606294790236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294790123,"full":true,"s":"BTC_USDT",)" +
           std::string(first) + R"("u":)" + std::to_string(id) + R"(,"b":)" + VenueBook::text_rows(book.bid_texts()) +
           R"(,"a":)" + VenueBook::text_rows(book.ask_texts()) + "}}";
}

std::string change(uint64_t first, uint64_t last, const BookSideTexts& bids, const BookSideTexts& asks) {
    return R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294781123,"e":"depthUpdate","E":1606294781,"s":"BTC_USDT","U":)" +
           std::to_string(first) + R"(,"u":)" + std::to_string(last) + R"(,"b":)" + VenueBook::text_rows(bids) +
           R"(,"a":)" + VenueBook::text_rows(asks) + "}}";
}

std::string rest_book(uint64_t id, const VenueBook& book) {
    return R"({"id":)" + std::to_string(id) + R"(,"current":1606294781236,"update":1606294781000,"bids":)" +
           VenueBook::text_rows(book.bid_texts()) + R"(,"asks":)" + VenueBook::text_rows(book.ask_texts()) + "}";
}

// A spot adapter with BTC_USDT's book subscribed, and the book its events build.
struct FullBooks {
    FullBooks() { EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_usdt)); }

    std::vector<Event> poll(std::vector<std::string> texts) {
        for (std::string& text : texts) venue.streams->connections.at(0)->incoming.push_back(std::move(text));
        std::vector<Event> events = venue.adapter->poll_events();
        held.apply(events);
        return events;
    }
    void expect_held(const VenueBook& book) const {
        EXPECT_EQ(held.bid_texts(), book.bid_texts());
        EXPECT_EQ(held.ask_texts(), book.ask_texts());
    }

    ScriptedGate venue;
    EventsBook held;
};

// Before: a whole book whose "U" followed on was laid over the book held, whose levels stayed
// under the new ones with a bid above the ask; one without "U" was refused and the REST book
// asked. Either way it now replaces the book, without a REST book, and the changes go on from it.
TEST(GateFullBooks, TheWholeBookReplacesTheBookHeldWithOrWithoutAFirstId) {
    for (std::string_view first : {"", R"("U":103,)"}) {
        SCOPED_TRACE(first.empty() ? "without U" : "with a U that follows on");
        FullBooks books;
        VenueBook book;
        book.set_bids({{"100.0", "1"}, {"99.0", "2"}});
        book.set_asks({{"101.0", "3"}});
        books.venue.reply(rest_book(100, book));
        EXPECT_EQ(books.poll({change(101, 102, book.set_bids({{"99.5", "5"}}), {})}).size(), 2u);

        // The venue's book has moved up: none of the levels held is in it.
        VenueBook moved;
        moved.set_bids({{"101.5", "1"}, {"101.0", "2"}});
        moved.set_asks({{"102.0", "3"}});
        EXPECT_EQ(books.poll({full_book(110, moved, first)}),
                  (std::vector<Event>{Event{model::OrderBookSnapshot{
                      btc_usdt, 110, {{dec("101.5"), dec("1")}, {dec("101.0"), dec("2")}}, {{dec("102.0"), dec("3")}},
                      1'606'294'790'123}}}));
        books.expect_held(moved);
        ASSERT_FALSE(books.held.bids.empty());
        EXPECT_LT(books.held.bids.begin()->first, books.held.asks.begin()->first);

        EXPECT_EQ(books.poll({change(111, 111, {}, moved.set_asks({{"102.5", "4"}}))}).size(), 1u);
        books.expect_held(moved);
        EXPECT_EQ(books.venue.rest->sent.size(), 1u);
    }
}

// A whole book before any change starts the book: no REST book. A change it already holds is
// dropped, one that straddles its id or starts right after it applies, and a break after it asks
// the REST book, as after a REST book.
TEST(GateFullBooks, TheWholeBookNeedsNoRestBookAndTheChangesFollowOnFromItsId) {
    FullBooks books;
    VenueBook book;
    book.set_bids({{"100.0", "1"}});
    book.set_asks({{"101.0", "3"}});
    const std::vector<Event> events =
        books.poll({full_book(200, book), change(195, 200, {{"90.0", "9"}}, {}),
                    change(199, 201, book.set_bids({{"99.0", "2"}}), {}), change(202, 202, {}, book.set_asks({{"101.0", "4"}}))});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), EventKind::BookSnapshot);
    EXPECT_EQ(std::get<model::BookDelta>(events[1].value).final_update_id, 201u);
    EXPECT_EQ(std::get<model::BookDelta>(events[2].value).final_update_id, 202u);
    books.expect_held(book);
    EXPECT_TRUE(books.venue.rest->sent.empty());

    book.set_bids({{"98.0", "1"}});  // in the change 203, which never comes
    books.venue.reply(rest_book(204, book));
    books.poll({change(204, 205, {}, book.set_asks({{"102.0", "1"}}))});
    books.expect_held(book);
    EXPECT_EQ(books.venue.rest->sent.size(), 1u);
}

// A book out of step waits for its REST book: the whole book that comes first puts it in step.
// Before it in the same poll or while a failed REST book's back-off runs, the REST book is then
// asked no more, and the older one the venue would now serve never replaces the whole book.
TEST(GateFullBooks, TheWholeBookSettlesTheRestBookABookOutOfStepWaitsFor) {
    const auto refused = [](uint64_t id) { return change(id, id, {{"-5", "1"}}, {}); };
    FullBooks books;
    VenueBook book;
    book.set_bids({{"100.0", "1"}});
    book.set_asks({{"101.0", "3"}});
    books.venue.reply(rest_book(100, book));
    books.poll({change(101, 101, book.set_bids({{"99.0", "2"}}), {})});
    ASSERT_EQ(books.venue.rest->sent.size(), 1u);

    // The refused change and the whole book in one poll: the REST book it owed is not asked.
    books.venue.reply(rest_book(101, VenueBook{}));  // older than the whole book
    book.set_bids({{"100.0", "0"}});
    books.poll({refused(102), full_book(103, book)});
    books.expect_held(book);
    EXPECT_EQ(books.venue.rest->sent.size(), 1u);

    // A refused change whose REST book fails; the whole book comes while its back-off runs.
    books.venue.rest->results.clear();
    books.venue.reply(R"({"label":"SERVER_ERROR","message":"busy"})", 500);
    *books.venue.clock_ms += 100;
    books.poll({refused(104)});
    ASSERT_EQ(books.venue.rest->sent.size(), 2u);
    *books.venue.clock_ms += 100;
    book.set_asks({{"101.0", "0"}, {"101.5", "2"}});
    books.poll({full_book(106, book)});
    books.venue.reply(rest_book(103, VenueBook{}));
    for (int i = 0; i < 60; ++i) {
        *books.venue.clock_ms += 1'000;
        books.poll({});
    }
    books.poll({change(107, 107, book.set_bids({{"98.5", "1"}}), {})});
    books.expect_held(book);
    EXPECT_EQ(books.venue.rest->sent.size(), 2u);
}

}  // namespace gate_full_books_test
}  // namespace tarvex::exchanges::gate
