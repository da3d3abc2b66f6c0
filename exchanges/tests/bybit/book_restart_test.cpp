// A venue that restarts its book mid-stream over a scripted connector: the message with update
// id 1 holds the whole new book, whatever its type says, and replaces the old one, so the book
// the terminal holds matches the venue's level by level.
#include "bybit/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_book_restart_test {

using model::Event;
using model::EventKind;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

// The book message of these two sides.
std::string book_message(std::string_view type, uint64_t u, const BookSideTexts& bids, const BookSideTexts& asks,
                         bool ts_first = false) {
    return book_stream_message(type, u, R"("b":)" + VenueBook::text_rows(bids) + R"(,"a":)" + VenueBook::text_rows(asks),
                               ts_first);
}

TEST(BybitBookRestart, ADeltaWithUpdateIdOneReplacesTheBookThroughEitherReader) {
    for (const bool ts_first : {false, true}) {
        SCOPED_TRACE(ts_first);
        ScriptedBybit venue;
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        VenueBook book;
        EventsBook terminal;
        const auto push = [&](std::string text) {
            venue.streams->connections.at(0)->incoming.push_back(std::optional<std::string>(std::move(text)));
        };
        push(book_message("snapshot", 18521288, book.set_bids({{"16493.50", "0.006"}, {"16493.00", "0.100"}}),
                          book.set_asks({{"16611.00", "0.029"}, {"16612.00", "0.213"}})));
        push(book_message("delta", 18521289, book.set_bids({{"16493.00", "0"}}), book.set_asks({{"16610.00", "1.000"}})));
        terminal.apply(venue.adapter->poll_events());

        // The venue restarts: its new book is sent as a delta of update id 1, none of the old
        // levels removed one by one.
        VenueBook restarted;
        push(book_message("delta", 1, restarted.set_bids({{"16490.00", "2.000"}}),
                          restarted.set_asks({{"16600.00", "0.500"}, {"16601.00", "0.700"}}), ts_first));
        push(book_message("delta", 2, restarted.set_bids({{"16491.00", "0.300"}}), {}));
        const std::vector<Event> events = venue.adapter->poll_events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind(), EventKind::BookSnapshot);
        EXPECT_EQ(std::get<model::OrderBookSnapshot>(events[0].value).last_update_id, 1u);
        EXPECT_EQ(events[1].kind(), EventKind::BookDelta);
        terminal.apply(events);
        EXPECT_EQ(terminal.bid_texts(), restarted.bid_texts());
        EXPECT_EQ(terminal.ask_texts(), restarted.ask_texts());
        EXPECT_EQ(terminal.snapshots, 2u);
    }
}

}  // namespace bybit_book_restart_test
}  // namespace tarvex::exchanges::bybit
