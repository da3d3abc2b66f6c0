// The shared blocks of the momentum kinds: the monotonic extreme queue against a scan, the exact
// mean of equal windows, and the efficiency factor at its ends.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "tarvex/indicators/efficiency_factor.hpp"
#include "tarvex/indicators/extreme_queue.hpp"
#include "tarvex/indicators/flat_means.hpp"

namespace tarvex::indicators {
namespace momentum_blocks_test {

TEST(MomentumBlocks, ExtremeQueueFrontsAreTheWindowExtremes) {
    std::mt19937_64 draw(5);
    std::uniform_int_distribution<int> value(0, 9);  // many equal values
    for (const uint64_t k : {1u, 2u, 3u, 7u}) {
        ExtremeQueue highest(k);
        ExtremeQueue lowest(k);
        std::vector<double> values;
        for (uint64_t t = 0; t < 200; ++t) {
            const double x = value(draw);
            // The subtraction is unsigned, so early steps are held at 0 instead of wrapping: for k
            // = 3, t = 1 starts at 0 and t = 5 at 3.
            const uint64_t start = t < k - 1 ? 0 : t - (k - 1);
            highest.drop_before(start);
            lowest.drop_before(start);
            // The predicates look up stored indices in values and compare them with x, which is
            // appended only afterwards. Accepting equality is what removes an older equal entry in
            // favour of the new one.
            highest.push(t, [&](uint64_t e) { return values[e] <= x; });
            lowest.push(t, [&](uint64_t e) { return values[e] >= x; });
            values.push_back(x);
            double hi = values[start], lo = values[start];
            uint64_t newest_hi = start, newest_lo = start;
            for (uint64_t i = start; i <= t; ++i) {
                if (values[i] >= hi) hi = values[i], newest_hi = i;
                if (values[i] <= lo) lo = values[i], newest_lo = i;
            }
            // Of equal extremes the queue keeps the newest.
            ASSERT_EQ(highest.front(), newest_hi);
            ASSERT_EQ(lowest.front(), newest_lo);
        }
    }
}

TEST(MomentumBlocks, ExactSmaReadsEqualWindowsAsTheirValue) {
    auto exact = *ExactSma::create(14);
    auto plain = *SmaState::create(14);
    std::vector<double> series;
    for (int i = 0; i < 30; ++i) series.push_back(43100.0 + 3.7 * i);
    for (int i = 0; i < 30; ++i) series.push_back(43123.45);
    bool plain_drifted = false;
    for (size_t i = 0; i < series.size(); ++i) {
        const auto a = exact_sma_update(exact, series[i]);
        const auto b = sma_update(plain, series[i]);
        ASSERT_EQ(a.has_value(), b.has_value());
        if (!a) continue;
        // The flat part begins at index 30, so a window of 14 holds nothing else from index 43 on.
        // Before that both means must agree exactly.
        if (i >= 43) {
            EXPECT_EQ(*a, 43123.45);
            plain_drifted = plain_drifted || *b != 43123.45;
        } else {
            EXPECT_EQ(*a, *b);  // bit for bit while the window is not flat
        }
    }
    // Guards the test itself: if the plain mean never drifted, this data would not show what
    // ExactSma adds.
    EXPECT_TRUE(plain_drifted);
    EXPECT_FALSE(exact_sma_update(exact, testing::NaN).has_value());
}

TEST(MomentumBlocks, WindowMeanOfEqualValues) {
    Ring<double> window(14);
    for (int i = 0; i < 14; ++i) window.push(43123.45);
    EXPECT_EQ(window_mean(window), 43123.45);
    Ring<double> zeros(2);
    zeros.push(-0.0);
    zeros.push(-0.0);
    // The mean of negative zeros keeps its sign, which a sum started at +0.0 would lose.
    EXPECT_TRUE(std::signbit(window_mean(zeros)));
    Ring<double> mixed(3);
    for (const double v : {1.0, 2.0, 4.0}) mixed.push(v);
    EXPECT_EQ(window_mean(mixed), 7.0 / 3.0);
}

TEST(MomentumBlocks, EfficiencyFactorEnds) {
    // With no movement at all the ratio would be 0 / 0, and the result is the slowest factor
    // squared, the same end as no net move over a path of 5.
    EXPECT_EQ(efficiency_factor(0.0, 0.0), SLOWEST_FACTOR * SLOWEST_FACTOR);
    // The raw ratio is 3 / 2 = 1.5; held at 1 it gives about (2/3) squared.
    EXPECT_EQ(efficiency_factor(3.0, 2.0), 0.44444444444444425);  // er lowered to 1
    EXPECT_EQ(efficiency_factor(0.0, 5.0), SLOWEST_FACTOR_SQUARED);
}

}  // namespace momentum_blocks_test
}  // namespace tarvex::indicators
