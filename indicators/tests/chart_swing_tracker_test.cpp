// The swing tracker alone, and the kinds that embed it checked against a lone tracker fed the
// same candles.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/swing_levels.hpp"
#include "tarvex/indicators/swing_tracker.hpp"

namespace tarvex::indicators::testing {
namespace chart_swing_tracker_test {

TEST(SwingTracker, FirstCandleOpensAnUpLegAtItsHigh) {
    SwingTracker tracker(3);
    EXPECT_FALSE(tracker.update(100, 10));  // whatever the candle looks like
    ASSERT_TRUE(tracker.legs().leg().has_value());
    EXPECT_EQ(tracker.legs().leg()->direction, 1.0);
    EXPECT_EQ(tracker.legs().leg()->extreme, 100.0);
    EXPECT_EQ(tracker.legs().leg()->extreme_bar, 0u);
    EXPECT_TRUE(tracker.pivots().empty());
    EXPECT_EQ(tracker.bars(), 1u);
}

TEST(SwingTracker, ReversalBoundIsInclusive) {
    SwingTracker at_bound(3);
    at_bound.update(100, 99);
    EXPECT_TRUE(at_bound.update(99, 95));
    ASSERT_EQ(at_bound.pivots().size(), 1u);
    EXPECT_EQ(at_bound.pivots()[0], (SwingPivot{100, 1.0, 0}));

    SwingTracker above_bound(3);
    above_bound.update(100, 99);
    EXPECT_FALSE(above_bound.update(99, 95.01));
    EXPECT_TRUE(above_bound.pivots().empty());

    // The same inclusive bound for a down-leg, extended to 80 on candle 2: 80 x 1.05 = 84.
    at_bound.update(99, 80);
    EXPECT_FALSE(at_bound.update(83.99, 81));
    EXPECT_TRUE(at_bound.update(84, 83));
    EXPECT_EQ(at_bound.pivots().back(), (SwingPivot{80, -1.0, 2}));
}

TEST(SwingTracker, NewHighIsNeverTestedForReversal) {
    SwingTracker tracker(3);
    tracker.update(100, 99);
    EXPECT_FALSE(tracker.update(101, 90));  // extends, though 90 is far below the bound
    EXPECT_FALSE(tracker.update(100, 96));  // 96 > 101 x 0.95 = 95.95
    EXPECT_TRUE(tracker.update(100, 95.9));
    EXPECT_EQ(tracker.pivots().back(), (SwingPivot{101, 1.0, 1}));
}

TEST(SwingTracker, NextLegStartsOnTheConfirmingCandle) {
    SwingTracker tracker(3);
    tracker.update(100, 99);
    tracker.update(98, 97);  // candle 1 neither extends nor reverses
    tracker.update(99, 98);
    tracker.update(97, 96);
    ASSERT_TRUE(tracker.update(96, 94));  // candle 4 confirms the high of candle 0
    // The pivot's bar is the extreme's candle; the down-leg starts at the confirming candle.
    EXPECT_EQ(tracker.pivots().back().bar, 0u);
    EXPECT_EQ(tracker.legs().leg()->direction, -1.0);
    EXPECT_EQ(tracker.legs().leg()->extreme, 94.0);
    EXPECT_EQ(tracker.legs().leg()->extreme_bar, 4u);
    EXPECT_EQ(tracker.now(), 4u);
}

TEST(SwingTracker, OldestPivotLeavesBeyondTheBound) {
    SwingTracker tracker(2);
    for (const double p : {100.0, 90.0, 100.0}) tracker.update(p, p);
    ASSERT_EQ(tracker.pivots().size(), 2u);
    EXPECT_EQ(tracker.pivots()[0], (SwingPivot{100, 1.0, 0}));
    EXPECT_EQ(tracker.pivots()[1], (SwingPivot{90, -1.0, 1}));
    EXPECT_TRUE(tracker.update(90, 90));
    ASSERT_EQ(tracker.pivots().size(), 2u);
    EXPECT_EQ(tracker.pivots()[0], (SwingPivot{90, -1.0, 1}));
    EXPECT_EQ(tracker.pivots()[1], (SwingPivot{100, 1.0, 2}));
}

TEST(SwingTracker, NaNHighOnTheFirstCandleFreezesTheTracker) {
    SwingTracker tracker(3);
    tracker.update(NaN, 50);
    for (const double p : {1.0, 1000.0, 0.5, 2000.0, -5.0, Inf}) EXPECT_FALSE(tracker.update(p, p));
    EXPECT_TRUE(tracker.pivots().empty());
    EXPECT_EQ(tracker.bars(), 7u);
}

TEST(SwingTracker, InfiniteHighGivesAnInfinitePivot) {
    SwingTracker tracker(3);
    tracker.update(100, 99);
    EXPECT_FALSE(tracker.update(Inf, 99));
    EXPECT_FALSE(tracker.update(98, NaN));  // a NaN low confirms nothing
    EXPECT_TRUE(tracker.update(1e300, 1e300));
    EXPECT_EQ(tracker.pivots().back(), (SwingPivot{Inf, 1.0, 1}));
}

// A random walk of candles with swings of a few per cent, the same every run.
std::vector<model::Candle> random_walk(size_t count, uint64_t seed) {
    std::vector<model::Candle> out;
    double close = 100.0;
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = open * (1.0 + (uniform() - 0.5) * 0.06);
        const double high = std::max(open, close) * (1.0 + 0.01 * uniform());
        const double low = std::min(open, close) * (1.0 - 0.01 * uniform());
        out.push_back(model::Candle{open, high, low, close, 1.0, static_cast<int64_t>(i) * 60'000});
    }
    return out;
}

TEST(SwingTracker, InvariantsHoldOverARandomWalk) {
    SwingTracker tracker(7);
    const SwingPivot* storage = tracker.pivots().data();
    size_t confirmed = 0;
    for (const model::Candle& c : random_walk(5000, 7)) {
        confirmed += tracker.update(c.high, c.low);
        const auto p = tracker.pivots();
        ASSERT_LE(p.size(), 7u);
        for (size_t i = 1; i < p.size(); ++i) {
            ASSERT_EQ(p[i].direction, -p[i - 1].direction);
            ASSERT_LT(p[i - 1].bar, p[i].bar);
        }
        if (!p.empty()) { ASSERT_LT(p.back().bar, tracker.now()); }
    }
    EXPECT_GT(confirmed, 100u);
    // The list's room was reserved when the tracker was made: no update moved it.
    EXPECT_EQ(tracker.pivots().data(), storage);
}

// What a kind that embeds a tracker must answer on a candle, given a lone tracker fed the same
// candles: `expect` sees the lone tracker after the candle and whether it confirmed a pivot.
struct Embedding {
    const char* kind;
    size_t max_pivots;
    size_t needed;
    std::function<void(const SwingTracker&, bool confirmed, std::optional<double> value)> expect;
};

// Pattern kinds: 0 on every candle that confirms nothing, a signal on the others.
Embedding pattern(const char* kind, size_t n) {
    return {kind, n, n, [](const SwingTracker&, bool confirmed, std::optional<double> value) {
                ASSERT_TRUE(value.has_value());
                if (!confirmed) { EXPECT_EQ(*value, 0.0); }
                EXPECT_TRUE(*value == 0.0 || *value == 1.0 || *value == -1.0);
            }};
}

// Level kinds: the first level drawn from the lone tracker's pivots.
Embedding level(const char* kind, size_t max_pivots, size_t needed, std::function<double(const SwingTracker&)> first) {
    return {kind, max_pivots, needed, [first](const SwingTracker& t, bool, std::optional<double> value) {
                ASSERT_TRUE(value.has_value());
                EXPECT_EQ(*value, first(t));
            }};
}

const std::vector<Embedding>& embeddings() {
    static const std::vector<Embedding> all = [] {
        const auto price = [](const SwingTracker& t, size_t i) { return t.pivots()[i].price; };
        const auto since = [](const SwingTracker& t, size_t i) {
            return static_cast<double>(t.now() - t.pivots()[i].bar);
        };
        const auto span = [](const SwingTracker& t, size_t i, size_t j) {
            return static_cast<double>(t.pivots()[j].bar - t.pivots()[i].bar);
        };
        std::vector<Embedding> out = {
            pattern("Abcd", 4),
            pattern("Bat", 5),
            pattern("Butterfly", 5),
            pattern("Crab", 5),
            pattern("Cypher", 5),
            pattern("Gartley", 5),
            pattern("Shark", 5),
            pattern("ThreeDrives", 7),
            pattern("HeadAndShoulders", 5),
            pattern("TripleTopBottom", 5),
            pattern("DoubleTopBottom", 3),
            pattern("FlagPennant", 3),
            pattern("Triangle", 4),
            pattern("Wedge", 4),
            pattern("CupAndHandle", 4),
            pattern("RectangleRange", 4),
            level("FibRetracement", 2, 2,
                  [=](const SwingTracker& t) { return retracement_levels(price(t, 0), price(t, 1))[0]; }),
            level("AutoFib", 6, 2,
                  [=](const SwingTracker& t) {
                      size_t best = 0;
                      for (size_t j = 1; j + 1 < t.pivots().size(); ++j)
                          if (std::fabs(price(t, j + 1) - price(t, j)) >=
                              std::fabs(price(t, best + 1) - price(t, best)))
                              best = j;
                      return retracement_levels(price(t, best), price(t, best + 1))[0];
                  }),
            level("FibExtension", 2, 2,
                  [=](const SwingTracker& t) { return price(t, 0) + 1.272 * (price(t, 1) - price(t, 0)); }),
            level("FibProjection", 3, 3,
                  [=](const SwingTracker& t) { return price(t, 2) + 0.618 * (price(t, 1) - price(t, 0)); }),
            level("GoldenPocket", 2, 2,
                  [=](const SwingTracker& t) {
                      const double back = price(t, 0) - price(t, 1);
                      return std::fmin(price(t, 1) + 0.618 * back, price(t, 1) + 0.65 * back);
                  }),
            level("FibFan", 2, 2,
                  [=](const SwingTracker& t) {
                      return price(t, 0) + (0.618 * (price(t, 1) - price(t, 0))) * (since(t, 0) / span(t, 0, 1));
                  }),
            level("FibArcs", 2, 2,
                  [=](const SwingTracker& t) {
                      const double u = since(t, 1) / span(t, 0, 1);
                      return price(t, 1) + (0.382 * (price(t, 0) - price(t, 1))) * std::sqrt(std::fmax(1 - u * u, 0.0));
                  }),
            level("FibChannel", 3, 3,
                  [=](const SwingTracker& t) {
                      return price(t, 0) + (price(t, 2) - price(t, 0)) / span(t, 0, 2) * since(t, 0);
                  }),
            level("FibTimeZones", 2, 1,
                  [=](const SwingTracker& t) {
                      const uint64_t d = t.now() - t.pivots().back().bar;
                      for (uint64_t a = 1, b = 2; a <= d; b += a, a = b - a)
                          if (a == d) return 1.0;
                      return 0.0;
                  }),
        };
        // Its clustering is checked by the worked examples; here only when it answers.
        out.push_back({"FibConfluence", 6, 3,
                       [](const SwingTracker&, bool, std::optional<double> value) { EXPECT_TRUE(value.has_value()); }});
        return out;
    }();
    return all;
}

// Every embedding kind sees the pivots of a lone tracker fed the same candles, and an input
// without a candle (three before every third candle here) changes nothing: it answers nothing, shows no
// outputs, and the candles after it read as if it had not come.
TEST(SwingTracker, EmbeddingKindsSeeTheLoneTrackersPivots) {
    const std::vector<model::Candle> walk = random_walk(3000, 11);
    for (const Embedding& e : embeddings()) {
        SCOPED_TRACE(e.kind);
        auto built = create_indicator(e.kind, {}, std::nullopt);
        ASSERT_TRUE(built.has_value());
        Indicator& kind = **built;
        SwingTracker lone(e.max_pivots);
        size_t answered = 0;
        for (size_t i = 0; i < walk.size(); ++i) {
            const model::Candle& c = walk[i];
            if (i % 3 == 1) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(kind.update(price(c.open).record()), std::nullopt);
                    ASSERT_TRUE(kind.outputs().empty());
                }
            }
            const auto value = kind.update(candle(c.open, c.high, c.low, c.close).record());
            const bool confirmed = lone.update(c.high, c.low);
            if (!lone.holds(e.needed)) {
                ASSERT_EQ(value, std::nullopt) << "candle " << i;
                continue;
            }
            e.expect(lone, confirmed, value);
            if (::testing::Test::HasFailure()) FAIL() << "candle " << i;
            ++answered;
        }
        EXPECT_GT(answered, 0u);
    }
}

// ZigZag follows the same legs at its own fraction and answers each swing as it is confirmed.
TEST(SwingTracker, ZigZagAnswersTheLegsPivots) {
    auto built = create_indicator("ZigZag", std::vector<double>{0.03}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    SwingLegs legs(0.03);
    size_t swings = 0;
    for (const model::Candle& c : random_walk(3000, 5)) {
        const auto value = (*built)->update(candle(c.open, c.high, c.low, c.close).record());
        const auto pivot = legs.advance(c.high, c.low);
        ASSERT_EQ(value.has_value(), pivot.has_value());
        if (!pivot) continue;
        ++swings;
        ASSERT_EQ(*value, pivot->price);
        ASSERT_EQ((*built)->outputs()[1].value, pivot->direction);
    }
    EXPECT_GT(swings, 100u);
}

}  // namespace chart_swing_tracker_test
}  // namespace tarvex::indicators::testing
