// Worked examples of the range expansion kinds and the volatility cone, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volatility_range_expansion_test {

// Supplies the KindExample suite with worked rows for VolatilityCone, ChaikinVolatility, MassIndex
// and RviVolatility. A row gives a kind and its parameters, then either inputs with one expected
// value per input, where none means no result yet, or the refusal text expected for bad
// parameters. The cone helper fills the named outputs of the VolatilityCone rows, whose current
// field equals the last expected value. The instantiation at the end turns the table into separate
// tests, so a new case needs only a new row.
std::vector<IndicatorOutput> cone(double current, double min, double median, double max, double percentile) {
    return {{"current", current}, {"min", min}, {"median", median}, {"max", max}, {"percentile", percentile}};
}

// VolatilityCone {2, 2} takes the sample deviation of two log returns, then ranks it among the
// last two deviations. Closes 100, 110, 99, 104.5 give returns 0.0953, -0.1054 and 0.0541, so
// deviations 0.1419 and 0.1127; the median is their mean, 0.1273, and one of two is not above the
// current, hence percentile 50. Two returns need three closes and the second deviation one more,
// so the warm-up is 4.
const Example RANGE_EXPANSION[] = {
    // The current vol is strictly the smallest of two: 100 / L.
    {.name = "VolatilityConeFirstAtTheFourthCandle", .kind = "VolatilityCone", .params = {2, 2},
     .inputs = flat_candles({100, 110, 99, 104.5}), .values = {none, none, none, 0.11273243389108593},
     .fields = cone(0.11273243389108593, 0.11273243389108593, 0.1273140217188968, 0.14189560954670769, 50.0),
     .warmup = 4, .ulps = 4},
    // A close of 0 repeats the last result without touching the windows.
    {.name = "VolatilityConeZeroCloseRepeats", .kind = "VolatilityCone", .params = {2, 2},
     .inputs = flat_candles({100, 110, 99, 104.5, 0, 104.5}),
     .values = {none, none, none, 0.11273243389108593, 0.11273243389108593, 0.03823129880012555},
     .fields = cone(0.03823129880012555, 0.03823129880012555, 0.07548186634560575, 0.11273243389108593, 50.0),
     .ulps = 4},
    {.name = "VolatilityConeLargestIsTheHundredthPercentile", .kind = "VolatilityCone", .params = {2, 2},
     .inputs = flat_candles({0, 100, 101, 102, 110}), .values = {none, none, none, none, 0.04642527678419507},
     .fields = cone(0.04642527678419507, 6.932079621125092e-05, 0.023247298790203163, 0.04642527678419507, 100.0),
     .ulps = 4},
    {.name = "VolatilityConeZeroLookback", .kind = "VolatilityCone", .params = {3, 0},
     .refusal = "VolatilityCone: period must be greater than zero"},
    {.name = "VolatilityConeWindowOne", .kind = "VolatilityCone", .params = {1, 5},
     .refusal = "VolatilityCone: invalid period: volatility cone window and lookback must both be >= 2"},
    {.name = "ChaikinVolatilityFirstOnTheThirdCandle", .kind = "ChaikinVolatility", .params = {2, 1},
     .inputs = candles({{10, 12, 10, 11}, {10, 14, 10, 12}, {10, 13, 10, 12}, {10, 15, 10, 12}}),
     .values = {none, none, 0.0, 44.444444444444436}, .warmup = 3},
    {.name = "ChaikinVolatilityZeroAverageBeforeGivesZero", .kind = "ChaikinVolatility", .params = {2, 1},
     .inputs = candles({{10, 10, 10, 10}, {10, 10, 10, 10}, {10, 13, 10, 12}}), .values = {none, none, 0.0}},
    {.name = "ChaikinVolatilityZeroRateOfChangePeriod", .kind = "ChaikinVolatility", .params = {3, 0},
     .refusal = "ChaikinVolatility: period must be greater than zero"},
    {.name = "MassIndexFirstOnCandleTwoNPlusMMinusTwo", .kind = "MassIndex", .params = {2, 3},
     .inputs = candles({{10, 12, 10, 11}, {10, 14, 10, 12}, {10, 13, 10, 12}, {10, 15, 10, 12}, {10, 11, 10, 10},
                        {10, 16, 10, 12}}),
     .values = {none, none, none, none, 2.8951076320939335, 3.0602452467728325}, .warmup = 5},
    // Constant ranges give ratios of 1; ranges of 0 give a second average of 0, read as a ratio of 1.
    {.name = "MassIndexConstantRangesReadM", .kind = "MassIndex", .params = {2, 3},
     .inputs = candles({{10, 12, 10, 11}, {10, 12, 10, 11}, {10, 12, 10, 11}, {10, 12, 10, 11}, {10, 12, 10, 11}}),
     .values = {none, none, none, none, 3.0}},
    {.name = "MassIndexZeroRangesReadM", .kind = "MassIndex", .params = {2, 3}, .inputs = flat_candles({4, 5, 6, 7, 8}),
     .values = {none, none, none, none, 3.0}},
    {.name = "MassIndexZeroSumPeriod", .kind = "MassIndex", .params = {3, 0},
     .refusal = "MassIndex: period must be greater than zero"},
    {.name = "RviVolatilityFirstAtTheThirdPrice", .kind = "RviVolatility", .params = {2},
     .inputs = prices({1, 2, 3}), .values = {none, none, 100.0}, .warmup = 3},
    {.name = "RviVolatilityPeriodOne", .kind = "RviVolatility", .params = {1},
     .refusal = "RviVolatility: invalid period: RVI period must be >= 2"},
};

// GoogleTest needs the names it gets from example_name to be unique and made of letters, digits
// and underscores, so a duplicated row name stops the run at registration.
INSTANTIATE_TEST_SUITE_P(RangeExpansion, KindExample, ::testing::ValuesIn(RANGE_EXPANSION), example_name);

}  // namespace volatility_range_expansion_test
}  // namespace tarvex::indicators::testing
