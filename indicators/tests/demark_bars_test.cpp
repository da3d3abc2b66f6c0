// Worked examples of the DeMark bar patterns: two- and three-candle relations answered like
// the candlestick patterns.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace demark_bars_test {

// Each row feeds candles written as open, high, low, close and expects one answer per candle: none
// until the pattern has its two or three candles, then 1 for bullish, -1 for bearish and 0 for no
// match. The near misses fix the boundaries. In TdTrapNeedsAStrictInsideCandle the second high of
// 12 only equals the first, so the third candle's close at 12.2 still reads 0. In
// TdClopwinOutsideCandle the close of 12 leaves the first body, 10 to 11.5, and gives 0, while an
// open and close both at 11 stay within it and give 1.
const Example DEMARK_BAR_PATTERNS[] = {
    {.name = "TdCamouflageBullish", .kind = "TdCamouflage",
     .inputs = candles({{10, 11, 9, 10.5}, {9.5, 10.4, 8.8, 10.2}}),
     .values = {none, 1.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 2},
    {.name = "TdCamouflageBearish", .kind = "TdCamouflage",
     .inputs = candles({{10, 11, 9, 10.5}, {11, 11.2, 10.6, 10.8}}),
     .values = {none, -1.0}},
    {.name = "TdClopBullish", .kind = "TdClop", .inputs = candles({{11, 11.5, 9.5, 10}, {9.5, 12, 9.4, 11.5}}),
     .values = {none, 1.0}, .warmup = 2},
    {.name = "TdClopBearish", .kind = "TdClop", .inputs = candles({{10, 11.5, 9.5, 11}, {11.5, 11.6, 9, 9.5}}),
     .values = {none, -1.0}},
    {.name = "TdClopwinBullish", .kind = "TdClopwin", .inputs = candles({{10, 12, 9, 11.5}, {10.5, 11.8, 10.2, 11}}),
     .values = {none, 1.0}, .warmup = 2},
    {.name = "TdClopwinFlatBodyIsBullish", .kind = "TdClopwin",
     .inputs = candles({{10, 12, 9, 11.5}, {11, 11.5, 10.5, 11}}), .values = {none, 1.0}},
    {.name = "TdClopwinBearish", .kind = "TdClopwin", .inputs = candles({{10, 12, 9, 11.5}, {11, 11.2, 10.2, 10.5}}),
     .values = {none, -1.0}},
    {.name = "TdClopwinOutsideCandle", .kind = "TdClopwin",
     .inputs = candles({{10, 12, 9, 11.5}, {10.5, 12.5, 10, 12}}),
     .values = {none, 0.0}},
    {.name = "TdOpenBullish", .kind = "TdOpen", .inputs = candles({{10, 11, 9, 10.5}, {8.5, 9.5, 8, 9.2}}),
     .values = {none, 1.0}, .warmup = 2},
    {.name = "TdOpenBearish", .kind = "TdOpen", .inputs = candles({{10, 11, 9, 10.5}, {11.5, 12, 10.5, 11.8}}),
     .values = {none, -1.0}},
    {.name = "TdOpenInsideTheRange", .kind = "TdOpen", .inputs = candles({{10, 11, 9, 10.5}, {10, 10.8, 9.5, 10.5}}),
     .values = {none, 0.0}},
    // An open exactly at the previous close serves both forms.
    {.name = "TdPropulsionBullish", .kind = "TdPropulsion",
     .inputs = candles({{10, 11, 9, 10.5}, {10.5, 11.8, 10.4, 11.5}}),
     .values = {none, 1.0}, .warmup = 2},
    {.name = "TdPropulsionBearish", .kind = "TdPropulsion",
     .inputs = candles({{10, 11, 9, 10.5}, {10.5, 10.6, 8.5, 8.8}}),
     .values = {none, -1.0}},
    {.name = "TdTrapBullish", .kind = "TdTrap",
     .inputs = candles({{10, 12, 8, 11}, {10, 11, 9, 10.5}, {10.5, 11.5, 10, 11.2}}),
     .values = {none, none, 1.0}, .warmup = 3},
    {.name = "TdTrapBearish", .kind = "TdTrap",
     .inputs = candles({{10, 12, 8, 11}, {10, 11, 9, 10.5}, {10, 10.2, 8.5, 8.8}}),
     .values = {none, none, -1.0}},
    {.name = "TdTrapNeedsAStrictInsideCandle", .kind = "TdTrap",
     .inputs = candles({{10, 12, 8, 11}, {10, 12, 9, 10.5}, {10.5, 12.5, 10, 12.2}}), .values = {none, none, 0.0}},
    {.name = "TdDifferentialBullish", .kind = "TdDifferential",
     .inputs = candles({{10, 10.5, 9.5, 10}, {10, 10.2, 9, 9.5}, {9.2, 9.4, 8, 9.2}}), .values = {none, none, 1.0},
     .warmup = 3},
    {.name = "TdDifferentialBearish", .kind = "TdDifferential",
     .inputs = candles({{10, 10.5, 9.5, 10}, {10, 11, 9.8, 10.5}, {10.8, 12, 10.6, 10.8}}),
     .values = {none, none, -1.0}},
    {.name = "TdDifferentialNeedsTwoLikeCloses", .kind = "TdDifferential",
     .inputs = candles({{10, 10.5, 9.5, 10}, {10, 10.2, 9, 9.5}, {9.5, 10, 9.4, 9.8}}), .values = {none, none, 0.0}},
};

// Runs the KindExample tests once per row of the table, so a new row needs no further
// registration. GoogleTest requires the names that example_name yields to be unique within this
// instantiation and made only of letters, digits and underscores, so a duplicated row name would
// break the run. The DemarkBarPatterns prefix keeps these cases apart from the other tables that
// instantiate the same fixture, and can serve as a test filter.
INSTANTIATE_TEST_SUITE_P(DemarkBarPatterns, KindExample, ::testing::ValuesIn(DEMARK_BAR_PATTERNS), example_name);

}  // namespace demark_bars_test
}  // namespace tarvex::indicators::testing
