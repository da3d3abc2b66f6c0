// Worked examples of the price channels, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace bands_channels_test {

// Lists the components in the order upper, middle, lower, which the expected fields of the
// three-line channels follow. FractalChaosBands has no middle line and spells out its own pair.
// The function has external linkage, so the namespace named after this file keeps it apart from a
// helper of the same name in another test.
std::vector<IndicatorOutput> lines(double upper, double middle, double lower) {
    return {{"upper", upper}, {"middle", middle}, {"lower", lower}};
}

// Candles that only their highs and lows matter for.
Input range_candle(double high, double low) { return candle(low, high, low, low); }

// Values hold one entry per input, with none where no answer is due, and fields match the last
// input. In DonchianSkipsANaNHigh the NaN high is ignored but its candle still fills a place: the
// third input already answers, and by the fourth the low of 8 has left. HurstChannelMeanAndRange
// takes the mean close 11 and adds 0.5 times the range 13 - 9, giving 13.
// StandardErrorBandsAroundTheFit fits 1, 3, 2 with end point 2.5 and squared residuals of 1.5 over
// 3 - 2, so the upper line is 2.5 + 2 * sqrt(1.5).
const Example CHANNELS[] = {
    {.name = "DonchianExtremesAndMidpoint", .kind = "Donchian", .params = {2},
     .inputs = {range_candle(10, 8), range_candle(12, 9)}, .values = {none, 12.0}, .fields = lines(12, 10, 8),
     .warmup = 2},
    {.name = "DonchianSkipsANaNHigh", .kind = "Donchian", .params = {3},
     .inputs = {range_candle(10, 8), range_candle(NaN, 9), range_candle(11, 9), range_candle(9, 9)},
     .values = {none, none, 11.0, 11.0}, .fields = lines(11, 10, 9)},
    {.name = "DonchianZeroPeriod", .kind = "Donchian", .params = {0}, .refusal = "Donchian: period must be greater than zero"},

    // The third candle confirms a fractal high at 3; the fifth a fractal low at 0.2. Neither is
    // forgotten when later candles make no fractal.
    {.name = "FractalChaosBandsNeedBothSides", .kind = "FractalChaosBands", .params = {1},
     .inputs = {range_candle(1, 0.5), range_candle(3, 1), range_candle(2, 1.5), range_candle(2.5, 0.2),
                range_candle(2.6, 0.9), range_candle(2.7, 1.0)},
     .values = {none, none, none, none, 3.0, 3.0},
     .fields = std::vector<IndicatorOutput>{{"upper", 3.0}, {"lower", 0.2}}, .warmup = 3},
    {.name = "FractalChaosBandsEqualHighsMakeNoFractal", .kind = "FractalChaosBands", .params = {1},
     .inputs = {range_candle(3, 1), range_candle(3, 0.5), range_candle(2, 1), range_candle(2, 1)},
     .values = {none, none, none, none}},
    {.name = "FractalChaosBandsZeroPeriod", .kind = "FractalChaosBands", .params = {0},
     .refusal = "FractalChaosBands: period must be greater than zero"},

    {.name = "HurstChannelMeanAndRange", .kind = "HurstChannel", .params = {3, 0.5},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {12, 13, 11, 12}}), .values = {none, none, 13.0},
     .fields = lines(13, 11, 9), .warmup = 3},
    {.name = "HurstChannelMultiplierFirst", .kind = "HurstChannel", .params = {0, 0},
     .refusal = "HurstChannel: multiplier must be greater than zero"},
    {.name = "HurstChannelZeroPeriod", .kind = "HurstChannel", .params = {0, 2},
     .refusal = "HurstChannel: period must be greater than zero"},

    // Slopes 0.5 and 1 carry the highs to 11, 12.5, 11 and the lows to 10, 10, 10.
    {.name = "ProjectionBandsAlongTheSlopes", .kind = "ProjectionBands", .params = {3},
     .inputs = {range_candle(10, 8), range_candle(12, 9), range_candle(11, 10)}, .values = {none, none, 12.5},
     .fields = lines(12.5, 11.25, 10), .warmup = 3},
    {.name = "ProjectionBandsPeriodOne", .kind = "ProjectionBands", .params = {1},
     .refusal = "ProjectionBands: invalid period: projection bands need period >= 2"},

    {.name = "StandardErrorBandsPerfectLine", .kind = "StandardErrorBands", .params = {3, 2}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 3.0}, .fields = lines(3, 3, 3), .warmup = 3},
    {.name = "StandardErrorBandsAroundTheFit", .kind = "StandardErrorBands", .params = {3, 2},
     .inputs = prices({1, NaN, 3, 2}), .values = {none, none, none, 4.949489742783178},
     .fields = lines(4.949489742783178, 2.5, 0.05051025721682212)},
    {.name = "StandardErrorBandsPeriodTwo", .kind = "StandardErrorBands", .params = {2, 2},
     .refusal = "StandardErrorBands: invalid period: standard error bands need period >= 3"},
    {.name = "StandardErrorBandsPeriodBeforeMultiplier", .kind = "StandardErrorBands", .params = {0, 0},
     .refusal = "StandardErrorBands: invalid period: standard error bands need period >= 3"},
    {.name = "StandardErrorBandsZeroMultiplier", .kind = "StandardErrorBands", .params = {3, 0},
     .refusal = "StandardErrorBands: multiplier must be greater than zero"},
};

// Turns each row of the table into its own KindExample case, so a new example needs only a new
// row. GoogleTest wants the generated names to be unique within the suite and made of letters,
// digits and underscores. The leading colons are needed because testing alone would mean the
// enclosing tarvex::indicators::testing.
INSTANTIATE_TEST_SUITE_P(Channels, KindExample, ::testing::ValuesIn(CHANNELS), example_name);

}  // namespace bands_channels_test
}  // namespace tarvex::indicators::testing
