// Worked examples of the directional movement kinds, one row per kind and case.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_directional_test {

// Candles of the given highs and lows, each closing at its low.
std::vector<Input> highs_lows(std::initializer_list<std::pair<double, double>> bars) {
    std::vector<Input> out;
    // The open is set to the low too, so a pair of numbers fixes the whole candle.
    for (const auto& [high, low] : bars) out.push_back(candle(low, high, low, low));
    return out;
}
// The highs rise by 1, 1, 0 and the lows fall by 0, 0, 1, which are the raw plus and minus moves.
// This must stay above the table that copies it, since namespace-scope objects in one file are
// initialised in order of definition.
const std::vector<Input> STEPS = highs_lows({{10, 8}, {11, 9}, {12, 10}, {12, 9}});
// (open, high, low, close)
const std::vector<Input> FIVE = candles({{1, 3, 1, 2}, {2, 4, 2, 3}, {3, 5, 2, 5}, {5, 6, 4, 4}, {4, 5, 3, 3}});

// For FIVE with period 2 the plus moves are 1, 1, 1, 0, the minus moves 0, 0, 0, 1 and the true
// ranges 2, 3, 2, 2. PlusDi starts at 100 * 2 / 5 = 40; smoothing then gives 2 / 4.5 and 1 / 4.25.
// The minus side also ends at 1 / 4.25, so Dx falls to 0 and the ADX goes from 100 to (100 + 0) /
// 2 = 50. The values of Adx are its plus_di, not its adx. Warmup is n + 1 for the DI kinds and Dx,
// 2n for Adx and 3n - 1 for Adxr.
const Example DIRECTIONAL[] = {
    // The seed sum of the +DM terms 1 and 1, then 0 + (2 - 2 / 2).
    {.name = "PlusDmTwo", .kind = "PlusDm", .params = {2}, .inputs = STEPS, .values = {none, none, 2.0, 1.0}, .warmup = 3},
    {.name = "MinusDmTwo", .kind = "MinusDm", .params = {2}, .inputs = STEPS, .values = {none, none, 0.0, 1.0}, .warmup = 3},
    {.name = "PlusDmOneIsTheRawMove", .kind = "PlusDm", .params = {1}, .inputs = STEPS, .values = {none, 1.0, 1.0, 0.0}},
    {.name = "MinusDmOneIsTheRawMove", .kind = "MinusDm", .params = {1}, .inputs = STEPS, .values = {none, 0.0, 0.0, 1.0}},
    // An outside bar with equal extensions moves neither way.
    {.name = "PlusDmEqualMovesGiveZero", .kind = "PlusDm", .params = {1}, .inputs = highs_lows({{10, 8}, {11, 7}}),
     .values = {none, 0.0}},
    {.name = "MinusDmEqualMovesGiveZero", .kind = "MinusDm", .params = {1}, .inputs = highs_lows({{10, 8}, {11, 7}}),
     .values = {none, 0.0}},
    {.name = "PlusDiFlatCandlesReadZero", .kind = "PlusDi", .params = {2}, .inputs = flat_candles({5, 5, 5, 5}),
     .values = {none, none, 0.0, 0.0}, .warmup = 3},
    {.name = "MinusDiFlatCandlesReadZero", .kind = "MinusDi", .params = {2}, .inputs = flat_candles({5, 5, 5, 5}),
     .values = {none, none, 0.0, 0.0}, .warmup = 3},
    {.name = "DxFlatCandlesReadZero", .kind = "Dx", .params = {2}, .inputs = flat_candles({5, 5, 5, 5}),
     .values = {none, none, 0.0, 0.0}, .warmup = 3},
    {.name = "PlusDiTwo", .kind = "PlusDi", .params = {2}, .inputs = FIVE,
     .values = {none, none, 40.0, 44.44444444444444, 23.529411764705884}},
    {.name = "DxTwo", .kind = "Dx", .params = {2}, .inputs = FIVE, .values = {none, none, 100.0, 100.0, 0.0}},
    {.name = "AdxTwo", .kind = "Adx", .params = {2}, .inputs = FIVE, .values = {none, none, none, 44.44444444444444,
                                                                                  23.529411764705884},
     .fields = std::vector<IndicatorOutput>{{"plus_di", 23.529411764705884}, {"minus_di", 23.529411764705884},
                                            {"adx", 50.0}},
     .warmup = 4},
    {.name = "AdxFlatCandlesReadZero", .kind = "Adx", .params = {2}, .inputs = flat_candles({5, 5, 5, 5, 5}),
     .values = {none, none, none, 0.0, 0.0},
     .fields = std::vector<IndicatorOutput>{{"plus_di", 0.0}, {"minus_di", 0.0}, {"adx", 0.0}}},
    {.name = "AdxExampleWarmup", .kind = "Adx", .params = {14}, .warmup = 28},
    {.name = "AdxZeroPeriod", .kind = "Adx", .params = {0}, .refusal = "Adx: period must be greater than zero"},
    // With period 1 the queue holds only the new ADX, so both ends are the same value.
    {.name = "AdxrOneIsTheAdx", .kind = "Adxr", .params = {1}, .inputs = FIVE, .values = {none, 100.0, 100.0, 100.0, 100.0},
     .warmup = 2},
    {.name = "AdxrExampleWarmup", .kind = "Adxr", .params = {14}, .warmup = 41},
    {.name = "MinusDiZeroPeriod", .kind = "MinusDi", .params = {0}, .refusal = "MinusDi: period must be greater than zero"},
};

// The rows are copied into the suite when it is registered, and each runs as a separate test
// through the shared KindExample body.
INSTANTIATE_TEST_SUITE_P(DirectionalMovement, KindExample, ::testing::ValuesIn(DIRECTIONAL), example_name);

}  // namespace momentum_directional_test
}  // namespace tarvex::indicators::testing
