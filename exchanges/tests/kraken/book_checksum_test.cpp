// The spot books checked against the venue's checksum: the digits each level gives it, the CRC
// of a known book, and a venue that loses an update, after which the market's book is subscribed
// again on the same connection and the book the terminal holds matches the venue's level by level.
#include <zlib.h>

#include <functional>
#include <map>

#include "kraken/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_book_checksum_test {

using model::Decimal;
using model::Event;
using namespace testing;
using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;

TEST(KrakenBookChecksum, EachLevelGivesItsReceivedDigitsWithoutPointOrLeadingZeros) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0.05005", "5005"}, {"0.00000500", "500"}, {"45285.2", "452852"}, {"0.00100000", "100000"},
        {"1.50", "150"},     {"100", "100"},        {"0.0", ""},
    };
    std::array<char, 32> buffer;
    for (const auto& [text, digits] : cases) EXPECT_EQ(kraken_checksum_digits(dec(text), buffer), digits) << text;
}

TEST(KrakenBookChecksum, TheCrcCoversTenAsksLowestFirstThenTenBidsHighestFirst) {
    // python3 -c "import zlib; print(zlib.crc32(b'420001125419999254199981'))"
    const std::vector<model::BookLevel> asks{{dec("42000.1"), dec("1.25")}};
    const std::vector<model::BookLevel> bids{{dec("41999.9"), dec("2.5")}, {dec("41999.8"), dec("0.1")}};
    EXPECT_EQ(kraken_book_checksum(asks, bids), 381623784u);

    // Eleven levels a side: the eleventh of each is not covered.
    //   python3 -c "import zlib; a=''.join('%d%d'%(101+i,1+i) for i in range(10));
    //     b=''.join('%d%d'%(99-i,1+i) for i in range(10)); print(zlib.crc32((a+b).encode()))"
    std::vector<model::BookLevel> deep_asks, deep_bids;
    for (int i = 0; i < 11; ++i) {
        deep_asks.push_back({Decimal::from_i64(101 + i), Decimal::from_i64(1 + i)});
        deep_bids.push_back({Decimal::from_i64(99 - i), Decimal::from_i64(1 + i)});
    }
    EXPECT_EQ(kraken_book_checksum(deep_asks, deep_bids), 2695635957u);
}

// The venue's book as it streams it: the best ten levels a side, each with the venue's texts.
class VenueBook {
public:
    void set(bool bid, const std::string& price, const std::string& qty) {
        const auto put = [&](auto& side) {
            if (dec(qty).is_zero()) side.erase(dec(price));
            else side.insert_or_assign(dec(price), std::pair{price, qty});
        };
        if (bid) put(bids_);
        else put(asks_);
    }
    // The checksum from the texts themselves: point removed, leading zeros dropped.
    uint32_t checksum() const { return venue_checksum(bid_texts(), ask_texts()); }
    std::string snapshot() const { return message("snapshot", levels(top(bids_)), levels(top(asks_))); }
    // The update that sets these levels (a quantity "0" removes one), after they were set.
    std::string update(const BookSideTexts& bids, const BookSideTexts& asks) {
        for (const auto& [price, qty] : bids) set(true, price, qty);
        for (const auto& [price, qty] : asks) set(false, price, qty);
        return message("update", bids, asks);
    }
    BookSideTexts bid_texts() const { return levels(top(bids_)); }
    BookSideTexts ask_texts() const { return levels(top(asks_)); }

private:
    template <class Side>
    static std::vector<typename Side::value_type> top(const Side& side) {
        std::vector<typename Side::value_type> best(side.begin(), side.end());
        if (best.size() > spot_book_depth) best.resize(spot_book_depth);
        return best;
    }
    template <class Levels>
    static BookSideTexts levels(const Levels& held) {
        BookSideTexts out;
        for (const auto& [_, level] : held) out.push_back(level);
        return out;
    }
    static std::string json_levels(const BookSideTexts& levels) {
        std::string out = "[";
        for (const auto& [price, qty] : levels)
            out += (out.size() > 1 ? "," : "") + std::string(R"({"price":)") + price + R"(,"qty":)" + qty + "}";
        return out + "]";
    }
    std::string message(std::string_view type, const BookSideTexts& bids, const BookSideTexts& asks) const {
        // The venue writes its numbers as JSON numbers, trailing zeros included.
        return R"({"channel":"book","type":")" + std::string(type) + R"(","data":[{"symbol":"BTC/USD","bids":)" +
               json_levels(bids) + R"(,"asks":)" + json_levels(asks) + R"(,"checksum":)" + std::to_string(checksum()) +
               R"(,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
    }

    std::map<Decimal, std::pair<std::string, std::string>, std::greater<>> bids_;
    std::map<Decimal, std::pair<std::string, std::string>> asks_;
};

class KrakenBookGap : public ::testing::Test {
protected:
    KrakenBookGap() {
        EXPECT_TRUE(venue_.adapter->subscribe_trades(btc_usd));
        EXPECT_TRUE(venue_.adapter->subscribe_order_book(btc_usd));
        book_.set(true, "0.05004", "0.00000500");
        book_.set(true, "0.05003", "1.20000000");
        book_.set(false, "0.05005", "2.00000000");
        book_.set(false, "0.05010", "0.10000000");
    }
    void push(size_t connection, std::string text) {
        venue_.streams->connections.at(connection)->incoming.push_back(std::optional<std::string>(std::move(text)));
    }
    std::vector<Event> poll() {
        std::vector<Event> events = venue_.adapter->poll_events();
        terminal_.apply(events);
        return events;
    }
    void expect_books_match() const {
        EXPECT_EQ(terminal_.bid_texts(), book_.bid_texts());
        EXPECT_EQ(terminal_.ask_texts(), book_.ask_texts());
    }
    // The subscriptions, then one request for a fresh book per resubscription: the book
    // unsubscribed and subscribed again.
    std::vector<std::string> sent_after(size_t resubscriptions) const {
        std::vector<std::string> texts = KrakenAdapterAccess::subscriptions(*venue_.adapter);
        for (size_t i = 0; i < resubscriptions; ++i) {
            texts.push_back(R"({"method":"unsubscribe","params":{"channel":"book","symbol":["BTC/USD"]}})");
            texts.push_back(R"({"method":"subscribe","params":{"channel":"book","symbol":["BTC/USD"]}})");
        }
        return texts;
    }

    ScriptedKraken venue_;
    VenueBook book_;
    EventsBook terminal_;
};

TEST_F(KrakenBookGap, UpdatesThatKeepTheChecksumLeaveTheStreamAlone) {
    push(0, book_.snapshot());
    push(0, book_.update({{"0.05004", "0.00000700"}}, {{"0.05005", "0"}, {"0.05006", "3.10000000"}}));
    EXPECT_EQ(poll().size(), 2u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    expect_books_match();
}

TEST_F(KrakenBookGap, ALostUpdateResubscribesTheBookAndTheSnapshotThatFollowsRepairsIt) {
    push(0, book_.snapshot());
    push(0, book_.update({{"0.05004", "0.00000800"}}, {}));
    (void)book_.update({{"0.05003", "0"}}, {{"0.05007", "4.00000000"}});  // never delivered
    push(0, book_.update({}, {{"0.05005", "1.50000000"}}));
    push(0, book_.update({{"0.05002", "9.00000000"}}, {}));  // on the broken book: held back
    push(0, std::string(spot_trade_message));
    const std::vector<Event> events = poll();
    // The book alone is asked for again; the connection and its other channels go on.
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_EQ(venue_.streams->connections.at(0)->sent, sent_after(1));
    // The snapshot and the update before the gap; the trades still pass.
    std::vector<model::EventKind> kinds;
    for (const Event& event : events) kinds.push_back(event.kind());
    EXPECT_EQ(kinds, (std::vector<model::EventKind>{model::EventKind::BookSnapshot, model::EventKind::BookDelta,
                                                     model::EventKind::Trade, model::EventKind::Trade}));

    push(0, book_.snapshot());
    push(0, book_.update({{"0.05004", "0"}}, {{"0.05010", "0.25000000"}}));
    EXPECT_EQ(poll().size(), 2u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.at(0)->sent, sent_after(1));
    EXPECT_EQ(terminal_.snapshots, 2u);
    expect_books_match();
    EXPECT_EQ(terminal_.bid_texts(), (BookSideTexts{{"0.05002", "9.00000000"}}));
}

// A whole book the venue's checksum disowns, or one whose best bid is not below its best ask,
// is no book to show: the terminal keeps the last sound one, the updates built on it are held
// back, and the book is asked for again, a second time a second after the first, for a snapshot
// that is sound.
TEST_F(KrakenBookGap, ASnapshotThatFailsItsChecksumOrIsCrossedIsNotShown) {
    push(0, book_.snapshot());
    EXPECT_EQ(poll().size(), 1u);
    const BookSideTexts sound_bids = terminal_.bid_texts();
    const BookSideTexts sound_asks = terminal_.ask_texts();

    VenueBook crossed;
    crossed.set(true, "0.05006", "1.00000000");  // above the best ask
    crossed.set(false, "0.05005", "2.00000000");
    std::string mismatched = book_.snapshot();
    const std::string checksum = std::to_string(book_.checksum());
    mismatched.replace(mismatched.find(checksum), checksum.size(), std::to_string(book_.checksum() ^ 1u));
    const std::string cases[] = {mismatched, crossed.snapshot()};
    for (size_t i = 0; i < std::size(cases); ++i) {
        push(0, cases[i]);
        push(0, book_.update({{"0.05004", "0.00000900"}}, {}));  // on the unsound book: held back
        push(0, std::string(spot_trade_message));
        std::vector<model::EventKind> kinds;
        for (const Event& event : poll()) kinds.push_back(event.kind());
        EXPECT_EQ(kinds, (std::vector<model::EventKind>{model::EventKind::Trade, model::EventKind::Trade})) << cases[i];
        EXPECT_EQ(venue_.streams->connections.at(0)->sent, sent_after(i + 1));
        EXPECT_EQ(terminal_.bid_texts(), sound_bids);
        EXPECT_EQ(terminal_.ask_texts(), sound_asks);
        *venue_.clock += resync_pacing_rest_ms;
    }
    push(0, book_.snapshot());
    EXPECT_EQ(poll().size(), 1u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_EQ(venue_.streams->connections.at(0)->sent, sent_after(2));
    expect_books_match();
}

// The venue's checksum covers its book, in which a placeholder row is no level: snapshots and
// updates that carry one keep their checksum, the stream is left alone, and the terminal's book
// is the venue's level by level.
TEST_F(KrakenBookGap, APlaceholderRowIsNoLevelOfTheBookOrItsChecksum) {
    const auto with_placeholders = [](std::string text) {
        for (std::string_view side : {R"("bids":[)", R"("asks":[)"}) {
            const size_t at = text.find(side) + side.size();
            const bool empty = text[at] == ']';
            text.insert(at, empty ? R"({"price":0,"qty":0})" : R"({"price":0.0,"qty":0.00000000},)");
        }
        return text;
    };
    push(0, with_placeholders(book_.snapshot()));
    push(0, with_placeholders(book_.update({{"0.05004", "0.00000700"}}, {})));
    push(0, with_placeholders(book_.update({}, {{"0.05005", "0"}})));
    push(0, with_placeholders(book_.update({}, {})));
    EXPECT_EQ(poll().size(), 4u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    expect_books_match();
    EXPECT_EQ(terminal_.ask_texts(), (BookSideTexts{{"0.05010", "0.10000000"}}));
}

TEST_F(KrakenBookGap, ALevelPushedBelowTheDepthLeavesTheTerminalsBookToo) {
    for (int i = 0; i < 10; ++i) book_.set(true, "0.040" + std::to_string(10 + i), "1.00000000");
    push(0, book_.snapshot());
    // A better bid: the venue's eleventh level falls out of what it streams, without a removal.
    push(0, book_.update({{"0.05100", "2.00000000"}}, {}));
    EXPECT_EQ(poll().size(), 2u);
    EXPECT_FALSE(venue_.streams->connections.at(0)->closed_by_close);
    EXPECT_EQ(terminal_.bid_texts().size(), spot_book_depth);
    expect_books_match();
}

}  // namespace kraken_book_checksum_test
}  // namespace tarvex::exchanges::kraken
