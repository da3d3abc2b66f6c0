// Worked examples of the return-based volatility kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volatility_returns_test {

// Supplies the KindExample suite with worked rows for volatility kinds fed by price changes, from
// plain deviations to recursive estimates and jump flags. Each row builds one indicator from its
// kind and parameters, then states the expected result for each input or the refusal text. Several
// rows place a zero, negative or NaN price among good ones, so the values after it show what state
// the skipped price left behind. VolatilityRatio takes candles instead of prices, while
// DetrendedStdDev works on the price levels themselves, which is why zero and negative prices are
// valid there.
const Example RETURNS[] = {
    // A price of 0 is skipped without touching the previous price.
    {.name = "HistoricalVolatilityAnnualisedSampleDeviation", .kind = "HistoricalVolatility", .params = {2, 252},
     .inputs = prices({100, 110, 99, 0, 104.5}), .values = {none, none, 225.2522969955067, none, 178.95719086010575},
     .warmup = 3, .ulps = 4},
    // Returns of ln(1.1) twice: a flat window reads exactly 0.
    {.name = "HistoricalVolatilityEqualReturnsReadZero", .kind = "HistoricalVolatility", .params = {2, 252},
     .inputs = prices({100, 110, 121}), .values = {none, none, 0.0}},
    {.name = "HistoricalVolatilityZeroAnnualisation", .kind = "HistoricalVolatility", .params = {3, 0},
     .refusal = "HistoricalVolatility: period must be greater than zero"},
    {.name = "HistoricalVolatilityPeriodOne", .kind = "HistoricalVolatility", .params = {1, 252},
     .refusal = "HistoricalVolatility: invalid period: historical volatility period must be >= 2"},
    {.name = "JumpIndicatorFirstFlagAtTheFourthPrice", .kind = "JumpIndicator", .params = {2, 2},
     .inputs = prices({100, -5, 101, NaN, 102, 90}), .values = {none, none, none, none, none, -1.0}, .warmup = 4},
    {.name = "JumpIndicatorEqualReturnsGiveNoJump", .kind = "JumpIndicator", .params = {2, 2},
     .inputs = prices({100, 100, 100, 150}), .values = {none, none, none, 0.0}},
    // After the moves, the running sums of the three zero returns keep residue that would read a
    // tiny deviation and flag the last move +1.
    {.name = "JumpIndicatorFlatStretchAfterMoves", .kind = "JumpIndicator", .params = {3, 2},
     .inputs = prices({95.11, 97.17, 103.81, 106.83, 103.04, 100.6, 100.6, 100.6, 100.6, 101.6}),
     .values = {none, none, none, none, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {.name = "JumpIndicatorRisingJump", .kind = "JumpIndicator", .params = {3, 1.5},
     .inputs = prices({100, 101, 100, 101, 120}), .values = {none, none, none, none, 1.0}},
    {.name = "JumpIndicatorPeriodZero", .kind = "JumpIndicator", .params = {0, 2},
     .refusal = "JumpIndicator: invalid period: jump indicator needs period >= 2"},
    {.name = "JumpIndicatorPeriodOne", .kind = "JumpIndicator", .params = {1, 2},
     .refusal = "JumpIndicator: invalid period: jump indicator needs period >= 2"},
    {.name = "JumpIndicatorZeroThreshold", .kind = "JumpIndicator", .params = {3, 0},
     .refusal = "JumpIndicator: invalid parameter: jump indicator threshold must be finite and positive"},
    {.name = "JumpIndicatorNaNThreshold", .kind = "JumpIndicator", .params = {3, NaN},
     .refusal = "JumpIndicator: invalid parameter: jump indicator threshold must be finite and positive"},
    {.name = "RealizedVolatilityRootOfSquares", .kind = "RealizedVolatility", .params = {2},
     .inputs = prices({100, 101, 99.5, 102}), .values = {none, none, 0.017969325052071786, 0.028977235499267506},
     .warmup = 3, .ulps = 4},
    {.name = "RealizedVolatilityZeroPeriod", .kind = "RealizedVolatility", .params = {0},
     .refusal = "RealizedVolatility: period must be greater than zero"},
    {.name = "BipowerVariationAdjacentProducts", .kind = "BipowerVariation", .params = {2},
     .inputs = prices({100, 101, 99.5, 102}), .values = {none, none, 0.00023386884936578935, 0.0005832464401924424},
     .warmup = 3, .ulps = 4},
    {.name = "BipowerVariationPeriodOne", .kind = "BipowerVariation", .params = {1},
     .refusal = "BipowerVariation: invalid period: bipower variation period must be >= 2"},
    {.name = "BipowerVariationZeroPeriod", .kind = "BipowerVariation", .params = {0},
     .refusal = "BipowerVariation: period must be greater than zero"},
    // Prices 100 and 100 give a return of 0.
    {.name = "EwmaVolatilityFromTheSecondPrice", .kind = "EwmaVolatility", .params = {0.94},
     .inputs = prices({100, 100, 101, 99.5}), .values = {none, 0.0, 0.002437323336213424, 0.004360890490129953},
     .warmup = 2, .ulps = 4},
    {.name = "EwmaVolatilityLambdaOne", .kind = "EwmaVolatility", .params = {1},
     .refusal = "EwmaVolatility: invalid parameter: EWMA volatility lambda must be in the open interval (0, 1)"},
    {.name = "EwmaVolatilityLambdaNaN", .kind = "EwmaVolatility", .params = {NaN},
     .refusal = "EwmaVolatility: invalid parameter: EWMA volatility lambda must be in the open interval (0, 1)"},
    // The first value is the long-run volatility; each later one uses the previous return.
    {.name = "Garch11LongRunThenPreviousReturn", .kind = "Garch11", .params = {2e-06, 0.1, 0.88},
     .inputs = prices({100, 100, 101, 99.5}),
     .values = {none, std::sqrt(2e-06 / ((1.0 - 0.1) - 0.88)), 0.009486832980505133, 0.009544679586489574},
     .warmup = 2, .ulps = 4},
    {.name = "Garch11NotFinite", .kind = "Garch11", .params = {2e-06, Inf, 0.5},
     .refusal = "Garch11: invalid parameter: GARCH(1,1) parameters must be finite"},
    {.name = "Garch11OmegaZero", .kind = "Garch11", .params = {0, 0.1, 0.5},
     .refusal = "Garch11: invalid parameter: GARCH(1,1) omega must be > 0"},
    {.name = "Garch11NegativeBeta", .kind = "Garch11", .params = {1e-6, 0.1, -0.5},
     .refusal = "Garch11: invalid parameter: GARCH(1,1) alpha and beta must be >= 0"},
    {.name = "Garch11NotStationary", .kind = "Garch11", .params = {1e-6, 0.5, 0.5},
     .refusal = "Garch11: invalid parameter: GARCH(1,1) requires alpha + beta < 1 (covariance stationarity)"},
    {.name = "Garch11MissingBeta", .kind = "Garch11", .params = {1e-6, 0.5}, .refusal = "Garch11: missing parameter 2"},
    // Equal returns give vols of 0; the first value comes at price w1 + w2.
    {.name = "VolatilityOfVolatilityFlatVolsReadZero", .kind = "VolatilityOfVolatility", .params = {2, 2},
     .inputs = prices({100, 200, 400, 800}), .values = {none, none, none, 0.0}, .warmup = 4},
    {.name = "VolatilityOfVolatilityZeroWindow", .kind = "VolatilityOfVolatility", .params = {0, 3},
     .refusal = "VolatilityOfVolatility: period must be greater than zero"},
    {.name = "VolatilityOfVolatilityWindowOne", .kind = "VolatilityOfVolatility", .params = {3, 1},
     .refusal = "VolatilityOfVolatility: invalid period: vol-of-vol windows must both be >= 2"},
    {.name = "VolatilityRatioFirstOnTheFifthCandle", .kind = "VolatilityRatio", .params = {3},
     .inputs = candles({{10, 11, 9, 10}, {10, 12, 9, 11}, {11, 12, 10, 11.5}, {11, 13, 11, 12}, {12, 16, 12, 15},
                        {15, 15.5, 14, 15}}),
     .values = {none, none, none, none, 1.7142857142857142, 0.47368421052631576}, .warmup = 5},
    {.name = "VolatilityRatioZeroAverageGivesZero", .kind = "VolatilityRatio", .params = {1},
     .inputs = flat_candles({5, 5, 5}), .values = {none, none, 0.0}},
    {.name = "VolatilityRatioZeroPeriod", .kind = "VolatilityRatio", .params = {0},
     .refusal = "VolatilityRatio: period must be greater than zero"},
    // Zero and negative prices count; a straight line reads 0.
    {.name = "DetrendedStdDevAroundTheLine", .kind = "DetrendedStdDev", .params = {3},
     .inputs = prices({1, 2, 3, 4, 3.5, -1, NaN, 0}),
     .values = {none, none, 0.0, 0.0, 0.3535533905932738, 0.9428090415820634, none, 1.296362432175337}, .warmup = 3},
    {.name = "DetrendedStdDevPeriodOne", .kind = "DetrendedStdDev", .params = {1},
     .refusal = "DetrendedStdDev: invalid period: detrended stddev needs period >= 2"},
};

// The prefix keeps these tests apart from other instantiations of KindExample, so it must stay
// unique for that suite. Each row runs as its own test, and a failure in one leaves the others
// running.
INSTANTIATE_TEST_SUITE_P(ReturnVolatility, KindExample, ::testing::ValuesIn(RETURNS), example_name);

}  // namespace volatility_returns_test
}  // namespace tarvex::indicators::testing
