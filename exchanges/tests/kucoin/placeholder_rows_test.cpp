// Rows of price 0 and size 0: the venue sends them in level2 changes to move the sequence on
// without changing the book. Every reader passes over them and keeps the message's other rows;
// the message's sequence range still counts, so the next change follows and no book is fetched.
// A row priced at or below zero with a size, and any negative value, stay refused.
#include <map>

#include "kucoin/fixture.hpp"
#include "support/events_book.hpp"
#include "tarvex/exchanges/depth_levels.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_placeholder_rows_test {

using exchanges::testing::EventsBook;
using model::BookDelta;
using model::BookLevel;
using model::Decimal;
using model::Event;
using model::MarketKind;
using namespace testing;

const model::Symbol bchsv_usdt{"BCHSV", "USDT"};

const SymbolMap& placeholder_symbols() {
    static const SymbolMap map = symbol_map({{"BTC-USDT", btc_usdt}, {"XBTUSDTM", btc_usdt}, {"BCHSV-USDT", bchsv_usdt}});
    return map;
}

using Decoded = std::expected<std::optional<Event>, model::ExchangeError>;
Decoded decoded(Event event) { return std::optional<Event>(std::move(event)); }
Decoded decode(std::string_view text) { return kucoin_decode_message(text, placeholder_symbols(), {}); }

// The venue's own example of a sequence marker, with its members in the order it prints them.
constexpr std::string_view printed_marker =
    R"({"data":{"sequenceStart":1613277183874,"symbol":"BCHSV-USDT","changes":{"asks":[["0","0","1613277183874"]],"bids":[]},"sequenceEnd":1613277183874},"subject":"trade.l2update","topic":"/market/level2:BCHSV-USDT","type":"message"})";
// The same message in the order the stream sends its members.
constexpr std::string_view streamed_marker =
    R"({"type":"message","topic":"/market/level2:BCHSV-USDT","subject":"trade.l2update","data":{"changes":{"asks":[["0","0","1613277183874"]],"bids":[]},"sequenceEnd":1613277183874,"sequenceStart":1613277183874,"symbol":"BCHSV-USDT"}})";

std::string level2(std::string_view asks, std::string_view bids) { return spot_level2_message(asks, bids, 14103844, 14103847); }
std::string contract_change(std::string_view change) { return futures_level2_message(change, 18); }

// Before: the marker was refused ("depth price not positive"), so the change after it broke the
// sequence and the book was fetched again over REST.
TEST(KucoinPlaceholders, ASequenceMarkerIsADeltaWithoutLevelsInBothReadings) {
    const Event marker{BookDelta{bchsv_usdt, 1613277183874, 1613277183874, {}, {}, 0}};
    EXPECT_EQ(decode(printed_marker), decoded(marker));
    EXPECT_EQ(decode(streamed_marker), decoded(marker));
    // The scan takes the stream's order of members; the printed order, "data" before "topic", is
    // the general reader's.
    EXPECT_EQ(kucoin_scan_hot_message(streamed_marker, placeholder_symbols()), marker);
    EXPECT_EQ(kucoin_scan_hot_message(printed_marker, placeholder_symbols()), std::nullopt);

    // Among other rows, on either side and at any place, the placeholder alone is passed over.
    const std::string mixed = level2(R"([["0","0","14103844"],["18906","0.00331","14103845"],["-0","0.000","14103846"]])",
                                     R"([["18891.9","0","14103847"],["0.0","-0","14103847"]])");
    const Event kept{BookDelta{btc_usdt, 14103844, 14103847, {BookLevel{dec("18891.9"), dec("0")}},
                               {BookLevel{dec("18906"), dec("0.00331")}}, 1663747970273}};
    EXPECT_EQ(decode(mixed), decoded(kept));
    EXPECT_EQ(kucoin_scan_hot_message(mixed, placeholder_symbols()), kept);
}

TEST(KucoinPlaceholders, RowsPricedAtOrBelowZeroWithASizeOrNegativeStayRefused) {
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"([["0","0.5","1"]])", "depth price not positive"},
        {R"([["-0","0.5","1"]])", "depth price not positive"},
        {R"([["-1","0","1"]])", "depth price not positive"},
        {R"([["0","-1","1"]])", "depth price not positive"},
        {R"([["18906","-0.5","1"]])", "depth quantity negative"},
    };
    for (const auto& [row, reason] : refused) {
        for (const std::string& text : {level2(row, "[]"), level2(R"([["0","0","1"]])", row)}) {
            EXPECT_EQ(decode(text), std::unexpected(model::ExchangeError::deserialization(std::string(reason)))) << text;
            EXPECT_FALSE(kucoin_scan_hot_message(text, placeholder_symbols())) << text;
        }
    }
}

// The futures change is one row, "price,side,size". Before: a placeholder there gave nothing, so
// its sequence went missing and the next change brought a fresh book.
TEST(KucoinPlaceholders, AFuturesPlaceholderChangeMovesTheSequenceOn) {
    for (std::string_view change : {"0,sell,0", "0,buy,0", "-0, sell ,0.0"}) {
        EXPECT_EQ(decode(contract_change(change)), decoded(Event{BookDelta{btc_usdt, 18, 18, {}, {}, 1551770400000}}))
            << change;
        const auto parsed = kucoin_parse_change(change);
        ASSERT_TRUE(parsed) << change;
        EXPECT_TRUE(placeholder_level(parsed->level.price, parsed->level.quantity)) << change;
    }
    // A change no book can hold is refused, as a change the book missed.
    for (std::string_view change : {"0,sell,83", "-1,buy,0", "0,sell,-1", "5000.0,sell,-83", "0,hold,0"}) {
        EXPECT_EQ(decode(contract_change(change)), std::unexpected(model::ExchangeError::deserialization(
                                                       "unreadable change \"" + std::string(change) + "\"")))
            << change;
        EXPECT_FALSE(kucoin_parse_change(change)) << change;
    }
}

// The 20-level book of `order_book` and the 100-level one that restores a streamed book (below)
// pass over a placeholder row as the changes do.
TEST(KucoinPlaceholders, ARestBookPassesOverAPlaceholderRow) {
    ScriptedKucoin spot;
    spot.rest->reply(200, ok(R"({"time":1729176273859,"sequence":"14610502970","bids":[["0","0"],["66976.4","0.69109872"]],"asks":[["66976.5","0.05408199"],["0.000","-0"]]})"));
    EXPECT_EQ(spot.adapter->order_book(btc_usdt, 20),
              (model::OrderBookSnapshot{btc_usdt, 14610502970, {{dec("66976.4"), dec("0.69109872")}},
                                        {{dec("66976.5"), dec("0.05408199")}}, 1729176273859}));
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://spot.rest.test/api/v1/market/orderbook/level2_20?symbol=BTC-USDT");
    ScriptedKucoin futures(MarketKind::UsdMFutures);
    futures.rest->reply(200, ok(R"({"symbol":"XBTUSDTM","sequence":1697895963339,"asks":[[0,0],[66969.5,1]],"bids":[[66967.1,13],["0","0"]],"ts":1729168101216000000})"));
    EXPECT_EQ(futures.adapter->order_book(btc_usdt, 20),
              (model::OrderBookSnapshot{btc_usdt, 1697895963339, {{dec("66967.1"), dec("13")}},
                                        {{dec("66969.5"), dec("1")}}, 1729168101216}));
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://futures.rest.test/api/v1/level2/depth20?symbol=XBTUSDTM");
    // A priced-at-zero row with a size still refuses the book.
    ScriptedKucoin refused;
    refused.rest->reply(200, ok(R"({"sequence":"1","bids":[["0","0"],["0","1"]],"asks":[]})"));
    EXPECT_EQ(failure_of(refused.adapter->order_book(btc_usdt, 20)),
              model::ExchangeError::deserialization("depth price not positive"));
}

struct PlaceholderMarket {
    MarketKind kind;
    std::string_view name;
    friend void PrintTo(const PlaceholderMarket& market, std::ostream* os) { *os << market.name; }
};

// A venue whose every second level2 message carries a placeholder row, the held book compared
// with the venue's after every poll.
class KucoinPlaceholderStream : public ::testing::TestWithParam<PlaceholderMarket> {
protected:
    KucoinPlaceholderStream() : venue_(GetParam().kind) {
        // Fewer levels than the snapshot holds: every snapshot holds the whole book.
        for (int i = 0; i < 20; ++i) {
            bids_[dec(std::to_string(1000 - i))] = "1";
            asks_[dec(std::to_string(1001 + i))] = "1";
        }
    }

    bool spot() const { return GetParam().kind == MarketKind::Spot; }

    void push(std::string text) { venue_.streams->connections.back()->incoming.push_back(std::optional<std::string>(std::move(text))); }

    // One change of the venue: its book changes, and the stream carries it with the next
    // sequence; on spot, with a placeholder row ahead of it when `placeholder` is set.
    void change(std::string_view side, std::string_view price, std::string_view size, bool placeholder = false) {
        const auto set = [&](auto& book) {
            if (dec(size).is_zero()) book.erase(dec(price));
            else book[dec(price)] = std::string(size);
        };
        if (side == "buy") set(bids_);
        else set(asks_);
        if (!spot()) {
            ++sequence_;
            push(contract(std::string(price) + "," + std::string(side) + "," + std::string(size)));
            return;
        }
        const uint64_t start = sequence_ + 1;
        std::string rows = "[";
        if (placeholder) rows += R"(["0","0",")" + std::to_string(++sequence_) + R"("],)";
        rows += R"([")" + std::string(price) + R"(",")" + std::string(size) + R"(",")" + std::to_string(++sequence_) + R"("]])";
        push(spot_message(side == "sell" ? rows : "[]", side == "buy" ? rows : "[]", start));
    }

    // A message that moves the sequence on and changes nothing: spot's marker, in turn in the
    // stream's order of members (the one-pass scan's) and in the venue's printed one (the general
    // reader's), or a futures placeholder change.
    void marker() {
        const std::string seq = std::to_string(++sequence_);
        if (!spot()) push(contract(sequence_ % 2 == 0 ? "0,sell,0" : "0,buy,0"));
        else if (++markers_ % 2 == 0) push(spot_message(R"([["0","0",")" + seq + R"("]])", "[]", sequence_));
        else
            push(R"({"data":{"sequenceStart":)" + seq + R"(,"symbol":"BTC-USDT","changes":{"asks":[["0","0",")" + seq +
                 R"("]],"bids":[]},"sequenceEnd":)" + seq +
                 R"(},"subject":"trade.l2update","topic":"/market/level2:BTC-USDT","type":"message"})");
    }

    std::string spot_message(std::string_view asks, std::string_view bids, uint64_t start) const {
        return spot_level2_message(asks, bids, start, sequence_);
    }
    std::string contract(std::string_view change) const { return futures_level2_message(change, sequence_); }

    // The venue's book as it stands, with a placeholder row at the end of each side.
    std::string snapshot() const {
        const auto rows = [&](const auto& side) {
            std::string out = "[";
            for (const auto& [price, size] : side)
                out += spot() ? R"([")" + price.to_string() + R"(",")" + size + R"("],)" : "[" + price.to_string() + "," + size + "],";
            return out + (spot() ? R"(["0","0"]])" : "[0,0]]");
        };
        return book_reply(spot(), sequence_, rows(bids_), rows(asks_));
    }

    // A poll with the venue ready to answer a snapshot request as its book stands; the held book
    // takes the events.
    void poll() {
        venue_.rest->results.clear();
        venue_.rest->reply(200, snapshot());
        for (const Event& event : venue_.adapter->poll_events()) {
            deltas_ += event.kind() == model::EventKind::BookDelta;
            held_.apply(event);
        }
    }

    void expect_held_as_the_venue_holds() const {
        std::map<Decimal, Decimal, std::greater<>> bids;
        for (const auto& [price, size] : bids_) bids[price] = dec(size);
        std::map<Decimal, Decimal> asks;
        for (const auto& [price, size] : asks_) asks[price] = dec(size);
        EXPECT_EQ(held_.bids, bids);
        EXPECT_EQ(held_.asks, asks);
    }

    ScriptedKucoin venue_;
    std::map<Decimal, std::string, std::greater<>> bids_;  // the venue's book, best first
    std::map<Decimal, std::string> asks_;
    uint64_t sequence_ = 5000;
    EventsBook held_;
    size_t deltas_ = 0;
    size_t markers_ = 0;
};

// Before: each placeholder refused its message (spot) or dropped it (futures), the next change
// broke the sequence, and the book was fetched again and again.
TEST_P(KucoinPlaceholderStream, TheHeldBookStaysTheVenuesWithoutAFetchAfterTheFirst) {
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(btc_usdt));
    change("buy", "1000", "2");  // the first change brings the snapshot along, which holds it
    poll();
    ASSERT_EQ(held_.snapshots, 1u);
    ASSERT_EQ(venue_.rest->sent.size(), 1u);
    EXPECT_EQ(venue_.rest->sent[0].url, spot() ? "https://spot.rest.test/api/v1/market/orderbook/level2_100?symbol=BTC-USDT"
                                               : "https://futures.rest.test/api/v1/level2/depth100?symbol=XBTUSDTM");
    expect_held_as_the_venue_holds();

    // Changes, removals and new levels, and every second message carries a placeholder: a marker
    // alone, or on spot now and then a placeholder row ahead of a change. A poll every third
    // message, so that markers end and begin polls too.
    const std::pair<std::string_view, std::string_view> changes[] = {
        {"buy", "999"}, {"sell", "1001"}, {"buy", "985.5"}, {"sell", "1010"}, {"buy", "981"}, {"sell", "1020"}};
    constexpr size_t messages = 36;
    for (size_t i = 0; i < messages; ++i) {
        const auto& [side, price] = changes[(i / 2) % std::size(changes)];
        const std::string size = i % 8 == 6 ? "0" : std::to_string(i + 1) + ".5";
        if (i % 2 == 0) change(side, price, size);
        else if (spot() && i % 4 == 1) change(side, price, size, true);
        else marker();
        if (i % 3 == 2) {
            poll();
            SCOPED_TRACE("after message " + std::to_string(i));
            expect_held_as_the_venue_holds();
        }
    }
    EXPECT_EQ(held_.snapshots, 1u);
    EXPECT_EQ(venue_.rest->sent.size(), 1u);
    EXPECT_EQ(deltas_, messages);  // every message after the snapshot a delta, the markers too
}

INSTANTIATE_TEST_SUITE_P(SpotAndFutures, KucoinPlaceholderStream,
                         ::testing::Values(PlaceholderMarket{MarketKind::Spot, "Spot"},
                                           PlaceholderMarket{MarketKind::UsdMFutures, "UsdMFutures"}),
                         [](const ::testing::TestParamInfo<PlaceholderMarket>& info) { return std::string(info.param.name); });

}  // namespace kucoin_placeholder_rows_test
}  // namespace tarvex::exchanges::kucoin
