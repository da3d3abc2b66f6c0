// Worked examples of the volume oscillators and volume-shaped bars, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volume_oscillators_test {

// Supplies the KindExample suite with worked rows for oscillators driven by volume and for bars
// whose width or class depends on it. The helper varies only the volume over one fixed candle
// shape, for kinds that ignore price; the other rows spell out whole candles because the close or
// the range matters. Kinds with several outputs also list their named fields, and the main value
// there equals the first field.
std::vector<Input> volumes(std::initializer_list<double> vs) {
    std::vector<Input> out;
    // The close stays at 10 and the range at 2, so a change in the result can come only from the
    // volume.
    for (const double v : vs) out.push_back(candle(10, 11, 9, 10, v));
    return out;
}

// VolumeOscillator {2, 3} on 1, 2, 3 compares means 2.5 and 2: 0.5 / 2 gives 25. EaseOfMovement
// divides volume by 1e8, so 1 * 2 / 2 = 1, and zero volume reads 0. VolumeRsi smooths gains and
// losses: after 1, 2, 3 the averages are 1 and 0, and the fall to 2 makes both 0.5, hence 50.
const Example VOLUME_OSCILLATORS[] = {
    {.name = "ForceIndexFirstOnCandleNPlusOne", .kind = "ForceIndex", .params = {2},
     .inputs = candles({{10, 10, 10, 10, 1}, {11, 11, 11, 11, 2}, {10, 10, 10, 10, 4}}),
     .values = {none, none, (2.0 + -4.0) / 2.0}, .warmup = 3},
    // Range 2, midpoint up 1 and volume 2e8 contribute 1.
    {.name = "EaseOfMovementScale", .kind = "EaseOfMovement", .params = {1},
     .inputs = candles({{10, 11, 9, 10, 5}, {11, 12, 10, 11, 2e8}, {11, 12, 10, 11, 0}}), .values = {none, 1.0, 0.0},
     .warmup = 2},
    {.name = "TsvOverTwoCandles", .kind = "Tsv", .params = {2},
     .inputs = candles({{10, 10, 10, 10, 1}, {11, 11, 11, 11, 2}, {10, 10, 10, 10, 3}}), .values = {none, none, -1.0},
     .warmup = 3},
    {.name = "VolumeOscillatorFirstOnTheSlowCandle", .kind = "VolumeOscillator", .params = {2, 3},
     .inputs = volumes({1, 2, 3}), .values = {none, none, 25.0}, .warmup = 3},
    // The running means keep residue of the volumes that left (they would read 50); the slow
    // window holds none.
    {.name = "VolumeOscillatorWithoutVolumeReadsZero", .kind = "VolumeOscillator", .params = {2, 3},
     .inputs = volumes({0.4, 1.7, 1.6, 0, 0, 0}),
     .values = {none, none, 33.78378378378379, -27.272727272727263, -99.99999999999999, 0.0}},
    {.name = "VolumeOscillatorFastNotBelowSlow", .kind = "VolumeOscillator", .params = {3, 3},
     .refusal = "VolumeOscillator: invalid period: VolumeOscillator needs fast < slow"},
    {.name = "VolumeRsiConstantVolume", .kind = "VolumeRsi", .params = {2}, .inputs = volumes({5, 5, 5, 5}),
     .values = {none, none, 50.0, 50.0}, .warmup = 3},
    {.name = "VolumeRsiRisingVolume", .kind = "VolumeRsi", .params = {2}, .inputs = volumes({1, 2, 3, 2}),
     .values = {none, none, 100.0, ((1.0 + 0.0) / 2.0 / ((1.0 + 0.0) / 2.0 + (1.0 + 0.0) / 2.0)) * 100.0}},
    {.name = "VzoSignedByTheClose", .kind = "Vzo", .params = {1},
     .inputs = candles({{10, 10, 10, 10, 1}, {11, 11, 11, 11, 2}, {10, 10, 10, 10, 4}, {10, 10, 10, 10, 0}}),
     .values = {none, 100.0, -100.0, 0.0}, .warmup = 2},
    // Its volume times range beats both earlier bars, its volume per range does not, and it closes down.
    {.name = "BetterVolumeClimaxDown", .kind = "BetterVolume", .params = {3},
     .inputs = candles({{10, 11, 10, 10.5, 1}, {10, 10.5, 10, 10.2, 2}, {12, 14, 10, 11, 5}}), .values = {none, none, -3.0},
     .warmup = 3},
    {.name = "BetterVolumeLowVolume", .kind = "BetterVolume", .params = {2},
     .inputs = candles({{10, 11, 10, 10.5, 4}, {10, 11, 10, 10.5, 3}}), .values = {none, 1.0}},
    {.name = "CandleVolumeWidthOneAtTheMean", .kind = "CandleVolume", .params = {2},
     .inputs = candles({{10, 12, 9, 11, 2}, {11, 12, 9, 10, 2}}), .values = {none, -1.0},
     .fields = std::vector<IndicatorOutput>{{"body", -1.0}, {"width", 1.0}}, .warmup = 2},
    {.name = "EquivolumeHeightIsTheRange", .kind = "Equivolume", .params = {2},
     .inputs = candles({{10, 12, 9, 11, 1}, {11, 12, 9, 10, 3}}), .values = {none, 3.0},
     .fields = std::vector<IndicatorOutput>{{"height", 3.0}, {"width", 1.5}}, .warmup = 2},
    {.name = "EquivolumeWithoutVolumeHasWidthZero", .kind = "Equivolume", .params = {1},
     .inputs = candles({{11, 12, 9, 10, 0}}), .values = {3.0},
     .fields = std::vector<IndicatorOutput>{{"height", 3.0}, {"width", 0.0}}},
    {.name = "CandleVolumeZeroPeriod", .kind = "CandleVolume", .params = {0},
     .refusal = "CandleVolume: period must be greater than zero"},
};

// The rows use designated initialisers, which C++20 requires in member order, so a new row must
// list its fields in the same sequence as the existing ones.
INSTANTIATE_TEST_SUITE_P(VolumeOscillators, KindExample, ::testing::ValuesIn(VOLUME_OSCILLATORS), example_name);

}  // namespace volume_oscillators_test
}  // namespace tarvex::indicators::testing
