// Worked examples of the quantile bands, built through the factory, and the two ways BomarBands
// builds its deviation vector.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/examples.hpp"
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/relative_deviations.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators::testing {
namespace bands_quantile_test {

// Upper comes first because the bands answer it as their plain value: each row with fields ends
// its values list on the same number that it passes here as upper.
std::vector<IndicatorOutput> lines(double upper, double middle, double lower) {
    return {{"upper", upper}, {"middle", middle}, {"lower", lower}};
}

// Quantiles interpolate between neighbours at position q * (n - 1). For 1, 2, 3, 4 the upper
// quartile sits at 0.75 * 3 = 2.25, which is 3 + 0.25 * 1 = 3.25. NaN takes no place in a window,
// so period 5 with one NaN needs six inputs. BomarBands at coverage 0.5 has mean 2.5 and relative
// deviations 0.2, 0.2, 0.6, 0.6; their middle 0.4 times 2.5 gives a half-width of 1. A mean of 0
// collapses all three lines to 0.
const Example QUANTILE_BANDS[] = {
    {.name = "QuartileBandsInterpolated", .kind = "QuartileBands", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 3.25}, .fields = lines(3.25, 2.5, 1.75), .warmup = 4},
    {.name = "QuartileBandsOrderStatistics", .kind = "QuartileBands", .params = {5}, .inputs = prices({5, 1, NaN, 4, 2, 3}),
     .values = {none, none, none, none, none, 4.0}, .fields = lines(4, 3, 2)},
    {.name = "QuartileBandsZeroPeriod", .kind = "QuartileBands", .params = {0},
     .refusal = "QuartileBands: period must be greater than zero"},

    {.name = "MedianChannelOddWindow", .kind = "MedianChannel", .params = {5, 2}, .inputs = prices({1, 2, 3, 4, 10}),
     .values = {none, none, none, none, 5.0}, .fields = lines(5, 3, 1), .warmup = 5},
    // The deviations 0.5, 0.5, 1.5, 1.5 have the interpolated median 1.
    {.name = "MedianChannelEvenWindow", .kind = "MedianChannel", .params = {4, 2}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 4.5}, .fields = lines(4.5, 2.5, 0.5)},
    {.name = "MedianChannelPeriodBeforeMultiplier", .kind = "MedianChannel", .params = {0, 2},
     .refusal = "MedianChannel: period must be greater than zero"},
    {.name = "MedianChannelZeroMultiplier", .kind = "MedianChannel", .params = {5, 0},
     .refusal = "MedianChannel: multiplier must be greater than zero"},

    {.name = "BomarBandsHalfCoverage", .kind = "BomarBands", .params = {4, 0.5}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 3.5}, .fields = lines(3.5, 2.5, 1.5), .warmup = 4},
    {.name = "BomarBandsFullCoverageReachesTheExtremes", .kind = "BomarBands", .params = {4, 1},
     .inputs = prices({1, 2, 3, 4}), .values = {none, none, none, 4.0}, .fields = lines(4, 2.5, 1)},
    {.name = "BomarBandsZeroMean", .kind = "BomarBands", .params = {3, 0.85}, .inputs = prices({-1, 0, 1}),
     .values = {none, none, 0.0}, .fields = lines(0, 0, 0)},
    {.name = "BomarBandsZeroCoverage", .kind = "BomarBands", .params = {4, 0},
     .refusal = "BomarBands: invalid parameter: bomar bands coverage must be a finite value in (0.0, 1.0]"},
    {.name = "BomarBandsCoverageAboveOne", .kind = "BomarBands", .params = {4, 1.5},
     .refusal = "BomarBands: invalid parameter: bomar bands coverage must be a finite value in (0.0, 1.0]"},
    {.name = "BomarBandsNaNCoverage", .kind = "BomarBands", .params = {4, NaN},
     .refusal = "BomarBands: invalid parameter: bomar bands coverage must be a finite value in (0.0, 1.0]"},
    {.name = "BomarBandsPeriodFirst", .kind = "BomarBands", .params = {0, 1.5},
     .refusal = "BomarBands: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(QuantileBands, KindExample, ::testing::ValuesIn(QUANTILE_BANDS), example_name);

// Windows with ties, values on both sides of the mean and at it, signed zeros, negative means,
// magnitudes far apart, and a mean of exactly 0.
std::vector<std::vector<double>> windows() {
    // Windows written by hand, each aimed at one difficulty; the generated ones are appended
    // below.
    std::vector<std::vector<double>> out = {
        {1, 2, 3, 4},
        {-1, 0, 1},
        {2, 2, 2, 2, 2},
        {-0.0, 0.0, 1, -1, 0.5},
        {-5, -3, -3, -1, -8, -2},
        {1e-300, 1, 1e300, -1e300, 3},
        {0.1, 0.2, 0.30000000000000004, 0.3, 0.4},
    };
    // The lengths lie on both sides of 32, the period from which the window is kept in order
    // instead of being sorted afresh.
    std::vector<double> drawn;
    uint64_t seed = 7;
    for (int length : {31, 32, 33, 64}) {
        for (int round = 0; round < 20; ++round) {
            drawn.clear();
            for (int i = 0; i < length; ++i) {
                // Unsigned arithmetic wraps, so the sequence is well defined and repeats on every
                // run. The top five bits give 0 to 31, hence quarter steps from -3 to 4.75, and
                // each round shifts them up by 0.5: early windows straddle zero and the last ones
                // are wholly positive.
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                // Few distinct values, so that equal deviations on both sides of the mean are common.
                drawn.push_back(static_cast<double>(static_cast<int>(seed >> 59) - 12) * 0.25 + round * 0.5);
            }
            out.push_back(drawn);
        }
    }
    return out;
}

// Feeds the same values to both builders, one reading them in sorted order and the other in
// arrival order, and demands equal vectors in ascending order.
TEST(BomarDeviations, MergedAndSortedBuildTheSameVector) {
    for (const std::vector<double>& values : windows()) {
        // Both windows are exactly as large as the input, so nothing is evicted.
        SortedWindow ordered(values.size());
        Ring<double> arrival(values.size());
        // Negative zero is the neutral start of a sum: -0.0 + -0.0 stays -0.0, while a start of
        // 0.0 would lose the sign.
        double sum = -0.0;
        for (const double v : values) {
            ordered.push(v);
            arrival.push(v);
            sum += v;
        }
        // Both builders receive this one mean, so its rounding cannot set them apart. For 1e-300,
        // 1, 1e300, -1e300, 3 the 1 is absorbed on the way and the mean reads 0.6, not 0.8.
        const double mean = sum / static_cast<double>(values.size());
        std::vector<double> merged;
        std::vector<double> sorted;
        relative_deviations_merged(ordered.sorted(), mean, merged);
        relative_deviations_sorted(arrival, mean, sorted);
        // The loop below indexes both vectors by one counter, so a wrong length has to end the
        // test here.
        ASSERT_EQ(merged.size(), values.size());
        ASSERT_EQ(sorted.size(), values.size());
        for (size_t i = 0; i < merged.size(); ++i) {
            EXPECT_TRUE(same_value(merged[i], sorted[i])) << "window of " << values.size() << ", position " << i;
            if (i > 0) { EXPECT_LE(total_order_key(merged[i - 1]), total_order_key(merged[i])); }
        }
    }
}

// Periods 31 (sorted afresh) and 32 (kept in order) see different windows; each answers the band
// that the sorted deviations of its own window give.
TEST(BomarDeviations, BothPeriodsAnswerTheirWindowsBand) {
    std::vector<double> series;
    // Values stay between 93 and 108, so the mean is well away from zero; the 80 inputs give 50
    // answers for period 31 and 49 for period 32.
    for (int i = 0; i < 80; ++i) series.push_back(100.0 + 7.0 * std::sin(i * 0.7) + ((i * 13) % 5) * 0.25);
    for (const double period : {31.0, 32.0}) {
        SCOPED_TRACE(period);
        const size_t n = static_cast<size_t>(period);
        Example row{.kind = "BomarBands", .params = {period, 0.85}};
        IndicatorBox kind = build_example(row);
        ASSERT_NE(kind, nullptr);
        Ring<double> window(n);
        std::vector<double> deviations;
        for (const double x : series) {
            const auto got = kind->update(price(x).record());
            // This second window follows the indicator's input by itself, dropping the oldest
            // value once it is full.
            window.push_evicting(x);
            if (!window.full()) {
                EXPECT_FALSE(got.has_value());
                continue;
            }
            // The expected mean is summed again over the window for every input, and the
            // comparison below leaves no tolerance, so an indicator whose mean drifted in the last
            // bit would fail.
            const double mean = sum_from_negative_zero(window) / period;
            relative_deviations_sorted(window, mean, deviations);
            // Deviations are relative to the mean, so multiplying by its magnitude turns the
            // quantile back into a price distance.
            const double half = std::fabs(mean) * interpolated_quantile(deviations, 0.85);
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(same_value(*got, mean + half));
        }
    }
}

}  // namespace bands_quantile_test
}  // namespace tarvex::indicators::testing
