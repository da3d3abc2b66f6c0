// The venue's books are deeper than the snapshots that restore them: the 100 levels a side of
// "/api/v1/market/orderbook/level2_100" (futures "/api/v1/level2/depth100") hold, while the
// level2 changes reach every depth. The book the terminal holds from the adapter's events is the
// venue's over the price range the latest snapshot covered: removals inside it are applied,
// changes beyond it are not shown, and once removals thin a side out, a fresh snapshot is asked.
#include <map>

#include "kucoin/fixture.hpp"
#include "support/events_book.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_deep_book_test {

using model::Decimal;
using model::Event;
using model::MarketKind;
using exchanges::testing::EventsBook;
using namespace testing;

constexpr size_t venue_levels = 250;  // each side of the venue's book
constexpr size_t snapshot_levels = 100;

struct DeepMarket {
    MarketKind kind;
    std::string_view name;
    friend void PrintTo(const DeepMarket& market, std::ostream* os) { *os << market.name; }
};

class KucoinDeepBook : public ::testing::TestWithParam<DeepMarket> {
protected:
    KucoinDeepBook() : venue_(GetParam().kind) {
        for (size_t i = 0; i < venue_levels; ++i) {
            bids_[dec(std::to_string(1000 - i))] = "1";
            asks_[dec(std::to_string(1001 + i))] = "1";
        }
    }

    bool spot() const { return GetParam().kind == MarketKind::Spot; }

    // One change of the venue: its book changes, and the stream carries it with the next sequence.
    void change(std::string_view side, std::string_view price, std::string_view size) {
        const auto set = [&](auto& book) {
            if (dec(size).is_zero()) book.erase(dec(price));
            else book[dec(price)] = std::string(size);
        };
        if (side == "buy") set(bids_);
        else set(asks_);
        ++sequence_;
        std::string text;
        if (spot()) {
            const std::string row =
                R"([[")" + std::string(price) + R"(",")" + std::string(size) + R"(",")" + std::to_string(sequence_) + R"("]])";
            text = spot_level2_message(side == "sell" ? row : "[]", side == "buy" ? row : "[]", sequence_, sequence_);
        } else {
            text = futures_level2_message(std::string(price) + "," + std::string(side) + "," + std::string(size), sequence_);
        }
        venue_.streams->connections.back()->incoming.push_back(std::optional<std::string>(text));
    }

    // The venue's snapshot as it stands: the best 100 levels a side, with its sequence.
    std::string snapshot() const {
        const auto rows = [&](const auto& side) {
            std::string out = "[";
            size_t count = 0;
            for (const auto& [price, size] : side) {
                if (count++ == snapshot_levels) break;
                if (out.size() > 1) out += ",";
                out += spot() ? R"([")" + price.to_string() + R"(",")" + size + R"("])" : "[" + price.to_string() + "," + size + "]";
            }
            return out + "]";
        };
        return book_reply(spot(), sequence_, rows(bids_), rows(asks_));
    }

    // A poll with the venue ready to answer a snapshot request as its book stands after the
    // changes pushed; the held book takes the events.
    void poll() {
        venue_.rest->results.clear();
        venue_.rest->reply(200, snapshot());
        for (const Event& event : venue_.adapter->poll_events()) {
            if (const auto* taken = std::get_if<model::OrderBookSnapshot>(&event.value)) {
                bids_from_ = taken->bids.back().price;
                asks_to_ = taken->asks.back().price;
            }
            held_.apply(event);
        }
    }

    // The held book is the venue's from its best levels to the latest snapshot's worst ones.
    void expect_held_as_the_venue_holds(const char* when) const {
        SCOPED_TRACE(when);
        std::map<Decimal, Decimal, std::greater<>> bids;
        for (const auto& [price, size] : bids_)
            if (price >= bids_from_) bids[price] = dec(size);
        std::map<Decimal, Decimal> asks;
        for (const auto& [price, size] : asks_)
            if (price <= asks_to_) asks[price] = dec(size);
        EXPECT_EQ(held_.bids, bids);
        EXPECT_EQ(held_.asks, asks);
    }

    const std::vector<net::HttpRequest>& requests() const { return venue_.rest->sent; }

    ScriptedKucoin venue_;
    std::map<Decimal, std::string, std::greater<>> bids_;  // the venue's book, best first
    std::map<Decimal, std::string> asks_;
    uint64_t sequence_ = 5000;
    EventsBook held_;
    Decimal bids_from_, asks_to_;
};

// Before: the book was restored from the 20-level snapshot and every change applied, so after
// removals inside the top levels the held book lacked the levels the venue shows next, and
// levels changed far below stood in it beside the gap.
TEST_P(KucoinDeepBook, TheHeldBookIsTheVenuesOverTheRangeItsSnapshotCovers) {
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(btc_usdt));
    change("buy", "1000", "2");  // the first change brings the snapshot along, and it holds the change
    poll();
    ASSERT_EQ(held_.snapshots, 1u);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].url, spot() ? "https://spot.rest.test/api/v1/market/orderbook/level2_100?symbol=BTC-USDT"
                                        : "https://futures.rest.test/api/v1/level2/depth100?symbol=XBTUSDTM");
    EXPECT_EQ(held_.bids.size(), snapshot_levels);
    EXPECT_EQ(bids_from_, dec("901"));
    expect_held_as_the_venue_holds("after the snapshot");

    // Removals inside the range, a new level inside it, and changes beyond it on both sides.
    for (int price = 990; price > 980; --price) change("buy", std::to_string(price), "0");
    change("buy", "995.5", "4");
    change("buy", "870.5", "3");  // beyond the worst bid held: not shown
    change("buy", "860", "5");
    change("sell", "1002", "0");
    change("sell", "1120", "7");  // beyond the worst ask held
    change("sell", "1100", "0");  // the worst ask held leaves the venue's book
    poll();
    EXPECT_EQ(held_.snapshots, 1u);
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(held_.bids.count(dec("870.5")), 0u);
    expect_held_as_the_venue_holds("after changes at every depth");

    // Removals thin the bids out to fewer levels than a book shows: the next change brings a
    // fresh snapshot, which reaches the levels changed beyond the first one's range.
    for (const auto& [price, size] : std::map<Decimal, std::string, std::greater<>>(bids_)) {
        if (held_.bids.size() < 12) break;
        if (price < bids_from_) break;
        change("buy", price.to_string(), "0");
        poll();
    }
    ASSERT_LT(held_.bids.size(), 12u);
    EXPECT_EQ(held_.snapshots, 1u);
    expect_held_as_the_venue_holds("once the bids are thin");
    change("sell", "1001", "3");
    poll();
    EXPECT_EQ(held_.snapshots, 2u);
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(held_.bids.size(), snapshot_levels);
    EXPECT_EQ(held_.bids.at(dec("870.5")), dec("3"));
    EXPECT_EQ(held_.bids.at(dec("860")), dec("5"));
    expect_held_as_the_venue_holds("after the fresh snapshot");

    // The changes go on from the fresh snapshot.
    change("buy", "860", "0");
    change("sell", "1003", "9");
    poll();
    EXPECT_EQ(held_.snapshots, 2u);
    expect_held_as_the_venue_holds("after the fresh snapshot's changes");
}

INSTANTIATE_TEST_SUITE_P(SpotAndFutures, KucoinDeepBook,
                         ::testing::Values(DeepMarket{MarketKind::Spot, "Spot"}, DeepMarket{MarketKind::UsdMFutures, "UsdMFutures"}),
                         [](const ::testing::TestParamInfo<DeepMarket>& info) { return std::string(info.param.name); });

}  // namespace kucoin_deep_book_test
}  // namespace tarvex::exchanges::kucoin
