// Worked examples of the drawdown kinds, built through the factory: levels (prices or equity)
// and per-step returns compounded into an equity curve.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace risk_drawdowns_test {

// Per-step returns with two falls and a recovery.
std::vector<Input> returns() { return prices({0.02, -0.01, 0.015, -0.03, 0.01, 0.02, -0.005}); }

// Each entry of .values answers the input at the same position, and none marks an input without an
// answer. MaxDrawdown over 100, 120, 90, 110 measures (120 - 90) / 120 = 0.25, as the later 110
// does not undo the fall. A NaN gives none and fills no place in the window, so 1, 2, NaN, 3 with
// period 3 first answers at the 3. RecoveryFactor divides the gain since the first price by the
// largest fall so far: at 99 it is -0.01 / 0.1 = -0.1 and at 120 it is 0.2 / 0.1 = 2. Before any
// fall it reads 0.
const Example LEVELS[] = {
    {.name = "MaxDrawdownFromTheRunningPeak", .kind = "MaxDrawdown", .params = {4}, .inputs = prices({100, 120, 90, 110}),
     .values = {none, none, none, 0.25}, .warmup = 4},
    {.name = "MaxDrawdownRising", .kind = "MaxDrawdown", .params = {3}, .inputs = prices({1, 2, NaN, 3}),
     .values = {none, none, none, 0.0}},
    // A peak of zero or below has no fall to measure.
    {.name = "MaxDrawdownNonPositivePeak", .kind = "MaxDrawdown", .params = {3}, .inputs = prices({-1, -5, 2}),
     .values = {none, none, 0.0}},
    {.name = "MaxDrawdownZeroPeriod", .kind = "MaxDrawdown", .params = {0},
     .refusal = "MaxDrawdown: period must be greater than zero"},
    // Two episodes, the second still open: (0.1 + 0.2) / 2 in doubles.
    {.name = "AverageDrawdownOpenEpisodeCounts", .kind = "AverageDrawdown", .params = {5}, .inputs = prices({100, 90, 100, 80, 90}),
     .values = {none, none, none, none, 0.15000000000000002}, .warmup = 5},
    {.name = "AverageDrawdownRising", .kind = "AverageDrawdown", .params = {2}, .inputs = prices({1, 2}), .values = {none, 0.0}},
    {.name = "AverageDrawdownZeroPeriod", .kind = "AverageDrawdown", .params = {0},
     .refusal = "AverageDrawdown: period must be greater than zero"},
    {.name = "PainIndexMeanFall", .kind = "PainIndex", .params = {3}, .inputs = prices({100, 90, 100}),
     .values = {none, none, 0.03333333333333333}, .warmup = 3},
    {.name = "PainIndexZeroPeriod", .kind = "PainIndex", .params = {0},
     .refusal = "PainIndex: period must be greater than zero"},
    // The first value needs n prices for the running maximum and n falls after them.
    {.name = "UlcerIndexFirstOnTheFifthPrice", .kind = "UlcerIndex", .params = {3},
     .inputs = prices({100, 110, 105, 120, 90, 95, NaN, 100}),
     .values = {none, none, none, none, 14.670391462906881, 18.78854063676206, none, 18.78854063676206}, .warmup = 5},
    {.name = "UlcerIndexWithoutFalls", .kind = "UlcerIndex", .params = {2}, .inputs = prices({5, 5, 5, 5}),
     .values = {none, none, 0.0, 0.0}, .warmup = 3},
    {.name = "UlcerIndexZeroPeriod", .kind = "UlcerIndex", .params = {0},
     .refusal = "UlcerIndex: period must be greater than zero"},
    {.name = "DrawdownDurationCountsInputsBelowThePeak", .kind = "DrawdownDuration", .inputs = prices({10, 9, NaN, 8, 10, 9}),
     .values = {0.0, 1.0, none, 2.0, 0.0, 1.0}, .warmup = 1},
    {.name = "RecoveryFactorOverTheHistory", .kind = "RecoveryFactor", .inputs = prices({100, 110, 99, 120, 130}),
     .values = {0.0, 0.0, -0.10000000000000009, 1.9999999999999996, 3.0000000000000004}, .warmup = 1},
    {.name = "RecoveryFactorFirstPriceZero", .kind = "RecoveryFactor", .inputs = prices({0, 1, 2}),
     .values = {none, none, none}},
};

// GoogleTest joins this prefix with the name that example_name gives for each row. It accepts only
// letters, digits and underscores there and stops on a duplicate, so a new row needs a name of its
// own within the table.
INSTANTIATE_TEST_SUITE_P(DrawdownLevels, KindExample, ::testing::ValuesIn(LEVELS), example_name);

// All four rolling rows divide the window's mean return by a different measure of its falls. The
// first window sums to -0.005, so the mean is -0.00125, and its falls are 0.01 and 0.03. Calmar
// divides by the largest, 0.03, giving -0.041667; Sterling by their average, 0.02, giving -0.0625;
// Burke by the root of the square sum, 0.031623, giving -0.039528; Martin by the root mean square
// over four steps in percent, 1.58114, giving -0.00079057. The second window opens with -0.01,
// which already counts as a fall from the starting level. Without a fall the answer is 0.
const Example RETURN_CURVES[] = {
    {.name = "CalmarRatioRolling", .kind = "CalmarRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, -0.04166666666666656, -0.12499999999999975, 0.1250000000000001, -0.0416666666666666},
     .warmup = 4},
    {.name = "CalmarRatioPositiveReturns", .kind = "CalmarRatio", .params = {2}, .inputs = prices({0.01, 0.02, 0.03}),
     .values = {none, 0.0, 0.0}},
    {.name = "CalmarRatioPeriodOne", .kind = "CalmarRatio", .params = {1},
     .refusal = "CalmarRatio: invalid period: calmar ratio needs period >= 2"},
    {.name = "SterlingRatioRolling", .kind = "SterlingRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, -0.06249999999999989, -0.18749999999999972, 0.12500000000000008, -0.0416666666666666},
     .warmup = 4},
    {.name = "SterlingRatioPositiveReturns", .kind = "SterlingRatio", .params = {2}, .inputs = prices({0.01, 0.02}),
     .values = {none, 0.0}},
    {.name = "SterlingRatioPeriodOne", .kind = "SterlingRatio", .params = {1},
     .refusal = "SterlingRatio: invalid period: sterling ratio needs period >= 2"},
    {.name = "BurkeRatioRolling", .kind = "BurkeRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, -0.03952847075210465, -0.11858541225631403, 0.12500000000000008, -0.0416666666666666},
     .warmup = 4},
    {.name = "BurkeRatioPositiveReturns", .kind = "BurkeRatio", .params = {2}, .inputs = prices({0.01, 0.02}),
     .values = {none, 0.0}},
    {.name = "BurkeRatioPeriodOne", .kind = "BurkeRatio", .params = {1},
     .refusal = "BurkeRatio: invalid period: burke ratio needs period >= 2"},
    {.name = "MartinRatioRolling", .kind = "MartinRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, -0.000790569415042093, -0.001995860001373545, 0.0020701269368224875,
                -0.0006816503418340976},
     .warmup = 4},
    {.name = "MartinRatioPositiveReturns", .kind = "MartinRatio", .params = {2}, .inputs = prices({0.01, 0.02}),
     .values = {none, 0.0}},
    {.name = "MartinRatioPeriodOne", .kind = "MartinRatio", .params = {1},
     .refusal = "MartinRatio: invalid period: martin ratio needs period >= 2"},
};

// ValuesIn takes the length from the array, so an added row becomes a test without any change
// here. The separate prefix keeps these tests apart from the level tests, although both tables run
// through the same KindExample body.
INSTANTIATE_TEST_SUITE_P(DrawdownRatios, KindExample, ::testing::ValuesIn(RETURN_CURVES), example_name);

}  // namespace risk_drawdowns_test
}  // namespace tarvex::indicators::testing
