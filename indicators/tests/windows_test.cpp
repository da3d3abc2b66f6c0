/*
 * Pins down the eviction order and indexing of the ring buffer, then how window factories turn a
 * period into a capacity or an error.
 */
#include <gtest/gtest.h>

#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {
namespace windows_test {

TEST(Ring, KeepsTheNewestOldestFirst) {
    Ring<int> ring(3);
    for (int v : {1, 2, 3, 4, 5}) ring.push_evicting(v);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.front(), 3);
    EXPECT_EQ(ring.back(), 5);
    EXPECT_EQ(ring[1], 4);
    std::vector<int> seen;
    ring.for_each([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ring.pop(), 3);
    // The pop left 4 and 5, so there is room for 6 without evicting; index 0 is now 4 and index 2
    // the newest.
    ring.push(6);
    EXPECT_EQ(ring[2], 6);
    EXPECT_EQ(ring.capacity(), 3u);
}

TEST(Windows, PeriodRuleThenFullCapacity) {
    EXPECT_EQ(make_window<double>(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(make_window<double>(MAX_PERIOD + 1, 1).error().payload(), MAX_PERIOD_TEXT);
    // The second argument adds slots beyond the period: 10 + 1 = 11.
    EXPECT_EQ(make_window<double>(10, 1)->capacity(), 11u);
    EXPECT_EQ(CandleWindow::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(CandleWindow::create(5)->candles.capacity(), 5u);
    const auto pairs = PairWindow::create(4);
    EXPECT_EQ(pairs->pairs.capacity(), 4u);
    EXPECT_EQ(pairs->first_sum, 0.0);
}

}  // namespace windows_test
}  // namespace tarvex::indicators
