// The blocks that the volatility, band and statistics kinds share: the sorted window, the shifted
// power sums and the average true range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators::testing {
namespace volatility_blocks_test {

// Copies the view into a vector so that a whole window compares in one EXPECT_EQ. That comparison
// takes -0.0 and 0.0 as equal, so tests about the sign of zero use same_bits or signbit.
std::vector<double> ascending(const SortedWindow& w) { return {w.sorted().begin(), w.sorted().end()}; }

// Needed because == calls -0.0 and 0.0 equal, and a NaN unequal to itself.
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(SortedWindow, TotalOrderPutsNegativeZeroFirstAndEvictsTheRightZero) {
    SortedWindow w(2);
    w.push(0.0);
    w.push(-0.0);
    ASSERT_EQ(w.len(), 2u);
    EXPECT_TRUE(std::signbit(w.sorted()[0]));
    EXPECT_FALSE(std::signbit(w.sorted()[1]));
    w.push(1.0);  // the +0.0 was oldest
    // An eviction that searched with == could take the first zero in sorted order, which is the
    // -0.0 that has to stay.
    EXPECT_TRUE(same_bits(w.sorted()[0], -0.0));

    SortedWindow v(2);
    v.push(-0.0);
    v.push(0.0);
    v.push(1.0);  // evicting the -0.0 leaves the +0.0
    EXPECT_TRUE(same_bits(v.sorted()[0], 0.0));
    EXPECT_EQ(v.sorted()[1], 1.0);

    // The two zeros compare equal as doubles, so only distinct keys can give them a fixed order.
    // The lines below check both ends of the range and the negatives next to zero.
    EXPECT_LT(total_order_key(-0.0), total_order_key(0.0));
    EXPECT_LT(total_order_key(-Inf), total_order_key(-MAX));
    EXPECT_LT(total_order_key(-1.0), total_order_key(-MIN_SUBNORMAL));
    EXPECT_LT(total_order_key(MAX), total_order_key(Inf));
}

TEST(SortedWindow, KeepsDuplicatesAndEvictsOneCopy) {
    SortedWindow w(4);
    for (double x : {2.0, 2.0, 1.0, 2.0}) w.push(x);
    EXPECT_EQ(ascending(w), (std::vector<double>{1, 2, 2, 2}));
    w.push(3.0);  // one of the 2s leaves
    EXPECT_EQ(ascending(w), (std::vector<double>{1, 2, 2, 3}));
    EXPECT_TRUE(w.is_full());
    // The arrival order is now 2, 1, 2, 3, so the front is the second 2 that was pushed.
    EXPECT_EQ(w.arrival().front(), 2.0);
}

TEST(SortedWindow, CapacityOneHoldsTheNewest) {
    SortedWindow w(1);
    for (double x : {5.0, -3.0, 7.5}) w.push(x);
    EXPECT_EQ(w.len(), 1u);
    for (double q : {0.0, 0.3, 1.0}) EXPECT_EQ(w.quantile(q), 7.5);
    EXPECT_EQ(w.median(), 7.5);
}

TEST(SortedWindow, QuantileAndMedian) {
    SortedWindow w(4);
    for (double x : {4.0, 2.0, 1.0, 3.0}) w.push(x);
    // The position is 0.25 * (4 - 1) = 0.75, between the sorted values 1 and 2: 1 + 0.75 * (2 - 1)
    // = 1.75.
    EXPECT_EQ(w.quantile(0.25), 1.75);
    EXPECT_EQ(w.quantile(0.5), 2.5);
    EXPECT_EQ(w.quantile(0.0), 1.0);
    EXPECT_EQ(w.quantile(1.0), 4.0);
    EXPECT_EQ(w.median(), 2.5);
    EXPECT_EQ(w.min(), 1.0);
    EXPECT_EQ(w.max(), 4.0);
    w.push(10.0);  // 2, 1, 3, 10
    EXPECT_EQ(w.median(), 2.5);
    SortedWindow odd(3);
    for (double x : {9.0, -1.0, 4.0}) odd.push(x);
    EXPECT_EQ(odd.median(), 4.0);
}

TEST(SortedWindow, ExtremeNeighboursOverflowTheInterpolationButNotTheMedian) {
    SortedWindow w(2);
    w.push(-MAX);
    w.push(MAX);
    // The gap MAX - (-MAX) is beyond the double range, so interpolating across it gives no finite
    // value.
    EXPECT_FALSE(std::isfinite(w.quantile(0.5)));
    EXPECT_EQ(w.median(), 0.0);
    SortedWindow high(2);
    high.push(MAX);
    high.push(MAX);
    // Adding the two middle values before halving would overflow to infinity here.
    EXPECT_EQ(high.median(), MAX);
}

TEST(SortedWindow, FloatIndicesSaturate) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the index
    // function has to settle these cases itself: fractions are cut off, NaN and negatives give 0,
    // and large values give the maximum.
    EXPECT_EQ(saturating_index(3.7), 3u);
    EXPECT_EQ(saturating_index(-2.0), 0u);
    EXPECT_EQ(saturating_index(NaN), 0u);
    EXPECT_EQ(saturating_index(1e300), std::numeric_limits<size_t>::max());
    EXPECT_EQ(saturating_index(Inf), std::numeric_limits<size_t>::max());
    const double s[] = {1.0, 2.0, 3.0};
    EXPECT_EQ(interpolated_quantile(s, -5.0), 1.0);  // h below 0 reads from the first index
    // The position 7 * 2 = 14 lies past the last index, 2, so the last value is read.
    EXPECT_EQ(interpolated_quantile(s, 7.0), 3.0);
    EXPECT_EQ(interpolated_quantile(s, Inf), 3.0);
}

TEST(SortedWindow, MedianAbsoluteDeviationComesOutAscending) {
    const double s[] = {1, 2, 3, 4, 10};
    std::vector<double> scratch;
    scratch.reserve(5);
    median_abs_deviation(s, 3.0, scratch);
    // In input order the deviations from 3 are 2, 1, 0, 1, 7. They fall up to the split and rise
    // after it, so two ordered runs can be merged without a sort.
    EXPECT_EQ(scratch, (std::vector<double>{0, 1, 1, 2, 7}));
    median_abs_deviation(s, 100.0, scratch);  // every value left of the split
    EXPECT_EQ(scratch, (std::vector<double>{90, 96, 97, 98, 99}));
    median_abs_deviation(s, -1.0, scratch);  // every value right of it
    EXPECT_EQ(scratch, (std::vector<double>{2, 3, 4, 5, 11}));
    EXPECT_EQ(scratch.capacity(), 5u);
}

// Against a model that sorts the arrival order afresh, on a series with many repeats and zeros of
// both signs; the buffers keep the storage they were given.
TEST(SortedWindow, MatchesASortedCopyAndNeverReallocates) {
    SortedWindow w(16);
    const double* storage = w.sorted().data();
    // The fixed seed and the plain remainders below give the same series on every platform, so a
    // failure repeats. The standard distributions may differ between libraries.
    std::mt19937_64 random(7);
    std::vector<double> model;
    for (int i = 0; i < 5000; ++i) {
        const uint64_t pick = random() % 9;
        // The cast to int comes before the subtraction, because an unsigned 0 - 3 would wrap. The
        // values are the integers -3 to 3 and -0.0, so a window of 16 must hold repeats.
        const double x = pick == 0 ? -0.0 : pick == 1 ? 0.0 : static_cast<double>(static_cast<int>(random() % 7) - 3);
        w.push(x);
        model.push_back(x);
        if (model.size() > 16) model.erase(model.begin());
        std::vector<double> sorted = model;
        // Sorting by the key, not by <, puts each -0.0 before each 0.0, as the bitwise comparison
        // below requires.
        std::ranges::stable_sort(sorted, {}, total_order_key);
        ASSERT_EQ(w.len(), sorted.size());
        for (size_t k = 0; k < sorted.size(); ++k) ASSERT_TRUE(same_bits(w.sorted()[k], sorted[k])) << i;
        if (w.is_full()) {
            EXPECT_EQ(w.quantile(0.3), interpolated_quantile(sorted, 0.3));
        }
    }
    EXPECT_EQ(w.sorted().data(), storage);
}

TEST(ShiftedPowerSums, PopulationAndSampleMoments) {
    ShiftedPowerSums<4> sums(4);
    for (double x : {1.0, 2.0, 3.0, 4.0}) sums.push(x);
    EXPECT_EQ(sums.anchor(), 2.5);  // re-anchored on the push that filled the window
    EXPECT_EQ(sums.pushes_since_reanchor(), 0u);
    EXPECT_EQ(sums.mean(), 2.5);
    // The offsets from 2.5 are -1.5, -0.5, 0.5 and 1.5, with squares adding up to 5: 5 / 4 here
    // and 5 / 3 for the sample. The cubes cancel, and the fourth powers add up to 10.25.
    EXPECT_EQ(sums.population_variance(), 1.25);
    EXPECT_EQ(sums.sample_variance(), 5.0 / 3.0);
    EXPECT_EQ(sums.s3(), 0.0);
    EXPECT_EQ(sums.s4(), 10.25);
}

TEST(ShiftedPowerSums, AnchorIsTheFirstValueUntilTheWindowFills) {
    ShiftedPowerSums<> sums(3);
    sums.push(10.0);
    sums.push(13.0);
    EXPECT_EQ(sums.anchor(), 10.0);
    // The sums hold offsets from the anchor, 0 and 3, not the values themselves.
    EXPECT_EQ(sums.s1(), 3.0);
    EXPECT_EQ(sums.s2(), 9.0);
    sums.push(16.0);
    EXPECT_EQ(sums.anchor(), 13.0);
    for (double x : {1.0, 2.0}) sums.push(x);
    EXPECT_EQ(sums.anchor(), 13.0);  // moved again only every third push
    EXPECT_EQ(sums.pushes_since_reanchor(), 2u);
    sums.push(3.0);
    EXPECT_EQ(sums.anchor(), 2.0);
}

TEST(ShiftedPowerSums, FillingLeavesTheFirstReanchoringToTheNextPush) {
    ShiftedPowerSums<> sums(3);
    for (double x : {10.0, 13.0, 16.0}) sums.fill(x);
    EXPECT_TRUE(sums.full());
    EXPECT_EQ(sums.anchor(), 10.0);
    EXPECT_EQ(sums.pushes_since_reanchor(), 3u);
    // The offsets from 10 are 0, 3 and 6, so the variance is 45 / 3 - (9 / 3)^2 = 6. Moving the
    // anchor does not change it.
    EXPECT_EQ(sums.population_variance(), 6.0);
    sums.push(19.0);
    // The count had already reached the window length, so this push moves the anchor to the mean
    // of 13, 16 and 19.
    EXPECT_EQ(sums.anchor(), 16.0);
    EXPECT_EQ(sums.pushes_since_reanchor(), 0u);
}

// After these values the running sums of a window of three 0.3s still hold residue (they would
// read a variance of 3.3e-16 and a mean of 0.30000000000000027); the equal run reads it exactly.
TEST(ShiftedPowerSums, EqualValuesReadExactlyWhateverResidueTheSumsHold) {
    ShiftedPowerSums<4> sums(3);
    for (double x : {9.5, 5.4, 4.4, 2.7, 0.4, 0.3, 0.3}) sums.push(x);
    EXPECT_FALSE(sums.flat());
    sums.push(0.3);
    const double n = 3.0;
    // Shows that the raw sums still carry residue; without it the exact zeros below could come
    // from clean sums and prove nothing about the flat case.
    EXPECT_NE(sums.s2() / n - (sums.s1() / n) * (sums.s1() / n), 0.0);
    EXPECT_TRUE(sums.flat());
    EXPECT_TRUE(same_bits(sums.population_variance(), 0.0));
    EXPECT_TRUE(same_bits(sums.sample_variance(), 0.0));
    EXPECT_EQ(sums.mean(), 0.3);
    sums.push(0.4);
    EXPECT_FALSE(sums.flat());
    EXPECT_GT(sums.population_variance(), 0.0);

    ShiftedPowerSums<> zeros(2);
    for (double x : {0.0, -0.0}) zeros.push(x);
    // The sign is checked by bits: a window of both zeros reads a mean of +0.0.
    EXPECT_TRUE(same_bits(zeros.mean(), 0.0));
    ShiftedPowerSums<> infinite(2);
    for (double x : {Inf, Inf}) infinite.push(x);
    EXPECT_FALSE(infinite.flat());  // only finite values read as flat
}

TEST(AtrCore, SeedsWithTheMeanThenFusedWilderSteps) {
    EXPECT_EQ(AtrCore::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(AtrCore::create(MAX_PERIOD + 1).error().payload(), MAX_PERIOD_TEXT);
    auto core = *AtrCore::create(3);
    EXPECT_EQ(atr_update(core, 12, 10, 11), std::nullopt);  // 2, with no previous close
    EXPECT_EQ(atr_update(core, 15, 11, 14), std::nullopt);  // 4
    EXPECT_EQ(atr_update(core, 20, 14, 18), 4.0);           // 6
    // The seed is (2 + 4 + 6) / 3 = 4, and the step is (4 * 2 + 1) / 3 = 3. Multiplying by the
    // rounded 1 / 3 can differ in the last bit from dividing by 3, so the expected value is formed
    // the same way.
    const double next = std::fma(4.0, 2.0, 1.0) * (1.0 / 3.0);
    EXPECT_EQ(atr_update(core, 18.5, 17.5, 18), next);     // 1
    // With no previous close, or a NaN one, the range is high minus low. Otherwise it is the
    // largest of that and the distances of the high and the low from the close: for 9 it is 9 - 3
    // = 6.
    EXPECT_EQ(true_range(std::nullopt, 5, 3), 2.0);
    EXPECT_EQ(true_range(1.0, 5, 3), 4.0);  // a gap up reaches back to the previous close
    EXPECT_EQ(true_range(9.0, 5, 3), 6.0);
    EXPECT_EQ(true_range(NaN, 5, 3), 2.0);
}

}  // namespace volatility_blocks_test
}  // namespace tarvex::indicators::testing
