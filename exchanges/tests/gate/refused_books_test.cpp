// A book update the adapter refuses leaves its book out of step until the venue's next REST
// book, asked at the first poll its pacing allows whether or not another delta comes, in each
// market's own message shapes: the session ends with the venue's book, no delta of the market
// comes out between the refusal and that book, the same session written well fetches nothing
// more, and refusals that go on are paced while the trades keep flowing.
#include <algorithm>
#include <optional>

#include "gate/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::gate {
namespace gate_refused_books_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;
using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;

std::string futures_rows(const BookSideTexts& levels) {
    std::string out = "[";
    for (const auto& [price, size] : levels) out += (out.size() > 1 ? R"(,{"p":")" : R"({"p":")") + price + R"(","s":)" + size + "}";
    return out + "]";
}

std::string spot_update(uint64_t id, const BookSideTexts& bids, const BookSideTexts& asks) {
    const std::string n = std::to_string(id);
    return R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294781123,"e":"depthUpdate","E":1606294781,"s":"BTC_USDT","U":)" +
           n + R"(,"u":)" + n + R"(,"b":)" + VenueBook::text_rows(bids) + R"(,"a":)" + VenueBook::text_rows(asks) + "}}";
}

std::string futures_update(uint64_t id, const BookSideTexts& bids, const BookSideTexts& asks) {
    const std::string n = std::to_string(id);
    return R"({"time":1615366381,"time_ms":1615366381123,"channel":"futures.order_book_update","event":"update","result":{"t":1615366381417,"s":"BTC_USDT","U":)" +
           n + R"(,"u":)" + n + R"(,"b":)" + futures_rows(bids) + R"(,"a":)" + futures_rows(asks) + "}}";
}

std::string spot_rest_book(uint64_t id, const VenueBook& book) {
    return R"({"id":)" + std::to_string(id) + R"(,"current":1606294781236,"update":1606294781000,"bids":)" +
           VenueBook::text_rows(book.bid_texts()) + R"(,"asks":)" + VenueBook::text_rows(book.ask_texts()) + "}";
}

std::string futures_rest_book(uint64_t id, const VenueBook& book) {
    return R"({"id":)" + std::to_string(id) + R"(,"bids":)" + futures_rows(book.bid_texts()) + R"(,"asks":)" +
           futures_rows(book.ask_texts()) + "}";
}

// One book market's texts: its stream's book updates and its REST book, written from the venue's
// (price, size) texts (whole sizes, which both markets write alike), and a trade message.
struct BookMarket {
    const char* name;
    MarketKind market;
    std::string (*update)(uint64_t id, const BookSideTexts& bids, const BookSideTexts& asks);
    std::string (*rest_book)(uint64_t id, const VenueBook& book);
    std::string_view trade;
    size_t trades_per_message;
};

const BookMarket spot{"spot", MarketKind::Spot, spot_update, spot_rest_book, spot_trade_ms_message, 1};
const BookMarket futures{"futures", MarketKind::UsdMFutures, futures_update, futures_rest_book, futures_trades_message, 2};

// `text` with its first `from` written as `to`; unchanged for an empty `from`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// How the update that removes the bid 100.0 and sets 98.0 is spoiled, in each market's shape;
// an empty `from` leaves it written well. Without a futures pair the kind is the spot rows'.
struct Refusal {
    const char* kind;
    std::string_view spot_from, spot_to;
    std::string_view futures_from, futures_to;
};

const Refusal refusals[] = {
    {"written well", "", "", "", ""},
    {"a negative price beside the removal", R"(["98.0","4"])", R"(["-5","4"])", R"({"p":"98.0","s":4})", R"({"p":"-5","s":4})"},
    {"a size that is no number", R"(["98.0","4"])", R"(["98.0","four"])", R"({"p":"98.0","s":4})", R"({"p":"98.0","s":"four"})"},
    {"an unreadable time", R"("t":1606294781123)", R"("t":"soon")", R"("t":1615366381417)", R"("t":"soon")"},
    {"an update id of the wrong type", R"("u":102)", R"("u":102.5)", R"("u":102)", R"("u":102.5)"},
    {"a side of the wrong type", R"("a":[])", R"("a":{})", R"("a":[])", R"("a":{})"},
    {"a row that is no object", "", "", R"({"p":"98.0","s":4})", R"(["98.0",4])"},
    {"a row without its price", "", "", R"({"p":"98.0","s":4})", R"({"s":4})"},
    // Without a market that reads, every book of the stream is out of step, this one too.
    {"a market that does not read", R"("s":"BTC_USDT")", R"("s":null)", R"("s":"BTC_USDT")", R"("s":null)"},
    {"no JSON", R"("a":[]}})", R"("a":[]})", R"("a":[]}})", R"("a":[]})"},
};

// Before: the refused update was dropped and the book went on without it, holding the bid 100.0
// the venue had removed and lacking 98.0; a futures row that did not read was passed over and
// the rest of its update applied. The book is now out of step from the refused update on, and the
// same poll asks the venue's REST book, without waiting for another delta; no delta comes out
// before it, and every one after it.
TEST(GateRefusedBooks, ARefusedUpdateLeavesTheBookOutOfStepUntilTheVenuesRestBook) {
    for (const BookMarket* market : {&spot, &futures}) {
        for (const Refusal& refusal : refusals) {
            const bool on_futures = market == &futures;
            const std::string_view from = on_futures ? refusal.futures_from : refusal.spot_from;
            const bool written_well = refusal.futures_from.empty();
            if (from.empty() && !written_well) continue;  // a kind of the other market's rows
            SCOPED_TRACE(std::string(market->name) + ": " + refusal.kind);
            ScriptedGate venue(market->market);
            ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
            auto& incoming = venue.streams->connections.at(0)->incoming;
            VenueBook book;
            book.set_bids({{"100.0", "1"}, {"99.0", "2"}});
            book.set_asks({{"101.0", "3"}});
            venue.reply(market->rest_book(100, book));

            EventsBook held;
            std::vector<Event> since_refusal;
            const auto poll = [&](std::vector<std::string> texts) {
                for (std::string& text : texts) incoming.push_back(std::move(text));
                const std::vector<Event> events = venue.adapter->poll_events();
                held.apply(events);
                return events;
            };
            EXPECT_EQ(poll({market->update(101, book.set_bids({{"99.5", "5"}}), {})}).size(), 2u);
            const std::string update = market->update(102, book.set_bids({{"100.0", "0"}, {"98.0", "4"}}), {});
            venue.reply(market->rest_book(102, book));  // the venue's book as the update left it
            since_refusal = poll({replaced(update, from, on_futures ? refusal.futures_to : refusal.spot_to)});
            const std::vector<std::string> deltas{market->update(103, {}, book.set_asks({{"102.0", "6"}})),
                                                  market->update(104, book.set_bids({{"99.0", "7"}}), {})};
            for (const Event& event : poll(deltas)) since_refusal.push_back(event);
            for (const Event& event : poll({market->update(105, {}, book.set_asks({{"101.0", "0"}}))}))
                since_refusal.push_back(event);

            EXPECT_EQ(held.bid_texts(), book.bid_texts());
            EXPECT_EQ(held.ask_texts(), book.ask_texts());
            EXPECT_EQ(venue.rest->sent.size(), written_well ? 1u : 2u);
            if (written_well) continue;
            const auto snapshot = std::ranges::find(since_refusal, EventKind::BookSnapshot, &Event::kind);
            ASSERT_NE(snapshot, since_refusal.end());
            EXPECT_TRUE(std::none_of(since_refusal.begin(), snapshot,
                                     [](const Event& event) { return event.kind() == EventKind::BookDelta; }));
        }
    }
}

// Before: the REST book waited for the market's next delta, so a quiet market went on showing
// the level the venue had removed. A refused update that removed a level, then no update for
// 30 s: the venue's REST book is asked within a second, once, and held right after its answer.
TEST(GateRefusedBooks, AQuietMarketHasItsBookAskedWithinASecondOfARefusedRemoval) {
    for (const BookMarket* market : {&spot, &futures}) {
        SCOPED_TRACE(market->name);
        ScriptedGate venue(market->market);
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& incoming = venue.streams->connections.at(0)->incoming;
        VenueBook book;
        book.set_bids({{"100.0", "1"}, {"99.0", "2"}});
        book.set_asks({{"101.0", "3"}});
        EventsBook held;
        const auto poll = [&](uint64_t id) {
            venue.rest->results.clear();
            venue.reply(market->rest_book(id, book));  // the venue's book as it stands
            held.apply(venue.adapter->poll_events());
        };
        incoming.push_back(market->update(101, book.set_bids({{"99.5", "5"}}), {}));
        poll(100);
        ASSERT_EQ(venue.rest->sent.size(), 1u);
        *venue.clock_ms += 5'000;  // a quiet spell before the fault

        const std::string removal = market->update(102, book.set_bids({{"100.0", "0"}, {"98.0", "4"}}), {});
        incoming.push_back(replaced(removal, R"("98.0")", R"("-5")"));
        const uint64_t refused_at = *venue.clock_ms;
        std::optional<uint64_t> asked_at;
        for (uint64_t waited = 0; waited <= 30'000; waited += 100) {
            poll(102);
            if (!asked_at && venue.rest->sent.size() == 2) {
                asked_at = *venue.clock_ms;
                // Right after its answer the held book is the venue's: the removed bid is gone.
                EXPECT_EQ(held.bid_texts(), book.bid_texts());
                EXPECT_EQ(held.ask_texts(), book.ask_texts());
            }
            *venue.clock_ms += 100;
        }
        ASSERT_TRUE(asked_at);
        EXPECT_LE(*asked_at - refused_at, 1'000u);
        EXPECT_EQ(venue.rest->sent.size(), 2u);  // once: the book is in step from then on
        EXPECT_EQ(held.bid_texts(), book.bid_texts());
    }
}

// A refused update every half second for a minute of the adapter's clock, each followed by a
// trade and a delta that would ask the REST book: the repairs wait 1, 2, 4, ... s apart, every
// delta that comes out follows its snapshot, and every trade comes out.
TEST(GateRefusedBooks, RefusalsThatGoOnArePacedAndTheTradesKeepFlowing) {
    for (const BookMarket* market : {&spot, &futures}) {
        SCOPED_TRACE(market->name);
        ScriptedGate venue(market->market);
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& incoming = venue.streams->connections.at(0)->incoming;
        std::vector<Event> book_events;
        size_t trades = 0;
        for (uint64_t step = 1; step <= 120; ++step) {
            *venue.clock_ms += 500;
            const uint64_t id = 2 * step;
            incoming.push_back(replaced(market->update(id, {{"98.0", "4"}}, {}), R"("98.0")", R"("-5")"));
            incoming.push_back(std::string(market->trade));
            incoming.push_back(market->update(id + 1, {{"100.0", std::to_string(step)}}, {}));
            // The venue's REST book as the refused update left it, for a repair in this step.
            venue.rest->results.clear();
            venue.reply(market->rest_book(id, VenueBook{}));
            for (Event& event : venue.adapter->poll_events()) {
                if (event.kind() == EventKind::Trade) ++trades;
                else book_events.push_back(std::move(event));
            }
        }
        EXPECT_EQ(trades, 120 * market->trades_per_message);
        const size_t fetches = venue.rest->sent.size();
        EXPECT_GT(fetches, 1u);
        EXPECT_LE(fetches, 12u);
        size_t snapshots = 0;
        for (size_t i = 0; i < book_events.size(); ++i) {
            if (book_events[i].kind() == EventKind::BookSnapshot) ++snapshots;
            else EXPECT_TRUE(i > 0 && book_events[i - 1].kind() == EventKind::BookSnapshot) << i;
        }
        EXPECT_EQ(snapshots, fetches);
    }
}

// The ids of a market's own updates show the gap a refused update leaves in them, but not in the
// other markets' books: a refused update whose market does not read leaves every book of the
// stream out of step, the next delta of each asking the venue's REST book. A refused text of
// another channel, or of the user-data stream, which carries no books, faults none.
TEST(GateRefusedBooks, AnUpdateWhoseMarketDoesNotReadFaultsEveryBookAndOtherTextsNone) {
    const model::Symbol eth_usdt{"ETH", "USDT"};
    ScriptedGate venue;
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(eth_usdt));
    ASSERT_TRUE(GateAdapterAccess::open_private(*venue.adapter));
    auto& incoming = venue.streams->connections.at(0)->incoming;
    auto& user_data = venue.streams->connections.at(1)->incoming;
    const auto delta = [](std::string_view market, uint64_t id) {
        return replaced(spot_update(id, {{"100.0", std::to_string(id)}}, {}), "BTC_USDT", market);
    };
    const auto fetches_for = [&](std::vector<std::string> texts) {
        const size_t before = venue.rest->sent.size();
        for (std::string& text : texts) incoming.push_back(std::move(text));
        venue.reply(spot_rest_book(0, VenueBook{}));
        const std::vector<Event> events = venue.adapter->poll_events();
        venue.rest->results.clear();
        EXPECT_FALSE(events.empty());
        return venue.rest->sent.size() - before;
    };
    EXPECT_EQ(fetches_for({delta("BTC_USDT", 10)}), 1u);
    EXPECT_EQ(fetches_for({delta("ETH_USDT", 20)}), 1u);

    // ETH's update 21, its market spoilt; BTC's numbering has no gap.
    EXPECT_EQ(fetches_for({replaced(delta("ETH_USDT", 21), R"("s":"ETH_USDT")", R"("s":7)"), delta("BTC_USDT", 11)}), 1u);
    EXPECT_EQ(fetches_for({delta("ETH_USDT", 22)}), 1u);

    incoming.push_back(R"({"event":"update","channel":"spot.trades","result":{"currency_pair":"BTC_USDT","price":"1","amount":"x","side":"buy"}})");
    user_data.push_back("not json");
    user_data.push_back(R"({"event":"update","channel":"spot.orders","result":{}})");
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(fetches_for({delta("BTC_USDT", 12), delta("ETH_USDT", 23)}), 0u);
}

}  // namespace gate_refused_books_test
}  // namespace tarvex::exchanges::gate
