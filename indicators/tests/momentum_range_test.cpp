// Worked examples of the range oscillators, one row per kind and case.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_range_test {

// (open, high, low, close)
const std::vector<Input> FIVE = candles({{1, 3, 1, 2}, {2, 4, 2, 3}, {3, 5, 2, 5}, {5, 6, 4, 4}, {4, 5, 3, 3}});

const Example RANGES[] = {
    // A close at the highest high reads -0.0.
    {.name = "WilliamsRTwo", .kind = "WilliamsR", .params = {2}, .inputs = FIVE,
     .values = {none, -33.333333333333336, -0.0, -50.0, -100.0}, .warmup = 2},
    {.name = "WilliamsRFlatReadsMinusFifty", .kind = "WilliamsR", .params = {1}, .inputs = flat_candles({5}),
     .values = {-50.0}, .warmup = 1},
    {.name = "WilliamsRZeroPeriod", .kind = "WilliamsR", .params = {0}, .refusal = "WilliamsR: period must be greater than zero"},
    {.name = "UltimateOscillatorOneTwoThree", .kind = "UltimateOscillator", .params = {1, 2, 3}, .inputs = FIVE,
     .values = {none, none, none, 25.30612244897959, 6.122448979591836}, .warmup = 4},
    // The weights follow the positions: 4 for the third-candle window here.
    {.name = "UltimateOscillatorWeighsByPosition", .kind = "UltimateOscillator", .params = {3, 2, 1}, .inputs = FIVE,
     .values = {none, none, none, 49.795918367346935, 24.489795918367346}, .warmup = 4},
    {.name = "UltimateOscillatorStillReadsFifty", .kind = "UltimateOscillator", .params = {1, 1, 1},
     .inputs = flat_candles({5, 5, 5}), .values = {none, 50.0, 50.0}},
    {.name = "UltimateOscillatorUnorderedPeriods", .kind = "UltimateOscillator", .params = {14, 7, 28}, .warmup = 29},
    {.name = "UltimateOscillatorZeroPeriod", .kind = "UltimateOscillator", .params = {7, 0, 28},
     .refusal = "UltimateOscillator: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(RangeOscillators, KindExample, ::testing::ValuesIn(RANGES), example_name);

}  // namespace momentum_range_test
}  // namespace tarvex::indicators::testing
