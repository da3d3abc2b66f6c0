// Worked examples of the rolling regression kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace statistics_regression_test {

// A window of four with every kind of step.
std::vector<Input> wavy() { return prices({10, 11.5, 11, 13, 12.5, 14, 13.2}); }

// Positions in the window count from 0, so the newest of n prices sits at n - 1. LinearRegression
// reads the line there and Tsf one step further on. For the first wavy window, 10, 11.5, 11, 13,
// the mean is 11.375 and the slope 0.85, so the intercept is 11.375 - 1.5 * 0.85 = 10.1, the
// fitted end 12.65 and the forecast 13.5. The angle is the arctangent of the slope in degrees, and
// R² is the explained share of the squares, 3.6125 / 4.6875 = 0.7707.
const Example REGRESSION[] = {
    // The window 1, 2, 3: slope 1, intercept 1.
    {.name = "LinearRegressionOneTwoThree", .kind = "LinearRegression", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 3.0}, .warmup = 3},
    {.name = "TsfOneTwoThree", .kind = "Tsf", .params = {3}, .inputs = prices({1, 2, 3}), .values = {none, none, 4.0},
     .warmup = 3},
    {.name = "LinRegSlopeOneTwoThree", .kind = "LinRegSlope", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 1.0}, .warmup = 3},
    {.name = "LinRegInterceptOneTwoThree", .kind = "LinRegIntercept", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 1.0}, .warmup = 3},
    {.name = "LinRegAngleOneTwoThree", .kind = "LinRegAngle", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 45.0}, .warmup = 3, .ulps = 4},
    {.name = "RSquaredOneTwoThree", .kind = "RSquared", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 1.0}, .warmup = 3},
    // Rolling on, through the re-anchoring on the window mean every four pushes.
    {.name = "LinearRegressionRolling", .kind = "LinearRegression", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 12.649999999999999, 12.75, 13.899999999999999, 13.489999999999998}},
    {.name = "TsfRolling", .kind = "Tsf", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 13.5, 13.25, 14.75, 13.7}},
    {.name = "LinRegSlopeRolling", .kind = "LinRegSlope", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 0.85, 0.5, 0.85, 0.2099999999999998}},
    {.name = "LinRegInterceptRolling", .kind = "LinRegIntercept", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 10.1, 11.25, 11.35, 12.86}},
    {.name = "LinRegAngleRolling", .kind = "LinRegAngle", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 40.36453657309736, 26.56505117707799, 40.36453657309736, 11.859779120947968},
     .ulps = 4},
    {.name = "RSquaredRolling", .kind = "RSquared", .params = {4}, .inputs = wavy(),
     .values = {none, none, none, 0.7706666666666666, 0.5, 0.7706666666666666, 0.1888650963597426}},
    // Steps of 1 near 1e12 keep an exact slope because of the anchor.
    {.name = "LinRegSlopeNearOneTrillion", .kind = "LinRegSlope", .params = {3},
     .inputs = prices({1e12, 1e12 + 1, 1e12 + 2, 1e12 + 3, 1e12 + 4}), .values = {none, none, 1.0, 1.0, 1.0}},
    // Equal prices after moves: the running sums keep residue (the intercept would read
    // 0.10000000000000142); the flat window has slope 0, runs through its value, and explains all
    // of its (absent) spread.
    {.name = "LinRegSlopeFlatAfterMoves", .kind = "LinRegSlope", .params = {3}, .inputs = prices({100.3, 7.9, 0.1, 0.1, 0.1}),
     .values = {none, none, -50.099999999999994, -3.8999999999999964, 0.0}},
    {.name = "LinRegInterceptFlatAfterMoves", .kind = "LinRegIntercept", .params = {3},
     .inputs = prices({100.3, 7.9, 0.1, 0.1, 0.1}), .values = {none, none, 86.19999999999999, 6.599999999999998, 0.1}},
    {.name = "LinRegAngleFlatAfterMoves", .kind = "LinRegAngle", .params = {3}, .inputs = prices({5, 9, 1.1, 1.1, 1.1}),
     .values = {none, none, -62.850318302216834, -75.79323388223963, 0.0}, .ulps = 4},
    {.name = "RSquaredFlatAfterMoves", .kind = "RSquared", .params = {3}, .inputs = prices({5, 9, 1.1, 1.1, 1.1}),
     .values = {none, none, 0.24369792779320662, 0.75, 1.0}},
    {.name = "LinearRegressionPeriodOne", .kind = "LinearRegression", .params = {1},
     .refusal = "LinearRegression: invalid period: linear regression needs period >= 2"},
    {.name = "TsfZeroPeriod", .kind = "Tsf", .params = {0},
     .refusal = "Tsf: invalid period: time series forecast needs period >= 2"},
    {.name = "LinRegSlopePeriodOne", .kind = "LinRegSlope", .params = {1},
     .refusal = "LinRegSlope: invalid period: linear regression slope needs period >= 2"},
    {.name = "LinRegInterceptPeriodOne", .kind = "LinRegIntercept", .params = {1},
     .refusal = "LinRegIntercept: invalid period: linear regression intercept needs period >= 2"},
    {.name = "LinRegAngleTakesTheSlopeText", .kind = "LinRegAngle", .params = {0},
     .refusal = "LinRegAngle: invalid period: linear regression slope needs period >= 2"},
    {.name = "RSquaredPeriodOne", .kind = "RSquared", .params = {1}, .refusal = "RSquared: invalid period: R² needs period >= 2"},
};

// The rolling rows share the wavy series and period 4, so their answers can be checked against one
// another: at each step the intercept plus three slopes is the regression value, and one more
// slope gives the forecast. A change to wavy() therefore changes the expected numbers of all these
// rows, and of the channel row below as well.
INSTANTIATE_TEST_SUITE_P(RollingRegression, KindExample, ::testing::ValuesIn(REGRESSION), example_name);

// The single value of an update is the upper band, not the middle line, and fields holds all three
// outputs after the last input. The band lies multiplier * sqrt(residual squares / n) from the
// fitted end. For the first wavy window the residual squares are 1.075, so the width is 2 *
// sqrt(1.075 / 4) = 1.0368 and the upper band 12.65 + 1.0368 = 13.6868. The divisor is n, unlike
// the n - 2 of StandardError, so the two kinds cannot share an expected number.
const Example CHANNEL[] = {
    {.name = "LinRegChannelRolling", .kind = "LinRegChannel", .params = {4, 2}, .inputs = wavy(),
     .values = {none, none, none, 13.686822067666384, 13.868033988749895, 14.936822067666384, 14.463139250056228},
     .fields = {{{"upper", 14.463139250056228}, {"middle", 13.489999999999998}, {"lower", 12.516860749943769}}},
     .warmup = 4},
    // On a line the bands have no width; a flat window puts all three on its value.
    {.name = "LinRegChannelOnALine", .kind = "LinRegChannel", .params = {3, 2}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 3.0}, .fields = {{{"upper", 3.0}, {"middle", 3.0}, {"lower", 3.0}}}},
    {.name = "LinRegChannelFlatAfterMoves", .kind = "LinRegChannel", .params = {3, 1.5}, .inputs = prices({5, 9, 1.1, 1.1, 1.1}),
     .values = {none, none, 7.2906186813932905, 2.576405119020195, 1.1},
     .fields = {{{"upper", 1.1}, {"middle", 1.1}, {"lower", 1.1}}}},
    {.name = "LinRegChannelPeriodBeforeMultiplier", .kind = "LinRegChannel", .params = {1, 0},
     .refusal = "LinRegChannel: invalid period: linear regression channel needs period >= 2"},
    {.name = "LinRegChannelZeroMultiplier", .kind = "LinRegChannel", .params = {14, 0},
     .refusal = "LinRegChannel: multiplier must be greater than zero"},
    {.name = "LinRegChannelNegativeZeroMultiplier", .kind = "LinRegChannel", .params = {14, -0.0},
     .refusal = "LinRegChannel: multiplier must be greater than zero"},
    {.name = "LinRegChannelNaNMultiplier", .kind = "LinRegChannel", .params = {14, NaN},
     .refusal = "LinRegChannel: multiplier must be greater than zero"},
};

// This second instantiation of KindExample needs its own prefix, because GoogleTest forms the
// registration symbols from the prefix and the suite name, and a repeated pair in one source would
// not compile. The multiplier refusals cover both zeros and NaN. A NaN compares false with
// everything, so a plain test for multiplier <= 0 would let it through, and the NaN row guards
// against that. The row with period 1 and multiplier 0 expects the period text, which fixes the
// period check as the first.
INSTANTIATE_TEST_SUITE_P(RegressionChannel, KindExample, ::testing::ValuesIn(CHANNEL), example_name);

}  // namespace statistics_regression_test
}  // namespace tarvex::indicators::testing
