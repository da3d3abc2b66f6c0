// Worked examples of the average-true-range and moving-average envelopes, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace bands_envelopes_test {

std::vector<IndicatorOutput> lines(double upper, double middle, double lower) {
    return {{"upper", upper}, {"middle", middle}, {"lower", lower}};
}

const std::vector<Input> STEPS = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {12, 13, 11, 12}, {14, 15, 12, 14}});

const Example ENVELOPES[] = {
    // The mean is seeded with 10.5, then 2/3 * 12 + 1/3 * 10.5; the average true range stays 2.
    {.name = "KeltnerExponentialMeanAndAverageRange", .kind = "Keltner", .params = {2, 2, 1},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {12, 13, 11, 12}}), .values = {none, 12.5, 13.5},
     .fields = lines(13.5, 11.5, 9.5), .warmup = 2},
    // alpha * c and the rounded (1 - alpha) * mean are added with one rounding: unfused, the
    // middle would read 11.7.
    {.name = "KeltnerMeanIsOneFusedStep", .kind = "Keltner", .params = {2, 2, 1},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {12, 13, 11, 12.3}}),
     .values = {none, 12.5, 13.700000000000001}, .fields = lines(13.700000000000001, 11.700000000000001, 9.700000000000001)},
    {.name = "KeltnerWarmupIsTheLongerPeriod", .kind = "Keltner", .params = {3, 7, 2}, .warmup = 7},
    // A close that is not finite leaves the mean waiting but still steps the average range.
    {.name = "KeltnerNonFiniteCloseSkipsTheMean", .kind = "Keltner", .params = {2, 2, 1},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, NaN}, {11, 12, 10, 11}, {12, 13, 11, 12}}),
     .values = {none, none, 12.5, 13.5}},
    {.name = "KeltnerMultiplierFirst", .kind = "Keltner", .params = {0, 0, 0},
     .refusal = "Keltner: multiplier must be greater than zero"},
    {.name = "KeltnerAveragePeriodBeforeRangePeriod", .kind = "Keltner", .params = {0, 0, 2},
     .refusal = "Keltner: period must be greater than zero"},
    {.name = "KeltnerRangePeriod", .kind = "Keltner", .params = {3, 0, 2},
     .refusal = "Keltner: period must be greater than zero"},

    {.name = "StarcBandsSimpleMeanAndAverageRange", .kind = "StarcBands", .params = {3, 2, 2}, .inputs = STEPS,
     .values = {none, none, 15.0, 17.333333333333336}, .fields = lines(17.333333333333336, 12.333333333333334, 7.333333333333334),
     .warmup = 3},
    {.name = "StarcBandsWarmupIsTheLongerPeriod", .kind = "StarcBands", .params = {20, 10, 2}, .warmup = 20},
    {.name = "StarcBandsMultiplierFirst", .kind = "StarcBands", .params = {0, 7, -2},
     .refusal = "StarcBands: multiplier must be greater than zero"},
    {.name = "StarcBandsRangePeriod", .kind = "StarcBands", .params = {3, 0, 2},
     .refusal = "StarcBands: period must be greater than zero"},

    {.name = "AtrBandsAroundTheClose", .kind = "AtrBands", .params = {2, 1.5}, .inputs = STEPS,
     .values = {none, 14.0, 15.0, 17.75}, .fields = lines(17.75, 14, 10.25), .warmup = 2},
    {.name = "AtrBandsIgnoresInputsWithoutCandle", .kind = "AtrBands", .params = {2, 1.5},
     .inputs = {candle(10, 11, 9, 10), price(11), candle(11, 12, 10, 11)}, .values = {none, none, 14.0}},
    {.name = "AtrBandsMultiplierBeforePeriod", .kind = "AtrBands", .params = {14, -1},
     .refusal = "AtrBands: multiplier must be greater than zero"},
    {.name = "AtrBandsZeroPeriod", .kind = "AtrBands", .params = {0, 2},
     .refusal = "AtrBands: period must be greater than zero"},

    // r = 0.2: the upper bracket 1 + 2 * 0.2 is rounded once, then multiplied by the high.
    {.name = "AccelerationBandsWidenedHighNarrowedLow", .kind = "AccelerationBands", .params = {1, 2},
     .inputs = candles({{10, 12, 8, 10}}), .values = {16.799999999999997},
     .fields = lines(16.799999999999997, 10, 4.8), .warmup = 1},
    {.name = "AccelerationBandsZeroSumUsesTheRawExtremes", .kind = "AccelerationBands", .params = {1, 2},
     .inputs = candles({{0, 1, -1, 0}}), .values = {1.0}, .fields = lines(1, 0, -1)},
    // The second candle's raw bands overflow and are skipped by their means only: the third
    // candle's upper and lower means cover the first and third candles, its middle the second and third.
    {.name = "AccelerationBandsOverflowSkipsOnlyItsOwnMeans", .kind = "AccelerationBands", .params = {2, 2},
     .inputs = candles({{10, 12, 8, 10}, {5, 1e308, -9e307, 5}, {10, 12, 8, 10}, {12, 14, 10, 12}}),
     .values = {none, none, 16.799999999999997, 17.73333333333333},
     .fields = lines(17.73333333333333, 11, 5.733333333333334)},
    {.name = "AccelerationBandsFactorFirst", .kind = "AccelerationBands", .params = {0, 0},
     .refusal = "AccelerationBands: multiplier must be greater than zero"},

    {.name = "MaEnvelopeFractionOfTheMean", .kind = "MaEnvelope", .params = {3, 0.1}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 2.2}, .fields = lines(2.2, 2, 1.8), .warmup = 3},
    {.name = "MaEnvelopeWholeFractionReachesZero", .kind = "MaEnvelope", .params = {1, 1}, .inputs = prices({5, NaN}),
     .values = {10.0, none}},
    {.name = "MaEnvelopeZeroFraction", .kind = "MaEnvelope", .params = {3, 0},
     .refusal = "MaEnvelope: multiplier must be greater than zero"},
    {.name = "MaEnvelopeFractionBeforePeriod", .kind = "MaEnvelope", .params = {0, -0.0},
     .refusal = "MaEnvelope: multiplier must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, KindExample, ::testing::ValuesIn(ENVELOPES), example_name);

}  // namespace bands_envelopes_test
}  // namespace tarvex::indicators::testing
