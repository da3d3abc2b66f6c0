// Worked examples of the rate-of-change and momentum kinds, one row per kind and case.
#include <cmath>

#include "momentum_series.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_rate_of_change_test {

using momentum_series::line;
using momentum_series::none_then;

const Example RATE_OF_CHANGE[] = {
    {.name = "MomTwo", .kind = "Mom", .params = {2}, .inputs = prices({1, 4, 9}), .values = {none, none, 8.0}, .warmup = 3},
    // An old price of 0 gives 0.
    {.name = "RocFromZero", .kind = "Roc", .params = {1}, .inputs = prices({0, 5}), .values = {none, 0.0}, .warmup = 2},
    {.name = "RocOne", .kind = "Roc", .params = {1}, .inputs = prices({4, 5}), .values = {none, 25.0}},
    {.name = "RocpOne", .kind = "Rocp", .params = {1}, .inputs = prices({4, 5, 0}), .values = {none, 0.25, -1.0}},
    {.name = "RocrOne", .kind = "Rocr", .params = {1}, .inputs = prices({2, 3, 0, 7}), .values = {none, 1.5, 0.0, 0.0}},
    {.name = "Rocr100One", .kind = "Rocr100", .params = {1}, .inputs = prices({2, 3}), .values = {none, 150.0}},
    {.name = "RocExampleWarmup", .kind = "Roc", .params = {10}, .warmup = 11},
    {.name = "RocrZeroPeriod", .kind = "Rocr", .params = {0}, .refusal = "Rocr: period must be greater than zero"},
    // Each average of period 1 returns its input.
    {.name = "TrixOne", .kind = "Trix", .params = {1}, .inputs = prices({4, 5}), .values = {none, ((5.0 - 4.0) * 100.0) / 4.0},
     .warmup = 2},
    {.name = "TrixExampleWarmup", .kind = "Trix", .params = {14}, .warmup = 41},
    {.name = "TrixZeroPeriod", .kind = "Trix", .params = {0}, .refusal = "Trix: period must be greater than zero"},
    // Both chains see the same values; (x * 100) / x is rounded twice, so the reading is 100 up to
    // the last bit, and exactly 100 where the smoothed change is a whole number.
    {.name = "TsiRisingReadsHundred", .kind = "Tsi", .params = {3, 7}, .inputs = line(10, 1, 13),
     .values = none_then(9, {100.0, 100.0, 100.0, 100.0}), .warmup = 10},
    {.name = "TsiRisingReadsHundredUpToTheLastBit", .kind = "Tsi", .params = {3, 7}, .inputs = line(10, 0.7, 13),
     .values = none_then(9, {100.0, 100.0, 100.0, 100.0}), .ulps = 1},
    {.name = "TsiZeroPeriod", .kind = "Tsi", .params = {0, 5}, .refusal = "Tsi: period must be greater than zero"},
    {.name = "TsiMissingSecondPeriod", .kind = "Tsi", .params = {25}, .refusal = "Tsi: missing parameter 1"},
    // roc = 50, the first average gives 50, v = 500, the second gives 500.
    {.name = "PmoTwoTwo", .kind = "Pmo", .params = {2, 2}, .inputs = prices({100, 150}), .values = {none, 500.0}, .warmup = 2},
    {.name = "PmoPeriodOne", .kind = "Pmo", .params = {3, 1}, .refusal = "Pmo: invalid period: PMO smoothing periods must be >= 2"},
    {.name = "PmoZeroPeriod", .kind = "Pmo", .params = {0, 1}, .refusal = "Pmo: period must be greater than zero"},
    // Every average equals the one-step rate of change, and the signal the KST.
    {.name = "KstAllOnes", .kind = "Kst", .params = {1, 1, 1, 1, 1, 1, 1, 1, 1}, .inputs = prices({4, 5}),
     .values = {none, 250.0}, .fields = std::vector<IndicatorOutput>{{"kst", 250.0}, {"signal", 250.0}}, .warmup = 2},
    {.name = "KstExampleWarmup", .kind = "Kst", .params = {3, 7, 14, 28, 35, 42, 56, 63, 70}, .warmup = 160},
    {.name = "KstMissingSignal", .kind = "Kst", .params = {1, 1, 1, 1, 1, 1, 1, 1}, .refusal = "Kst: missing parameter 8"},
    {.name = "KstZeroSignal", .kind = "Kst", .params = {1, 1, 1, 1, 1, 1, 1, 1, 0},
     .refusal = "Kst: period must be greater than zero"},
    {.name = "CoppockOneOneOne", .kind = "Coppock", .params = {1, 1, 1}, .inputs = prices({4, 5}), .values = {none, 50.0},
     .warmup = 2},
    {.name = "CoppockExampleWarmup", .kind = "Coppock", .params = {3, 7, 14}, .warmup = 21},
    {.name = "CoppockZeroPeriod", .kind = "Coppock", .params = {3, 0, 14}, .refusal = "Coppock: period must be greater than zero"},
    // k = 1 and c = 2: 3 - 5.
    {.name = "DpoOne", .kind = "Dpo", .params = {1}, .inputs = prices({3, 5}), .values = {none, -2.0}, .warmup = 2},
    {.name = "DpoFour", .kind = "Dpo", .params = {4}, .inputs = prices({1, 2, 4, 8, 16}), .values = {none, none, none, 1.0 - 3.75, 2.0 - 7.5},
     .warmup = 4},
    // The mean of 14 equal prices is that price, whatever their sum divided by 14 gives.
    {.name = "DpoConstantReadsZero", .kind = "Dpo", .params = {14}, .inputs = line(43123.45, 0, 15),
     .values = none_then(13, {0.0, 0.0})},
    {.name = "DpoThreeWarmup", .kind = "Dpo", .params = {3}, .warmup = 3},
    // The average true range is 0, so no value is ever returned.
    {.name = "PgoNoRangeHasNoValue", .kind = "Pgo", .params = {2}, .inputs = flat_candles({5, 5, 5, 5}),
     .values = {none, none, none, none}, .warmup = 2},
    {.name = "PgoTwo", .kind = "Pgo", .params = {2}, .inputs = candles({{1, 3, 1, 2}, {2, 4, 2, 4}, {4, 4, 2, 3}}),
     .values = {none, (4.0 - 3.0) / 2.0, (3.0 - 3.5) / std::fma(2.0 / 3.0, 2.0, (1.0 - 2.0 / 3.0) * 2.0)}},
    {.name = "DisparityIndexZeroMean", .kind = "DisparityIndex", .params = {2}, .inputs = prices({-1, 1, 3}),
     .values = {none, 0.0, ((3.0 - 2.0) * 100.0) / 2.0}, .warmup = 2},
    {.name = "WadCloses", .kind = "Wad", .inputs = candles({{10, 11, 9, 10}, {10, 13, 10, 12}, {12, 12, 10, 11}, {11, 12, 10, 11}}),
     .values = {none, 2.0, 1.0, 1.0}, .warmup = 2},
};

INSTANTIATE_TEST_SUITE_P(RateOfChangeAndMomentum, KindExample, ::testing::ValuesIn(RATE_OF_CHANGE), example_name);

}  // namespace momentum_rate_of_change_test
}  // namespace tarvex::indicators::testing
