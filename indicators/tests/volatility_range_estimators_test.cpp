// Worked examples of the range-based volatility estimators, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volatility_range_estimators_test {

const Example RANGE_ESTIMATORS[] = {
    {.name = "ParkinsonPeriodOne", .kind = "ParkinsonVolatility", .params = {1, 252},
     .inputs = candles({{105, 110, 100, 104}}), .values = {90.8650422911407}, .warmup = 1, .ulps = 4},
    {.name = "GarmanKlassFlatCandlesReadZero", .kind = "GarmanKlassVolatility", .params = {2, 252},
     .inputs = flat_candles({5, 5, 7}), .values = {none, 0.0, 0.0}, .warmup = 2},
    {.name = "ParkinsonFlatCandlesReadZero", .kind = "ParkinsonVolatility", .params = {2, 252},
     .inputs = flat_candles({5, 5, 7}), .values = {none, 0.0, 0.0}},
    {.name = "RogersSatchellFlatCandlesReadZero", .kind = "RogersSatchellVolatility", .params = {2, 252},
     .inputs = flat_candles({5, 5, 7}), .values = {none, 0.0, 0.0}, .warmup = 2},
    // A small range with a large body makes the mean term negative: 0, not nothing.
    {.name = "GarmanKlassNegativeMeanReadsZero", .kind = "GarmanKlassVolatility", .params = {1, 252},
     .inputs = candles({{100, 105, 100, 120}}), .values = {0.0}},
    // A low of 0 leaves an infinite term in the window until it has left and the sum is rebuilt.
    {.name = "ParkinsonZeroLowUntilTheRebuild", .kind = "ParkinsonVolatility", .params = {2, 1},
     .inputs = candles({{5, 6, 4, 5}, {5, 6, 0, 5}, {5, 6, 4, 5}, {5, 6, 4, 5}}),
     .values = {none, none, none, 100.0 * std::sqrt(std::log(1.5) * std::log(1.5) * 2.0 * 0.3606737602222412 / 2.0)},
     .ulps = 4},
    {.name = "GarmanKlassZeroAnnualisation", .kind = "GarmanKlassVolatility", .params = {20, 0},
     .refusal = "GarmanKlassVolatility: period must be greater than zero"},
    {.name = "RogersSatchellZeroPeriod", .kind = "RogersSatchellVolatility", .params = {0, 252},
     .refusal = "RogersSatchellVolatility: period must be greater than zero"},
    {.name = "YangZhangFirstOnTheThirdCandle", .kind = "YangZhangVolatility", .params = {2, 252},
     .inputs = candles({{100, 102, 99, 101}, {101, 104, 100, 103}, {103, 103.5, 101, 102}, {102, 105, 101.5, 104.5}}),
     .values = {none, none, 32.5813325869957, 27.336112490147247}, .warmup = 3, .ulps = 4},
    {.name = "YangZhangPeriodOne", .kind = "YangZhangVolatility", .params = {1, 252},
     .refusal = "YangZhangVolatility: invalid period: Yang-Zhang period must be >= 2"},
    {.name = "YangZhangZeroAnnualisationFirst", .kind = "YangZhangVolatility", .params = {1, 0},
     .refusal = "YangZhangVolatility: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(RangeEstimators, KindExample, ::testing::ValuesIn(RANGE_ESTIMATORS), example_name);

// A candle with a low of 0 puts an infinite Rogers-Satchell term into the running sum; once it
// has left, the sum is formed anew on the next re-anchoring instead of staying NaN for ever, and
// the kind answers as a fresh one fed the same last candles.
TEST(RangeEstimators, YangZhangRecoversFromAZeroLow) {
    std::vector<Input> series;
    for (int i = 0; i < 12; ++i) {
        const double close = 100.0 + 3.0 * std::sin(i * 0.9);
        series.push_back(candle(close - 0.5, close + 1.5, i == 3 ? 0.0 : close - 2.0, close));
    }
    const Example row{.kind = "YangZhangVolatility", .params = {2, 252}};
    const Results got = run_inputs(*build_example(row), series);
    EXPECT_FALSE(got[3].has_value());
    EXPECT_FALSE(got[4].has_value());
    const std::vector<Input> tail(series.begin() + 6, series.end());
    const Results fresh = run_inputs(*build_example(row), tail);
    for (size_t i = 2; i < tail.size(); ++i) {
        ASSERT_TRUE(got[6 + i].has_value()) << "candle " << 6 + i;
        EXPECT_NEAR(*got[6 + i], *fresh[i], 1e-9 * *fresh[i]);
    }
}

}  // namespace volatility_range_estimators_test
}  // namespace tarvex::indicators::testing
