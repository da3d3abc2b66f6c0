// Worked examples of the four- and five-candle patterns: nothing until the buffer is full, then
// a value for every candle.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace candle_four_five_test {

// Each inner brace is one candle as open, high, low, close, and values holds one answer per
// candle. A failed match on a full buffer must give 0.0, not none. Most rejection rows shift a
// matching row just past one condition: in MatHoldFallsTooDeep the first body runs 10 to 12, so
// its midpoint is 11, and the fourth low drops from 11.3 to 10.9. LadderBottomWithoutBreakout
// closes at 9.7, under the fourth high of 9.8, where the match closes at 10.2. ThreeLineStrike
// takes its sign from the first three candles: three rising ones give 1.0 although the fourth
// falls from 13.5 to 9.5.
const Example FOUR_AND_FIVE_CANDLE_PATTERNS[] = {
    {.name = "ConcealingBabySwallow", .kind = "ConcealingBabySwallow",
     .inputs = candles({{12, 12, 10, 10}, {10, 10, 8, 8}, {7.5, 8.5, 7, 7.2}, {9, 9.2, 6.5, 6.8}}),
     .values = {none, none, none, 1.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 4},
    {.name = "ConcealingBabySwallowShadowedFirst", .kind = "ConcealingBabySwallow",
     .inputs = candles({{12, 12.5, 10, 10}, {10, 10, 8, 8}, {7.5, 8.5, 7, 7.2}, {9, 9.2, 6.5, 6.8}}),
     .values = {none, none, none, 0.0}},
    {.name = "HikkakeModifiedBullish", .kind = "HikkakeModified",
     .inputs = candles({{10, 14, 6, 12}, {10, 13, 7, 7.5}, {8, 12, 8, 10}, {9, 11, 7.5, 8}}),
     .values = {none, none, none, 1.0}, .warmup = 4},
    {.name = "HikkakeModifiedBearish", .kind = "HikkakeModified",
     .inputs = candles({{10, 14, 6, 12}, {10, 13, 7, 12.5}, {8, 12, 8, 10}, {11, 13, 9, 12.5}}),
     .values = {none, none, none, -1.0}},
    // The third candle must sit inside the second too.
    {.name = "HikkakeModifiedNeedsTwoInsideCandles", .kind = "HikkakeModified",
     .inputs = candles({{10, 14, 6, 12}, {10, 13, 7, 7.5}, {8, 13.5, 8, 10}, {9, 11, 7.5, 8}}),
     .values = {none, none, none, 0.0}},
    {.name = "ThreeLineStrikeAfterSoldiers", .kind = "ThreeLineStrike",
     .inputs = candles({{10, 11.1, 9.9, 11}, {10.5, 12.1, 10.4, 12}, {12, 13.1, 11.9, 13}, {13.5, 13.6, 9, 9.5}}),
     .values = {none, none, none, 1.0}, .warmup = 4},
    {.name = "ThreeLineStrikeAfterCrows", .kind = "ThreeLineStrike",
     .inputs = candles({{13, 13.1, 11.9, 12}, {13, 13.1, 10.9, 11}, {12, 12.1, 9.9, 10}, {9.5, 13.5, 9.4, 13.2}}),
     .values = {none, none, none, -1.0}},
    // The third candle's colour is not tested.
    {.name = "BreakawayBullish", .kind = "Breakaway",
     .inputs = candles({{12, 12.1, 9.9, 10}, {9.5, 9.6, 8.4, 8.5}, {8.2, 9.5, 8, 8.4}, {8, 9, 7.5, 7.6},
                        {7.6, 9.8, 7.5, 9.7}}),
     .values = {none, none, none, none, 1.0}, .warmup = 5},
    {.name = "BreakawayBearish", .kind = "Breakaway",
     .inputs = candles({{10, 12.1, 9.9, 12}, {12.5, 13.6, 12.4, 13.5}, {13.5, 14, 13, 13.8}, {13.8, 14.5, 13.5, 14.4},
                        {14.4, 14.5, 12.2, 12.3}}),
     .values = {none, none, none, none, -1.0}},
    {.name = "RisingThreeMethods", .kind = "RisingThreeMethods",
     .inputs = candles({{10, 12.1, 9.9, 12}, {11.8, 11.9, 11.2, 11.4}, {11.4, 11.5, 10.8, 11}, {11, 11.1, 10.4, 10.6},
                        {10.8, 12.6, 10.7, 12.5}}),
     .values = {none, none, none, none, 1.0}, .warmup = 5},
    {.name = "RisingThreeMethodsRejectsADojiPause", .kind = "RisingThreeMethods",
     .inputs = candles({{10, 12.1, 9.9, 12}, {11.8, 11.9, 11.2, 11.4}, {11.2, 11.5, 10.8, 11.2},
                        {11, 11.1, 10.4, 10.6}, {10.8, 12.6, 10.7, 12.5}}),
     .values = {none, none, none, none, 0.0}},
    {.name = "FallingThreeMethods", .kind = "FallingThreeMethods",
     .inputs = candles({{12, 12.1, 9.9, 10}, {10.2, 10.8, 10.1, 10.6}, {10.6, 11.2, 10.5, 11}, {11, 11.6, 10.9, 11.4},
                        {11.2, 11.3, 9.4, 9.5}}),
     .values = {none, none, none, none, -1.0}, .warmup = 5},
    {.name = "LadderBottom", .kind = "LadderBottom",
     .inputs = candles({{12, 12.1, 10.9, 11}, {11.5, 11.6, 9.9, 10}, {10.5, 10.6, 8.9, 9}, {9.2, 9.8, 8.4, 8.5},
                        {9.5, 10.5, 9.4, 10.2}}),
     .values = {none, none, none, none, 1.0}, .warmup = 5},
    {.name = "LadderBottomWithoutBreakout", .kind = "LadderBottom",
     .inputs = candles({{12, 12.1, 10.9, 11}, {11.5, 11.6, 9.9, 10}, {10.5, 10.6, 8.9, 9}, {9.2, 9.8, 8.4, 8.5},
                        {9.5, 9.9, 9.4, 9.7}}),
     .values = {none, none, none, none, 0.0}},
    {.name = "MatHold", .kind = "MatHold",
     .inputs = candles({{10, 12.1, 9.9, 12}, {12.5, 12.8, 12.2, 12.3}, {12.3, 12.4, 11.6, 11.8},
                        {11.8, 12, 11.3, 11.5}, {11.6, 13.2, 11.5, 13}}),
     .values = {none, none, none, none, 1.0}, .warmup = 5},
    // The pause gives back more than half of the first body.
    {.name = "MatHoldFallsTooDeep", .kind = "MatHold",
     .inputs = candles({{10, 12.1, 9.9, 12}, {12.5, 12.8, 12.2, 12.3}, {12.3, 12.4, 11.6, 11.8},
                        {11.8, 12, 10.9, 11.5}, {11.6, 13.2, 11.5, 13}}),
     .values = {none, none, none, none, 0.0}},
};

// ValuesIn turns each table row into its own KindExample test, so a new row runs without any other
// change here. GoogleTest requires the names from example_name to be unique within this
// instantiation and to hold only letters, digits and underscores, which is why the rows are named
// in CamelCase. The first argument prefixes the full test name and keeps these rows apart from the
// other tables that instantiate KindExample, so it must differ from their prefixes.
INSTANTIATE_TEST_SUITE_P(FourAndFiveCandlePatterns, KindExample, ::testing::ValuesIn(FOUR_AND_FIVE_CANDLE_PATTERNS),
                         example_name);

}  // namespace candle_four_five_test
}  // namespace tarvex::indicators::testing
