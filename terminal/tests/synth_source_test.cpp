/*
 * Pins the synthetic source's output poll by poll: the seed and a market's key settle a walk of
 * trades, and a five-level book follows the trade on every eighth poll of that market. The tests
 * subscribe symbols, call poll() and unpack the events with trade(), book() and text(). Two counts
 * run separately: the source's clock, which gains 1000 per poll even with no market, and a
 * market's own poll count, which starts at its subscription. The last two tests go through
 * build_source() to check what it makes of a source specification.
 */
#include <gtest/gtest.h>

#include "source/synth_source.hpp"
#include "support/market_events.hpp"

namespace tarvex::terminal {

// Moves a market's price to where the floor rule can be seen within a few polls.
struct SynthSourceProbe {
    // The market must already be subscribed: at() throws for a key not in the map. The key is base
    // and quote joined by a slash, and 95 cents means a price of 0.95.
    static void set_price_cents(SynthSource& source, const std::string& key, int64_t cents) {
        source.markets_.at(key).price_cents = cents;
    }
};

namespace synth_source_test {

using testing::sym;

// Both symbols join to keys of eight bytes, "BTC/USDT" and "ETH/USDT"; the test that compares
// their walks depends on the equal length.
const model::Symbol BTC = sym("BTC", "USDT");
const model::Symbol ETH = sym("ETH", "USDT");

// Each call starts from an empty vector, so the sizes the tests check count the events of one poll
// only.
std::vector<MarketEvent> poll(Source& source) {
    std::vector<MarketEvent> items;
    source.poll(items);
    return items;
}

// The reference points into the item, so the polled vector must outlive it. An event of another
// kind makes std::get throw, which fails the test.
const model::TradePrint& trade(const MarketEvent& item) { return std::get<model::TradePrint>(item.second.value); }
const model::OrderBookSnapshot& book(const MarketEvent& item) {
    return std::get<model::OrderBookSnapshot>(item.second.value);
}

// Comparing the printed form keeps the expected prices exact, with no floating-point rounding.
std::string text(const model::Decimal& value) { return value.to_string(); }

TEST(SynthSource, FollowsItsGeneratorFromTheSeed) {
    // Worked by hand from the key hash and the generator for seed 42: start price 819.50.
    SynthSource source(0, 42);
    ASSERT_TRUE(source.subscribe(BTC));
    struct Step {
        const char* price;
        const char* quantity;
        model::Side side;
    };
    // The prices move by 0.00, -0.02 and -0.06, the same first steps the floor test lists for this
    // seed and key length.
    const Step steps[] = {{"819.50", "0.19", model::Side::Buy},
                          {"819.48", "0.15", model::Side::Sell},
                          {"819.42", "0.46", model::Side::Buy}};
    int64_t clock = 0;
    for (const Step& step : steps) {
        const auto items = poll(source);
        clock += 1000;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].first, BTC);
        EXPECT_EQ(trade(items[0]).symbol, BTC);
        EXPECT_EQ(text(trade(items[0]).price), step.price);
        EXPECT_EQ(text(trade(items[0]).quantity), step.quantity);
        EXPECT_EQ(trade(items[0]).aggressor, step.side);
        EXPECT_EQ(trade(items[0]).timestamp, clock);
    }
}

// The two empty polls before the subscription advance the clock but not the market's count, which
// is what tells the two apart.
TEST(SynthSource, ClockCountsEveryPollAndBooksComeEveryEighthPollOfAMarket) {
    SynthSource source(1, 7);
    EXPECT_TRUE(poll(source).empty());
    EXPECT_TRUE(poll(source).empty());
    ASSERT_TRUE(source.subscribe(ETH));
    for (int n = 1; n <= 16; ++n) {
        const auto items = poll(source);
        // The first trade is stamped 3000, after two idle polls. The first book, at n = 8, is
        // stamped 10000 yet has update id 8.
        const int64_t stamp = (n + 2) * 1000;
        const bool book_due = n % 8 == 0;
        ASSERT_EQ(items.size(), book_due ? 2u : 1u) << n;
        EXPECT_EQ(trade(items[0]).timestamp, stamp);
        if (!book_due) continue;
        const auto& snapshot = book(items[1]);
        EXPECT_EQ(snapshot.last_update_id, static_cast<uint64_t>(n));
        EXPECT_EQ(snapshot.timestamp, stamp);
        EXPECT_EQ(snapshot.symbol, ETH);
        ASSERT_EQ(snapshot.bids.size(), 5u);
        ASSERT_EQ(snapshot.asks.size(), 5u);
        if (n == 8) {
            // After eight steps from seed 7 the price stands at 431.07.
            EXPECT_EQ(text(trade(items[0]).price), "431.07");
            // Levels lie one cent apart on both sides of the trade price: 431.07 gives bids from
            // 431.06 down to 431.02 and asks from 431.08 up to 431.12.
            EXPECT_EQ(text(snapshot.bids[0].price), "431.06");
            EXPECT_EQ(text(snapshot.bids[4].price), "431.02");
            EXPECT_EQ(text(snapshot.asks[0].price), "431.08");
            EXPECT_EQ(text(snapshot.asks[4].price), "431.12");
            EXPECT_EQ(text(snapshot.bids[0].quantity), "0.1");
            EXPECT_EQ(text(snapshot.asks[4].quantity), "0.5");
        }
    }
}

TEST(SynthSource, KeysOfEqualLengthWalkAlikeFromDifferentStarts) {
    SynthSource source(0, 99);
    // ETH is subscribed first so that BTC leading each poll shows key order, not subscription
    // order.
    ASSERT_TRUE(source.subscribe(ETH));
    ASSERT_TRUE(source.subscribe(BTC));
    std::optional<model::Decimal> btc_start, eth_start;
    for (int n = 0; n < 20; ++n) {
        const auto items = poll(source);
        ASSERT_GE(items.size(), 2u);
        // Markets in byte order of their keys: BTC/USDT before ETH/USDT.
        const auto& b = trade(items.front());
        // On polls 8 and 16 both markets add a book, giving BTC trade, BTC book, ETH trade, ETH
        // book, so ETH's trade moves from index 1 to 2.
        const auto& e = trade(items[items.size() == 2 ? 1 : 2]);
        EXPECT_EQ(b.symbol, BTC);
        EXPECT_EQ(e.symbol, ETH);
        EXPECT_TRUE(b.quantity.identical(e.quantity));
        EXPECT_EQ(b.aggressor, e.aggressor);
        if (!btc_start) {
            btc_start = b.price;
            eth_start = e.price;
        }
        // Same steps: the two prices keep the difference they started with.
        const double drift = (b.price.to_double() - btc_start->to_double()) -
                             (e.price.to_double() - eth_start->to_double());
        EXPECT_NEAR(drift, 0.0, 1e-6);
    }
    // Different starts show that the key's content still matters; with equal ones, the zero drift
    // would not tell a shared walk from a shared price.
    EXPECT_NE(*btc_start, *eth_start);
}

TEST(SynthSource, FloorsThePriceAtOne) {
    SynthSource source(0, 42);
    ASSERT_TRUE(source.subscribe(BTC));
    // Seed 42 on an 8-byte key steps 0.00, -0.02, -0.06, -0.02, -0.04, -0.01, -0.05, -0.05: from 0.95
    // every one of them ends below 1.
    SynthSourceProbe::set_price_cents(source, "BTC/USDT", 95);
    const auto first = poll(source);
    EXPECT_EQ(text(trade(first[0]).price), "1");  // 0.95 + 0.00, floored
    std::vector<MarketEvent> items;
    // Resetting before each poll makes every step start from 0.95 whatever the last poll stored.
    // The third, for example, gives 0.95 - 0.06 = 0.89, which is floored to 1.
    for (int n = 2; n <= 8; ++n) {
        SynthSourceProbe::set_price_cents(source, "BTC/USDT", 95);
        items = poll(source);
    }
    // The loop ends on the market's eighth poll, so items holds a trade and a book. The book is
    // laid around the floored price, and its bids may lie below 1.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(text(trade(items[0]).price), "1");
    const auto& snapshot = book(items[1]);
    EXPECT_EQ(text(snapshot.bids[0].price), "0.99");
    EXPECT_EQ(text(snapshot.bids[4].price), "0.95");
    EXPECT_EQ(text(snapshot.asks[0].price), "1.01");
    EXPECT_EQ(text(snapshot.asks[4].price), "1.05");
}

// Unsubscribing discards the walk but not the clock. The new market repeats the first price and
// quantity, while its stamp is 4000 because the empty poll in between was the third.
TEST(SynthSource, ResubscribingRestartsAndRepeatedSubscribeChangesNothing) {
    SynthSource source(0, 5);
    ASSERT_TRUE(source.subscribe(BTC));
    const auto first = poll(source);
    ASSERT_TRUE(source.subscribe(BTC));
    const auto second = poll(source);
    EXPECT_NE(trade(first[0]).timestamp, trade(second[0]).timestamp);
    source.unsubscribe(BTC);
    EXPECT_TRUE(poll(source).empty());
    ASSERT_TRUE(source.subscribe(BTC));
    const auto again = poll(source);
    EXPECT_TRUE(trade(again[0]).price.identical(trade(first[0]).price));
    EXPECT_TRUE(trade(again[0]).quantity.identical(trade(first[0]).quantity));
    EXPECT_EQ(trade(again[0]).timestamp, 4000);
}

// "A" with "B/C" and "A/B" with "C" both join to "A/B/C". The second subscribe succeeds without
// adding a market, and events keep carrying the first symbol.
TEST(SynthSource, SymbolsJoiningToOneKeyShareTheFirstMarket) {
    SynthSource source(0, 1);
    const model::Symbol first = sym("A", "B/C");
    ASSERT_TRUE(source.subscribe(first));
    ASSERT_TRUE(source.subscribe(sym("A/B", "C")));
    const auto items = poll(source);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, first);
    EXPECT_EQ(trade(items[0]).symbol, first);
}

// The ids differ on purpose: the stream must depend on the seed and the markets, not on which
// source produces it.
TEST(SynthSource, SameSeedSameStream) {
    auto a = build_source(0, model::SourceSpec{model::SourceSpec::Synth{11}});
    auto b = build_source(1, model::SourceSpec{model::SourceSpec::Synth{11}});
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)->kind(), SourceKind::Synth);
    for (auto* source : {a->get(), b->get()}) {
        ASSERT_TRUE(source->subscribe(BTC));
        ASSERT_TRUE(source->subscribe(sym("SOL", "USDC")));
    }
    // Both sources are polled in step and whole event lists compared, so books are covered too, on
    // polls 8, 16, 24, 32 and 40.
    for (int n = 0; n < 40; ++n) ASSERT_EQ(poll(**a), poll(**b)) << n;
    // A synthetic source makes its own events, so it refuses both seeking and events fed from
    // outside.
    EXPECT_FALSE((*a)->seek(0).has_value());
    EXPECT_EQ((*a)->feed(BTC, testing::trade_event(BTC, "1", 1)), FeedOutcome::NotAccepted);
}

TEST(BuildSource, ManualStartsEmptyAndAnUnknownVenueIsRefused) {
    auto manual = build_source(4, model::SourceSpec{model::SourceSpec::Manual{}});
    ASSERT_TRUE(manual);
    EXPECT_EQ((*manual)->kind(), SourceKind::Manual);
    EXPECT_EQ((*manual)->id(), 4u);
    std::vector<MarketEvent> items;
    (*manual)->poll(items);
    EXPECT_TRUE(items.empty());

    // The venue name is checked while building, so the caller gets an error and no source.
    auto live = build_source(0, model::SourceSpec{model::SourceSpec::Live{"nosuchvenue", "BTC-USDT"}});
    ASSERT_FALSE(live);
    // The index is the zero-based position of the error's alternative, so reordering those
    // alternatives breaks this check.
    EXPECT_EQ(live.error().index(), 5u);  // Exchange
}

}  // namespace synth_source_test
}  // namespace tarvex::terminal
