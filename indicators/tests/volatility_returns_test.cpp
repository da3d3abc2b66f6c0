// Worked examples of the return-based volatility kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volatility_returns_test {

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
};

INSTANTIATE_TEST_SUITE_P(ReturnVolatility, KindExample, ::testing::ValuesIn(RETURNS), example_name);

}  // namespace volatility_returns_test
}  // namespace tarvex::indicators::testing
