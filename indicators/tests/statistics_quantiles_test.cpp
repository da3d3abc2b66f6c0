// Worked examples of the rolling quantile and rank kinds, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace statistics_quantiles_test {

// Checks kinds that depend on the order of the values in a window: quantiles, spreads around the
// median, the rank of the newest value, and its place between minimum and maximum. Each row feeds
// a short series to one kind and lists the answer after every input, or gives the error text for
// parameters that must be refused. Ties, flat windows, NaN and overflow have rows of their own,
// because sorting and dividing by a range need a settled answer there.
const Example QUANTILES[] = {
    {.name = "RollingQuantileLowerQuartile", .kind = "RollingQuantile", .params = {4, 0.25}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 1.75}, .warmup = 4},
    {.name = "RollingQuantileMedianOfAnEvenWindow", .kind = "RollingQuantile", .params = {4, 0.5},
     .inputs = prices({4, 1, 3, 2, 9}), .values = {none, none, none, 2.5, 2.5}},
    {.name = "RollingQuantileZeroIsTheMinimum", .kind = "RollingQuantile", .params = {3, 0}, .inputs = prices({5, -2, 7, 1}),
     .values = {none, none, -2.0, -2.0}},
    {.name = "RollingQuantileOneIsTheMaximum", .kind = "RollingQuantile", .params = {3, 1}, .inputs = prices({5, -2, 7, 1}),
     .values = {none, none, 7.0, 7.0}},
    {.name = "RollingQuantilePeriodOne", .kind = "RollingQuantile", .params = {1, 0.3}, .inputs = prices({5, -2, NaN, 7}),
     .values = {5.0, -2.0, none, 7.0}},
    // The difference of neighbours overflows: no value for that input.
    {.name = "RollingQuantileOverflowAnswersNothing", .kind = "RollingQuantile", .params = {2, 0.5},
     .inputs = prices({-1.7e308, 1.7e308, 1.0}), .values = {none, none, 8.5e307}},
    {.name = "RollingQuantileZeroPeriod", .kind = "RollingQuantile", .params = {0, 2},
     .refusal = "RollingQuantile: period must be greater than zero"},
    {.name = "RollingQuantileAboveOne", .kind = "RollingQuantile", .params = {20, 1.5},
     .refusal = "RollingQuantile: invalid parameter: rolling quantile must be a finite value in [0.0, 1.0]"},
    {.name = "RollingQuantileNaN", .kind = "RollingQuantile", .params = {20, NaN},
     .refusal = "RollingQuantile: invalid parameter: rolling quantile must be a finite value in [0.0, 1.0]"},
    {.name = "RollingIqrOneToFour", .kind = "RollingIqr", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 1.5}, .warmup = 4},
    {.name = "RollingIqrZeroPeriod", .kind = "RollingIqr", .params = {0},
     .refusal = "RollingIqr: period must be greater than zero"},
    // Median 3, deviations 0, 1, 1, 2, 7; no scale factor.
    {.name = "MedianAbsoluteDeviationWithAnOutlier", .kind = "MedianAbsoluteDeviation", .params = {5},
     .inputs = prices({1, 2, 3, 4, 10}), .values = {none, none, none, none, 1.0}, .warmup = 5},
    {.name = "MedianAbsoluteDeviationEvenWindow", .kind = "MedianAbsoluteDeviation", .params = {4},
     .inputs = prices({1, 2, 3, 4, 10}), .values = {none, none, none, 1.0, 1.0}},
    {.name = "MedianAbsoluteDeviationZeroPeriod", .kind = "MedianAbsoluteDeviation", .params = {0},
     .refusal = "MedianAbsoluteDeviation: period must be greater than zero"},
    {.name = "RollingPercentileRankEqualValues", .kind = "RollingPercentileRank", .params = {3}, .inputs = prices({2, 2, 2}),
     .values = {none, none, 50.0}, .warmup = 3},
    // Never 100: the newest value ties with itself.
    {.name = "RollingPercentileRankRising", .kind = "RollingPercentileRank", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 87.5}},
    {.name = "RollingPercentileRankSignedZerosTie", .kind = "RollingPercentileRank", .params = {2},
     .inputs = prices({-0.0, 0.0}), .values = {none, 50.0}},
    {.name = "RollingPercentileRankZeroPeriod", .kind = "RollingPercentileRank", .params = {0},
     .refusal = "RollingPercentileRank: period must be greater than zero"},
    {.name = "RollingMinMaxScalerRange", .kind = "RollingMinMaxScaler", .params = {3}, .inputs = prices({2, 6, 4, 8, 1}),
     .values = {none, none, 0.5, 1.0, 0.0}, .warmup = 3},
    {.name = "RollingMinMaxScalerFlat", .kind = "RollingMinMaxScaler", .params = {2}, .inputs = prices({3, 3}),
     .values = {none, 0.5}},
    {.name = "RollingMinMaxScalerZeroPeriod", .kind = "RollingMinMaxScaler", .params = {0},
     .refusal = "RollingMinMaxScaler: period must be greater than zero"},
    {.name = "RollingMinMaxScalerPeriodOne", .kind = "RollingMinMaxScaler", .params = {1},
     .refusal = "RollingMinMaxScaler: invalid period: min-max scaler needs period >= 2"},
};

// The refusal for period 0 and quantile 2 names the period although both are out of range, so this
// row fixes the order of the two checks. Swapping them in the kind would fail this test alone
// among the quantile refusals.
INSTANTIATE_TEST_SUITE_P(RollingQuantilesAndRanks, KindExample, ::testing::ValuesIn(QUANTILES), example_name);

}  // namespace statistics_quantiles_test
}  // namespace tarvex::indicators::testing
