// Worked examples of the price transforms, the Heikin-Ashi kinds and the line break, one row per
// kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_price_transforms_test {

// SmoothedHeikinAshi(2) whose first candle has no high: the high average seeds a candle later.
const double SMOOTH_OPEN_3 = std::fma(2.0 / 3.0, 10.0, (1.0 - 2.0 / 3.0) * 10.0);
const double SMOOTH_CLOSE_3 = std::fma(2.0 / 3.0, 11.0, (1.0 - 2.0 / 3.0) * 11.0);
const double SMOOTH_LOW_3 = std::fma(2.0 / 3.0, 9.0, (1.0 - 2.0 / 3.0) * 9.0);

const Example PRICE_TRANSFORMS[] = {
    {.name = "AvgPrice", .kind = "AvgPrice", .inputs = {candle(1, 4, 2, 3), price(9)}, .values = {2.5, none}, .warmup = 1},
    {.name = "MedianPriceDoesNotOverflow", .kind = "MedianPrice", .inputs = candles({{1, 1.7e308, 1.5e308, 1}}),
     .values = {1.7e308 * 0.5 + 1.5e308 * 0.5}, .warmup = 1},
    {.name = "MedianPrice", .kind = "MedianPrice", .inputs = {candle(0, 5, 2, 0), price(9)}, .values = {3.5, none}},
    {.name = "TypicalPrice", .kind = "TypicalPrice", .inputs = {candle(1, 4, 1, 1), price(9)}, .values = {2.0, none},
     .warmup = 1},
    {.name = "WeightedClose", .kind = "WeightedClose", .inputs = {candle(0, 4, 2, 3), price(9)}, .values = {3.0, none},
     .warmup = 1},
    {.name = "BalanceOfPower", .kind = "BalanceOfPower", .inputs = {candle(1, 4, 0, 3), price(9)}, .values = {0.5, none},
     .warmup = 1},
    {.name = "BalanceOfPowerWithoutRangeReadsZero", .kind = "BalanceOfPower", .inputs = candles({{5, 7, 7, 6}}),
     .values = {0.0}},
    {.name = "TypicalPriceIgnoresParameters", .kind = "TypicalPrice", .params = {14, NaN}, .warmup = 1},
    {.name = "HeikinAshiFirstBar", .kind = "HeikinAshi", .inputs = candles({{10, 12, 9, 11}}), .values = {10.5},
     .fields = std::vector<IndicatorOutput>{{"open", 10.5}, {"high", 12}, {"low", 9}, {"close", 10.5}}, .warmup = 1},
    {.name = "HeikinAshiOpensAtThePreviousMidpoint", .kind = "HeikinAshi",
     .inputs = {candle(10, 12, 9, 11), price(3), candle(11, 13, 10, 12)}, .values = {10.5, none, 10.5},
     .fields = std::vector<IndicatorOutput>{{"open", 10.5}, {"high", 13}, {"low", 10}, {"close", 11.5}}},
    {.name = "HeikinAshiIgnoresParameters", .kind = "HeikinAshi", .params = {-1, 2.5}, .warmup = 1},
    {.name = "SmoothedHeikinAshiOneIsHeikinAshi", .kind = "SmoothedHeikinAshi", .params = {1},
     .inputs = candles({{10, 12, 9, 11}, {11, 13, 10, 12}}), .values = {10.5, 10.5},
     .fields = std::vector<IndicatorOutput>{{"open", 10.5}, {"high", 13}, {"low", 10}, {"close", 11.5}}, .warmup = 1},
    // A NaN high is not fed to its average, so the four seed only with the third candle.
    {.name = "SmoothedHeikinAshiWaitsForEveryField", .kind = "SmoothedHeikinAshi", .params = {2},
     .inputs = candles({{10, NaN, 9, 11}, {10, 12, 9, 11}, {10, 12, 9, 11}}), .values = {none, none, 10.5},
     .fields = std::vector<IndicatorOutput>{
         {"open", 10.5},
         {"high", 12},
         {"low", SMOOTH_LOW_3},
         {"close", (((SMOOTH_OPEN_3 + 12.0) + SMOOTH_LOW_3) + SMOOTH_CLOSE_3) * 0.25}},
     .warmup = 2},
    {.name = "SmoothedHeikinAshiZeroPeriod", .kind = "SmoothedHeikinAshi", .params = {0},
     .refusal = "SmoothedHeikinAshi: period must be greater than zero"},
    {.name = "HeikinAshiOscillatorBodies", .kind = "HeikinAshiOscillator", .params = {2},
     .inputs = candles({{10, 12, 9, 11}, {11, 13, 10, 12}, {12, 14, 11, 13}}),
     .values = {none, 0.5, std::fma(2.0 / 3.0, 12.5 - 11.0, (1.0 - 2.0 / 3.0) * 0.5)}, .warmup = 2},
    {.name = "HeikinAshiOscillatorZeroPeriod", .kind = "HeikinAshiOscillator", .params = {0},
     .refusal = "HeikinAshiOscillator: period must be greater than zero"},
    // 12 is neither above 13 nor below the lowest of 11, 12, 13; then 9 breaks down, leaving the
    // lines 12, 13, 9; 10 is neither below 9 nor above 13; 14 breaks up.
    {.name = "ThreeLineBreakExample", .kind = "ThreeLineBreak", .params = {3},
     .inputs = flat_candles({10, 11, 12, 13, 12, 9, 10, 14}), .values = {none, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0, 1.0},
     .warmup = 2},
    // A second close equal to the first adds no line, so the first value comes later than 2.
    {.name = "ThreeLineBreakEqualClosesWait", .kind = "ThreeLineBreak", .params = {3}, .inputs = flat_candles({10, 10, 9}),
     .values = {none, none, -1.0}, .warmup = 2},
    {.name = "ThreeLineBreakIgnoresInputWithoutCandle", .kind = "ThreeLineBreak", .params = {2},
     .inputs = {candle(0, 0, 0, 10), price(50), candle(0, 0, 0, 11)}, .values = {none, none, 1.0}},
    {.name = "ThreeLineBreakZeroLines", .kind = "ThreeLineBreak", .params = {0},
     .refusal = "ThreeLineBreak: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(PriceTransforms, KindExample, ::testing::ValuesIn(PRICE_TRANSFORMS), example_name);

}  // namespace trend_price_transforms_test
}  // namespace tarvex::indicators::testing
