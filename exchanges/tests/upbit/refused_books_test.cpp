// An orderbook message that does not read, whatever part of it fails (a unit's field, its time,
// its market, a member of the wrong kind), is skipped whole: none of its levels reaches the book.
// Every message holds the whole book, so the next one puts the book right by itself; nothing is
// asked of the venue again (no send, no REST fetch, no new connection), and trades go on
// throughout. A thin book's empty slot sides (price 0 and size 0) stay no level and no fault.
#include <functional>

#include "tarvex/model/decimal_arith.hpp"
#include "upbit/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_refused_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SessionTally;
using exchanges::testing::VenueBook;
using model::Event;
using namespace testing;

// The parts of an orderbook message a refusal changes, as they stand in the text.
struct OrderbookParts {
    std::string code = R"("KRW-BTC")";
    std::string time;
    std::string units;
    std::string total_ask_size;
    std::string total_bid_size;
};

std::string unit_text(std::string_view ask_price, std::string_view bid_price, std::string_view ask_size, std::string_view bid_size) {
    return R"({"ask_price":)" + std::string(ask_price) + R"(,"bid_price":)" + std::string(bid_price) + R"(,"ask_size":)" +
           std::string(ask_size) + R"(,"bid_size":)" + std::string(bid_size) + "}";
}

std::string total_size(const BookSideTexts& side) {
    model::Decimal total;
    for (const auto& level : side) total = *model::checked_add(total, *model::Decimal::parse(level.second));
    return total.to_string();
}

// The venue's units: the n-th best bid beside the n-th best ask, the shorter side's slots empty.
OrderbookParts parts_of(const VenueBook& book, int64_t time) {
    const BookSideTexts bids = book.bid_texts();
    const BookSideTexts asks = book.ask_texts();
    std::string units = "[";
    for (size_t i = 0; i < std::max(bids.size(), asks.size()); ++i) {
        const auto& [bid_price, bid_size] = i < bids.size() ? bids[i] : std::pair<std::string, std::string>{"0", "0"};
        const auto& [ask_price, ask_size] = i < asks.size() ? asks[i] : std::pair<std::string, std::string>{"0", "0"};
        units += (i > 0 ? "," : "") + unit_text(ask_price, bid_price, ask_size, bid_size);
    }
    return OrderbookParts{R"("KRW-BTC")", std::to_string(time), units + "]", total_size(asks), total_size(bids)};
}

std::string orderbook_of(const OrderbookParts& p) {
    return R"({"type":"orderbook","code":)" + p.code + R"(,"timestamp":)" + p.time + R"(,"total_ask_size":)" + p.total_ask_size +
           R"(,"total_bid_size":)" + p.total_bid_size + R"(,"orderbook_units":)" + p.units + R"(,"stream_type":"REALTIME","level":0})";
}

std::string trade_of(int n) {
    return R"({"type":"trade","code":"KRW-BTC","timestamp":)" + std::to_string(1676965262177 + n) +
           R"(,"trade_date":"2023-02-21","trade_time":"07:41:02","trade_timestamp":)" + std::to_string(1676965262139 + n) +
           R"(,"trade_price":)" + std::to_string(31883000 + n % 7 * 1000) +
           R"(,"trade_volume":0.03339127,"ask_bid":"BID","prev_closing_price":31856000.00000000,"change":"RISE","change_price":27000.00000000,"sequential_id":)" +
           std::to_string(1676965262139000 + n) + R"(,"stream_type":"REALTIME"})";
}

// A refusal kind: what it does to the well-written message.
struct Refusal {
    std::string_view name;
    std::function<void(OrderbookParts&)> spoil;
};

void add_unit(OrderbookParts& p, std::string_view unit) { p.units.insert(p.units.size() - 1, std::string(",") + std::string(unit)); }

const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> table = {
        {"a negative price", [](OrderbookParts& p) { add_unit(p, unit_text("0", "-5", "0", "1")); }},
        {"a size that is no number", [](OrderbookParts& p) { add_unit(p, unit_text("0", "98.5", "0", R"("1.5x")")); }},
        {"a size that is a member of the wrong kind", [](OrderbookParts& p) { add_unit(p, unit_text("0", "98.5", "0", "true")); }},
        {"a negative size", [](OrderbookParts& p) { add_unit(p, unit_text("0", "98.5", "0", "-1")); }},
        {"a unit that is no object", [](OrderbookParts& p) { add_unit(p, "[0,98.5,0,1]"); }},
        {"a time written as text", [](OrderbookParts& p) { p.time = '"' + p.time + '"'; }},
        {"a time with a fraction", [](OrderbookParts& p) { p.time += ".5"; }},
        {"a time of -0", [](OrderbookParts& p) { p.time = "-0"; }},
        {"a market code of the wrong kind", [](OrderbookParts& p) { p.code = "5"; }},
        {"units that are no list", [](OrderbookParts& p) { p.units = "{}"; }},
    };
    return table;
}

// The venue's book at each step of the session, the messages it sends, and what the adapter gave.
struct Session {
    Session() {
        EXPECT_TRUE(venue.adapter->subscribe_trades(btc_krw));
        EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_krw));
        subscriptions = stream().sent;
    }

    ConnectionScript& stream() { return *venue.streams->connections.at(0); }

    OrderbookParts parts() { return parts_of(book, 1676965262225 + ++step); }

    // One poll after the venue pushed `orderbook` and a trade, its events applied to the held book.
    std::vector<Event> poll(const std::string& orderbook) {
        stream().incoming.emplace_back(std::optional<std::string>(orderbook));
        stream().incoming.emplace_back(std::optional<std::string>(trade_of(trades_sent++)));
        std::vector<Event> events = venue.adapter->poll_events();
        tally.take(events);
        return events;
    }
    std::vector<Event> poll_book() { return poll(orderbook_of(parts())); }

    static size_t snapshots_in(const std::vector<Event>& events) {
        return static_cast<size_t>(std::ranges::count_if(
            events, [](const Event& e) { return std::holds_alternative<model::OrderBookSnapshot>(e.value); }));
    }

    // Nothing was asked of the venue again: no text but the subscriptions, no REST request, one
    // connection that is still open.
    void expect_nothing_asked() {
        EXPECT_EQ(stream().sent, subscriptions);
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_EQ(venue.streams->connections.size(), 1u);
        EXPECT_FALSE(stream().closed_by_close);
        EXPECT_EQ(tally.reconnections, 0u);
        EXPECT_EQ(tally.trades, static_cast<size_t>(trades_sent));
    }

    ScriptedUpbit venue;
    std::vector<std::string> subscriptions;
    VenueBook book;
    SessionTally tally;
    int64_t step = 0;
    int trades_sent = 0;
};

// Book, a book, the refused message (whose book also took away a held level), more books, one
// more: the held book ends as the venue's, nothing of the refused message comes out, and the same
// session with that message written well shows it and differs in nothing else.
TEST(UpbitRefusedBooks, ARefusedOrderbookMessageIsSkippedWholeAndTheNextIsTheVenuesBook) {
    std::vector<const Refusal*> kinds{nullptr};
    for (const Refusal& refusal : refusals()) kinds.push_back(&refusal);
    for (const Refusal* refusal : kinds) {
        SCOPED_TRACE(refusal != nullptr ? refusal->name : "written well");
        Session s;
        s.book.set_bids({{"31880000", "0.12345"}, {"31879000", "0.5"}});
        s.book.set_asks({{"31883000", "0.0211"}});
        EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
        s.book.set_bids({{"31880000", "0.2"}});
        s.book.set_asks({{"31884000", "1.5"}});
        EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);

        // The venue's book loses the bid at 31880000; the message that says so is spoilt.
        s.book.set_bids({{"31880000", "0"}, {"31879000", "0.75"}});
        OrderbookParts spoilt = s.parts();
        if (refusal != nullptr) refusal->spoil(spoilt);
        const std::string refused = orderbook_of(spoilt);
        if (refusal != nullptr) {
            EXPECT_EQ(upbit_decode_message(refused), std::nullopt) << refused;
            EXPECT_EQ(upbit_scan_hot_message(refused), std::nullopt) << refused;
        }
        const BookSideTexts bids_before = s.tally.held.bid_texts();
        EXPECT_EQ(s.snapshots_in(s.poll(refused)), refusal != nullptr ? 0u : 1u) << refused;
        EXPECT_EQ(s.tally.held.bid_texts(), refusal != nullptr ? bids_before : s.book.bid_texts());

        s.book.set_asks({{"31884000", "4"}, {"31885000", "1"}});
        EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
        s.book.set_bids({{"31878000", "1"}});
        s.book.set_asks({{"31883000", "0"}});
        EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);
        s.book.set_bids({{"31879000", "3"}});
        EXPECT_EQ(s.snapshots_in(s.poll_book()), 1u);

        EXPECT_EQ(s.tally.held.bid_texts(), s.book.bid_texts());
        EXPECT_EQ(s.tally.held.ask_texts(), s.book.ask_texts());
        EXPECT_EQ(s.tally.held.snapshots, refusal != nullptr ? 5u : 6u);
        s.expect_nothing_asked();
    }
}

// A refused message every half second for a minute, a trade after each: no resync of any kind and
// every trade out. The adapter has nothing to pace: it asks for no book, since the next message
// is one, and its stream path reads no clock.
TEST(UpbitRefusedBooks, ARefusedMessageEveryHalfSecondForAMinuteAsksNothingAndLosesNoTrade) {
    Session s;
    s.book.set_bids({{"31880000", "1"}});
    s.book.set_asks({{"31883000", "1"}});
    s.poll_book();
    for (int i = 0; i < 120; ++i) {
        *s.venue.clock += 500;
        s.book.set_bids({{std::to_string(31870000 + i % 10 * 1000), std::to_string(1 + i % 3)}});
        OrderbookParts spoilt = s.parts();
        refusals()[static_cast<size_t>(i) % refusals().size()].spoil(spoilt);
        ASSERT_EQ(s.snapshots_in(s.poll(orderbook_of(spoilt))), 0u) << i;
    }
    EXPECT_EQ(s.tally.held.bid_texts(), (BookSideTexts{{"31880000", "1"}}));
    s.expect_nothing_asked();
    EXPECT_EQ(s.tally.trades, 121u);
    // The first message that reads is shown at once.
    s.poll_book();
    EXPECT_EQ(s.tally.held.bid_texts(), s.book.bid_texts());
    EXPECT_EQ(s.tally.held.ask_texts(), s.book.ask_texts());
    s.expect_nothing_asked();
}

}  // namespace upbit_refused_books_test
}  // namespace tarvex::exchanges::upbit
