// Worked examples of the TTM squeeze, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace bands_squeeze_test {

std::vector<IndicatorOutput> squeeze(double flag, double momentum) { return {{"squeeze", flag}, {"momentum", momentum}}; }

const std::vector<Input> RISING = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {13, 14, 12, 13}});

const Example SQUEEZE[] = {
    // Baseline 11.416666666666668, slope 1.5; the bands 11.333 +- 2.494 lie inside 11.333 +- 3.5.
    {.name = "TtmSqueezeInsideTheChannel", .kind = "TtmSqueeze", .params = {3, 2, 1.5}, .inputs = RISING,
     .values = {none, none, 1.0}, .fields = squeeze(1.0, 1.4166666666666654), .warmup = 3},
    {.name = "TtmSqueezeOutsideANarrowChannel", .kind = "TtmSqueeze", .params = {3, 2, 0.5}, .inputs = RISING,
     .values = {none, none, 0.0}, .fields = squeeze(0.0, 1.4166666666666654)},
    // Bands 2 +- 1 and a channel 2 +- 1: touching edges count as inside.
    {.name = "TtmSqueezeTouchingEdgesCountAsInside", .kind = "TtmSqueeze", .params = {2, 1, 1},
     .inputs = flat_candles({1, 3}), .values = {none, 1.0}, .fields = squeeze(1.0, 1.0)},
    {.name = "TtmSqueezeJustInsideTheBandsIsOutside", .kind = "TtmSqueeze", .params = {2, 1, 0.999},
     .inputs = flat_candles({1, 3}), .values = {none, 0.0}},
    {.name = "TtmSqueezeConstantSeries", .kind = "TtmSqueeze", .params = {3, 2, 1.5}, .inputs = flat_candles({5, 5, 5}),
     .values = {none, none, 1.0}, .fields = squeeze(1.0, 0.0)},
    // Closes that stop moving give bands of zero width at the close, inside even a channel
    // narrower than the residue the running sums keep.
    {.name = "TtmSqueezeEqualClosesGiveZeroWidthBands", .kind = "TtmSqueeze", .params = {3, 2, 1e-9},
     .inputs = flat_candles({0.1, 0.05, 1.1, 1.1, 1.1}), .values = {none, none, 0.0, 0.0, 1.0},
     .fields = squeeze(1.0, 0.0)},
    // A close that is not finite enters the windows and the average range but not the bands or
    // the mean; nothing is answered while it is among the last n closes.
    {.name = "TtmSqueezeNonFiniteCloseWaitsToLeave", .kind = "TtmSqueeze", .params = {2, 2, 1.5},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, NaN}, {12, 13, 11, 12}, {13, 14, 12, 13}, {14, 15, 13, 14}}),
     .values = {none, none, none, 1.0, 1.0}, .fields = squeeze(1.0, 0.5)},
    {.name = "TtmSqueezeIgnoresInputsWithoutCandle", .kind = "TtmSqueeze", .params = {3, 2, 1.5},
     .inputs = {candle(10, 11, 9, 10), price(3), candle(11, 12, 10, 11), candle(13, 14, 12, 13)},
     .values = {none, none, none, 1.0}, .fields = squeeze(1.0, 1.4166666666666654)},
    {.name = "TtmSqueezePeriodOne", .kind = "TtmSqueeze", .params = {1, 2, 0.5},
     .refusal = "TtmSqueeze: invalid period: TTM squeeze needs period >= 2 for the momentum regression"},
    {.name = "TtmSqueezePeriodZero", .kind = "TtmSqueeze", .params = {0, 0, 0},
     .refusal = "TtmSqueeze: invalid period: TTM squeeze needs period >= 2 for the momentum regression"},
    {.name = "TtmSqueezeBandMultiplier", .kind = "TtmSqueeze", .params = {14, 0, 0.5},
     .refusal = "TtmSqueeze: multiplier must be greater than zero"},
    {.name = "TtmSqueezeChannelMultiplier", .kind = "TtmSqueeze", .params = {14, 2, NaN},
     .refusal = "TtmSqueeze: multiplier must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(Squeeze, KindExample, ::testing::ValuesIn(SQUEEZE), example_name);

}  // namespace bands_squeeze_test
}  // namespace tarvex::indicators::testing
