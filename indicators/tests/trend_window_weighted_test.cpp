// Worked examples of the window-weighted, median and volume-weighted moving averages, one row per
// kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_window_weighted_test {

// SineWeightedMa(2): weights sin(pi / 3) and sin(2 pi / 3).
const double SINE_W0 = std::sin((1.0 * 3.141592653589793) / 3.0);
// In exact arithmetic this equals SINE_W0, since sin(60°) = sin(120°), about 0.866. Each is taken
// from its own rounded angle, so the last bits may differ and both are kept.
const double SINE_W1 = std::sin((2.0 * 3.141592653589793) / 3.0);
// The older price takes the first weight: (1 * 0.866 + 3 * 0.866) / 1.732, about 2. Starting the
// sum at -0.0 changes nothing, because adding -0.0 keeps every term as it is, even a negative
// zero.
const double SINE_2 = ((-0.0 + 1 * SINE_W0) + 3 * SINE_W1) / (SINE_W0 + SINE_W1);

// Alma(3, 1, 1): peak at the newest price, width 3.
const double ALMA_D = 3.0 * (3.0 + 3.0);
// ALMA_D is 18. The peak sits on the newest of the three prices, so the oldest is 2 steps away and
// its squared distance is 4: exp(-4 / 18), about 0.801.
const double ALMA_E0 = std::exp(-(4.0) / ALMA_D);
// One step from the peak: exp(-1 / 18), about 0.946.
const double ALMA_E1 = std::exp(-(1.0) / ALMA_D);
// At the peak the distance is 0, so the weight is exactly 1.
const double ALMA_E2 = std::exp(-(0.0) / ALMA_D);
// About 2.747. It is added from the oldest weight to the newest, and another order could round
// differently.
const double ALMA_SUM = ((-0.0 + ALMA_E0) + ALMA_E1) + ALMA_E2;
// Each weight is divided by the sum before it meets its price, giving about 0.292 * 1 + 0.344 * 2
// + 0.364 * 4 = 2.437. Dividing once at the end would round differently.
const double ALMA_3 = ((0.0 + (ALMA_E0 / ALMA_SUM) * 1) + (ALMA_E1 / ALMA_SUM) * 2) + (ALMA_E2 / ALMA_SUM) * 4;

// The constants computed above must stay above this table: they are initialised in definition
// order, so a row reading a later one could see 0. An input without a candle gives no value and
// takes no place in the window: VwmaWeighsByVolume skips price(7) and reads (1 * 1 + 3 * 3) / 4 =
// 2.5. The overflow row for MedianMa halves before adding, as 1.5e308 + 1.7e308 exceeds the double
// range. EvwmaElasticStep starts from the close 4, then reads (8 * 1 + 3 * 4) / 4 = 5.
// AlmaPeriodFirst has three bad parameters, and the period is the one reported.
const Example WINDOW_WEIGHTED[] = {
    {.name = "SineWeightedMaTwo", .kind = "SineWeightedMa", .params = {2}, .inputs = prices({1, 3}),
     .values = {none, SINE_2}, .warmup = 2, .ulps = 2},
    {.name = "SineWeightedMaOnePassesPrices", .kind = "SineWeightedMa", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "SineWeightedMaZeroPeriod", .kind = "SineWeightedMa", .params = {0},
     .refusal = "SineWeightedMa: period must be greater than zero"},
    // 0, -1 and -0.0 are refused and not counted.
    {.name = "GeometricMaRefusesNonPositivePrices", .kind = "GeometricMa", .params = {2}, .inputs = prices({0, 4, -1, -0.0, 9}),
     .values = {none, none, none, none, 6.0}, .warmup = 2, .ulps = 2},
    {.name = "GeometricMaZeroPeriod", .kind = "GeometricMa", .params = {0},
     .refusal = "GeometricMa: period must be greater than zero"},
    {.name = "MedianMaOdd", .kind = "MedianMa", .params = {3}, .inputs = prices({3, 1, 2, 5, -4}),
     .values = {none, none, 2.0, 2.0, 2.0}, .warmup = 3},
    {.name = "MedianMaEvenIsTheMiddleMidpoint", .kind = "MedianMa", .params = {4}, .inputs = prices({4, 1, 3, 2}),
     .values = {none, none, none, 2.5}},
    {.name = "MedianMaDoesNotOverflow", .kind = "MedianMa", .params = {2}, .inputs = prices({1.5e308, 1.7e308}),
     .values = {none, 1.5e308 * 0.5 + 1.7e308 * 0.5}},
    {.name = "MedianMaEqualPrices", .kind = "MedianMa", .params = {2}, .inputs = prices({0.1, 0.1, 0.1}),
     .values = {none, 0.1, 0.1}},
    {.name = "MedianMaOnePassesPrices", .kind = "MedianMa", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "VwmaWeighsByVolume", .kind = "Vwma", .params = {2},
     .inputs = {candle(0, 0, 0, 1, 1), price(7), candle(0, 0, 0, 3, 3), candle(0, 0, 0, 5, 0)},
     .values = {none, none, 2.5, 3.0}, .warmup = 2},
    {.name = "VwmaZeroVolumesGiveTheMeanClose", .kind = "Vwma", .params = {2},
     .inputs = candles({{0, 0, 0, 1, 0}, {0, 0, 0, 4, 0}}), .values = {none, 2.5}},
    // The volume sum keeps 2.8e-17 of 0.1 and 0.2 once both have left; the window has no volume.
    {.name = "VwmaVolumeResidueIsNoVolume", .kind = "Vwma", .params = {3},
     .inputs = candles({{0, 0, 0, 1, 0.1}, {0, 0, 0, 2, 0.2}, {0, 0, 0, 4, 0}, {0, 0, 0, 8, 0}, {0, 0, 0, 16, 0}}),
     .values = {none, none, 1.6666666666666665, 1.9999999999999998, 28.0 / 3}},
    // The running sum of closes loses the 3 beside 1e17 until the next exact sum, every n pushes.
    {.name = "VwmaSumsFormedAnewEveryNPushes", .kind = "Vwma", .params = {2},
     .inputs = candles({{0, 0, 0, 1e17, 0}, {0, 0, 0, 3, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}}),
     .values = {none, 5e16, 0.5, 1.0}},
    {.name = "VwmaZeroPeriod", .kind = "Vwma", .params = {0}, .refusal = "Vwma: period must be greater than zero"},
    // Without window volume the first value is the close, later ones keep the value.
    {.name = "EvwmaWithoutVolume", .kind = "Evwma", .params = {2},
     .inputs = candles({{0, 0, 0, 1, 0}, {0, 0, 0, 2, 0}, {0, 0, 0, 4, 2}, {0, 0, 0, 5, 0}, {0, 0, 0, 6, 0}}),
     .values = {none, 2.0, 4.0, 4.0, 4.0}, .warmup = 2},
    {.name = "EvwmaElasticStep", .kind = "Evwma", .params = {2},
     .inputs = {candle(0, 0, 0, 2, 1), price(30), candle(0, 0, 0, 4, 3), candle(0, 0, 0, 8, 1)},
     .values = {none, none, (4.0 * 3 + (4.0 - 3) * 4) / 4.0, (8.0 * 1 + (4.0 - 1) * 4.0) / 4.0}},
    {.name = "EvwmaZeroPeriod", .kind = "Evwma", .params = {0}, .refusal = "Evwma: period must be greater than zero"},
    {.name = "AlmaPeakAtTheNewest", .kind = "Alma", .params = {3, 1, 1}, .inputs = prices({1, 2, 4}),
     .values = {none, none, ALMA_3}, .warmup = 3, .ulps = 4},
    {.name = "AlmaOnePassesPrices", .kind = "Alma", .params = {1, 0.85, 6}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    // Every weight underflows to 0, so the normalized weights are NaN and no value is finite.
    {.name = "AlmaHugeSigmaNeverHasAValue", .kind = "Alma", .params = {9, 0.85, 2000},
     .inputs = prices({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
     .values = {none, none, none, none, none, none, none, none, none, none, none}, .warmup = 9},
    {.name = "AlmaOffsetAboveOne", .kind = "Alma", .params = {9, 1.5, 6},
     .refusal = "Alma: invalid period: ALMA offset must be a finite value in [0, 1]"},
    {.name = "AlmaNaNOffset", .kind = "Alma", .params = {9, NaN, 6},
     .refusal = "Alma: invalid period: ALMA offset must be a finite value in [0, 1]"},
    {.name = "AlmaZeroSigma", .kind = "Alma", .params = {9, 0.85, 0},
     .refusal = "Alma: invalid period: ALMA sigma must be a finite positive value"},
    {.name = "AlmaInfiniteSigma", .kind = "Alma", .params = {9, 0.85, Inf},
     .refusal = "Alma: invalid period: ALMA sigma must be a finite positive value"},
    {.name = "AlmaPeriodFirst", .kind = "Alma", .params = {0, 1.5, 0}, .refusal = "Alma: period must be greater than zero"},
};

// Each row becomes a test of its own. GoogleTest needs the generated names to be unique within
// this instantiation and made of letters, digits or underscores, so a new row needs its own plain
// name.
INSTANTIATE_TEST_SUITE_P(WindowWeightedAverages, KindExample, ::testing::ValuesIn(WINDOW_WEIGHTED), example_name);

}  // namespace trend_window_weighted_test
}  // namespace tarvex::indicators::testing
