// Worked examples of the floor pivots and the Murrey math lines.
#include "chart_fields.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace chart_pivot_levels_test {

using chart_fields::named;

// Pairs input series with the results a pivot kind must give, and the instantiation after the
// table turns each row into a test. A row names a kind and its parameters, then may give inputs
// with one expected value apiece, the levels standing after the last input, the warm-up, or the
// refusal text for bad parameters. Where a row has both values and fields, the last value equals
// the first field. High 110, low 90 and close 108 give a pivot of 308 / 3 = 102.67. Murrey lines
// cut the window's range into eighths: from 12 down to 7 the step is 0.625, so mm7_8 is 11.375.
const Example PIVOT_LEVELS[] = {
    {.name = "Classic",
     .kind = "ClassicPivots",
     .inputs = candles({{100, 110, 90, 100}}),
     .values = {100.0},
     .fields = named({"pp", "r1", "r2", "r3", "s1", "s2", "s3"}, {100, 110, 120, 130, 90, 80, 70}),
     .warmup = 1},
    {.name = "Fibonacci",
     .kind = "FibonacciPivots",
     .inputs = candles({{100, 110, 90, 100}}),
     .values = {100.0},
     .fields = named({"pp", "r1", "r2", "r3", "s1", "s2", "s3"}, {100, 107.64, 112.36, 120, 92.36, 87.64, 80}),
     .warmup = 1},
    {.name = "Woodie",
     .kind = "WoodiePivots",
     .inputs = candles({{100, 110, 90, 100}}),
     .values = {100.0},
     .fields = named({"pp", "r1", "r2", "s1", "s2"}, {100, 110, 120, 90, 80}),
     .warmup = 1},
    // The offsets are 1.1 x range over 12, 6, 4 and 2, from the close.
    {.name = "Camarilla",
     .kind = "Camarilla",
     .inputs = candles({{100, 110, 90, 100}}),
     .values = {100.0},
     .fields = named(
         {"pp", "r1", "r2", "r3", "r4", "s1", "s2", "s3", "s4"},
         {100, 101.83333333333333, 103.66666666666667, 105.5, 111, 98.16666666666667, 96.33333333333333, 94.5, 89}),
     .warmup = 1},
    {.name = "CentralPivotRangeFlat",
     .kind = "CentralPivotRange",
     .inputs = candles({{100, 110, 90, 100}}),
     .values = {100.0},
     .fields = named({"pivot", "tc", "bc"}, {100, 100, 100}),
     .warmup = 1},
    {.name = "CentralPivotRangeHighClose",
     .kind = "CentralPivotRange",
     .inputs = candles({{100, 110, 90, 108}}),
     .values = {102.66666666666667},
     .fields = named({"pivot", "tc", "bc"}, {102.66666666666667, 105.33333333333334, 100})},
    // The top central value falls below the bottom one: tc and bc swap so that tc >= bc.
    {.name = "CentralPivotRangeLowClose",
     .kind = "CentralPivotRange",
     .inputs = candles({{100, 110, 90, 92}}),
     .values = {97.33333333333333},
     .fields = named({"pivot", "tc", "bc"}, {97.33333333333333, 100, 94.66666666666666})},
    // Every candle gives its own levels; an input without a candle gives none.
    {.name = "ClassicEachCandleAlone",
     .kind = "ClassicPivots",
     .inputs = {candle(1, 3, 0, 3), price(2), candle(100, 110, 90, 100), candle(5, Inf, 1, 2)},
     .values = {2.0, none, 100.0, none}},
    {.name = "MurreyPeriodThree",
     .kind = "MurreyMathLines",
     .params = {3},
     .inputs = candles({{9, 10, 8, 9}, {10, 12, 9, 11}, {10, 11, 7, 8}}),
     .values = {none, none, 12.0},
     .fields = named({"mm8_8", "mm7_8", "mm6_8", "mm5_8", "mm4_8", "mm3_8", "mm2_8", "mm1_8", "mm0_8"},
                     {12, 11.375, 10.75, 10.125, 9.5, 8.875, 8.25, 7.625, 7}),
     .warmup = 3},
    // The window slides: the 12 leaves with the fifth candle.
    {.name = "MurreySlides",
     .kind = "MurreyMathLines",
     .params = {3},
     .inputs = candles({{9, 10, 8, 9}, {10, 12, 9, 11}, {10, 11, 7, 8}, {9, 10, 9, 9}, {9, 10, 9, 9}}),
     .values = {none, none, 12.0, 12.0, 11.0}},
    {.name = "MurreyIgnoresNaN",
     .kind = "MurreyMathLines",
     .params = {2},
     .inputs = candles({{9, NaN, 8, 9}, {10, 12, NaN, 11}}),
     .values = {none, 12.0},
     .fields = named({"mm8_8", "mm7_8", "mm6_8", "mm5_8", "mm4_8", "mm3_8", "mm2_8", "mm1_8", "mm0_8"},
                     {12, 11.5, 11, 10.5, 10, 9.5, 9, 8.5, 8})},
    {.name = "MurreyZeroPeriod",
     .kind = "MurreyMathLines",
     .params = {0},
     .refusal = "MurreyMathLines: period must be greater than zero"},
    {.name = "MurreyMissingPeriod", .kind = "MurreyMathLines", .refusal = "MurreyMathLines: missing parameter 0"},
    {.name = "MurreyNegativePeriod",
     .kind = "MurreyMathLines",
     .params = {-1},
     .refusal = "MurreyMathLines: parameter 0 must be a non-negative whole number, got -1"},
    {.name = "MurreyExample", .kind = "MurreyMathLines", .params = {14}, .warmup = 14},
};

// Runs the KindExample body once for each row, so a row added to the table becomes a test with no
// other change. ValuesIn takes its length from the array, and example_name supplies the last part
// of each test's name. GoogleTest needs those parts to be unique within one instantiation and made
// only of letters, digits and underscores; a duplicate or a space stops the whole program instead
// of failing one row. The PivotLevels prefix keeps these tests apart from other instantiations of
// the same suite, such as ZigZagFractalsPivots, and lets a filter select this table alone.
INSTANTIATE_TEST_SUITE_P(PivotLevels, KindExample, ::testing::ValuesIn(PIVOT_LEVELS), example_name);

}  // namespace chart_pivot_levels_test
}  // namespace tarvex::indicators::testing
