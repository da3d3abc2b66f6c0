// The price-series trailing stops and the time stop, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace stops_price_test {

// Checks stops that follow a stream of prices, and a timer that follows candles, by listing for
// each input the answer expected at the same position. A price stop trails on one side, moves only
// towards the price while that side holds, and is set anew on the other side once a price passes
// it. With 2 percent, 100 gives 98 and 105 lifts it to 102.9; 104 leaves it there, and 101 falls
// below, so the stop becomes 101 * 1.02 = 103.02. The timer instead answers the share of its span
// used up, 1 / 4 per candle, and stays at 1.0 when candles go on. Rows with a refusal pin the
// error text for bad parameters.
const Example PRICE_STOPS[] = {
    {.name = "PercentageTrailingStopRatchetsThenTurns", .kind = "PercentageTrailingStop", .params = {2},
     .inputs = prices({100, 105, 104, 101}), .values = {98.0, 102.9, 102.9, 103.02},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 1},
    // A price exactly on the stop does not turn, on either side; one beyond it does.
    {.name = "PercentageTrailingStopStrictCrossings", .kind = "PercentageTrailingStop", .params = {2},
     .inputs = prices({100, 98, 97, 98.94, 99}), .values = {98.0, 98.0, 98.94, 98.94, 97.02}},
    {.name = "PercentageTrailingStopNegativePrice", .kind = "PercentageTrailingStop", .params = {2},
     .inputs = prices({-50}), .values = {-51.0}},
    {.name = "PercentageTrailingStopNoUpperBound", .kind = "PercentageTrailingStop", .params = {150},
     .inputs = prices({100}), .values = {-50.0}},
    {.name = "PercentageTrailingStopSkipsNaN", .kind = "PercentageTrailingStop", .params = {2},
     .inputs = prices({100, NaN, 105}), .values = {98.0, none, 102.9}},
    {.name = "PercentageTrailingStopZero", .kind = "PercentageTrailingStop", .params = {0},
     .refusal = "PercentageTrailingStop: multiplier must be greater than zero"},

    {.name = "StepTrailingStopOnTheGrid", .kind = "StepTrailingStop", .params = {2}, .inputs = prices({10, 11, 13, 9.5}),
     .values = {8.0, 8.0, 10.0, 12.0}, .warmup = 1},
    {.name = "StepTrailingStopShortTightensThenTurns", .kind = "StepTrailingStop", .params = {2},
     .inputs = prices({10, 7.5, 6, 12, 11}), .values = {8.0, 10.0, 8.0, 10.0, 10.0}},
    {.name = "StepTrailingStopNegativeStep", .kind = "StepTrailingStop", .params = {-2},
     .refusal = "StepTrailingStop: multiplier must be greater than zero"},

    // The base moves to 102, then 104; 101.9 falls below 104 - 2 and turns short at itself.
    {.name = "RenkoTrailingStopWholeBricks", .kind = "RenkoTrailingStop", .params = {2},
     .inputs = prices({100, 103, 104.5, 101.9}), .values = {98.0, 100.0, 102.0, 103.9}, .warmup = 1},
    {.name = "RenkoTrailingStopShortBricksThenTurns", .kind = "RenkoTrailingStop", .params = {2},
     .inputs = prices({100, 97, 94.5, 97, 99}), .values = {98.0, 99.0, 97.0, 97.0, 97.0}},
    {.name = "RenkoTrailingStopInfiniteBrick", .kind = "RenkoTrailingStop", .params = {Inf},
     .refusal = "RenkoTrailingStop: multiplier must be greater than zero"},

    {.name = "TimeBasedStopCountsCandlesOnly", .kind = "TimeBasedStop", .params = {4},
     .inputs = {candle(1, 1, 1, 1), price(2), candle(1, 1, 1, 1), candle(1, 1, 1, 1), price(3), candle(1, 1, 1, 1),
                candle(1, 1, 1, 1)},
     .values = {0.25, none, 0.5, 0.75, none, 1.0, 1.0}, .warmup = 1},
    {.name = "TimeBasedStopZeroSpan", .kind = "TimeBasedStop", .params = {0},
     .refusal = "TimeBasedStop: period must be greater than zero"},
};

// Worth tracing before changing the Renko row that starts short: 97 is below 98 and turns at
// itself, stop 99; 94.5 is 2.5 lower, one whole brick, so the base becomes 95 and the stop 97. A
// price of 97 only meets it, and 99 turns long with the stop at 99 - 2, again 97.
INSTANTIATE_TEST_SUITE_P(PriceStops, KindExample, ::testing::ValuesIn(PRICE_STOPS), example_name);

}  // namespace stops_price_test
}  // namespace tarvex::indicators::testing
