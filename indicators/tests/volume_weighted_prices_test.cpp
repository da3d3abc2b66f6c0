// Worked examples of the volume-weighted price kinds, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volume_weighted_prices_test {

// Milliseconds, the unit of candle timestamps. The offset parameter of SessionVwap is in minutes
// instead: -300 moves the restart from 00:00 to 05:00, which is why the third candle of that
// example, at 5 * HOUR, starts again at 30.
constexpr int64_t MINUTE = 60'000;
constexpr int64_t HOUR = 60 * MINUTE;

// With all four prices equal, the typical price (high + low + close) / 3 is just tp, so expected
// averages can be worked out by hand. The timestamp matters only to the session examples.
Input typical(double tp, double volume, int64_t timestamp = 0) { return candle(tp, tp, tp, tp, volume, timestamp); }

// Support is the volume-weighted mean of the lows and resistance that of the highs: lows 8 and 10
// with volumes 1 and 3 give 38 / 4 = 9.5, highs 12 and 14 give 54 / 4 = 13.5. With no volume in
// the window both fall back to plain means, 9 and 13.
std::vector<IndicatorOutput> levels(double support, double resistance) {
    return {{"support", support}, {"resistance", resistance}};
}

// Volumes whose running sums keep residue in a window of three zeros: the rebuild on the sixth
// candle leaves 0.8 and 0.4 in the sum, and taking them out again leaves 1.1e-16 (which would read
// a rolling VWAP of 0 and a resistance of 0).
std::vector<Input> volume_then_none() {
    std::vector<Input> out;
    // The prices never change and their typical price is 10, so a rolling VWAP that differs from
    // 10 shows rounding in the running sums alone. With period 3, only the eighth candle sees a
    // window of three zeros.
    for (const double v : {1.0, 1.0, 1.0, 0.8, 0.4, 0.0, 0.0, 0.0}) out.push_back(candle(10, 12, 8, 10, v));
    return out;
}

// Values hold one entry per candle, none where the indicator has no output; refusal rows need no
// candles. The last RollingVwapOfTheLastTwo value has dropped the first candle: (20 * 1 + 30 * 2)
// / 3.
const Example WEIGHTED_PRICES[] = {
    {.name = "VwapNothingUntilVolume", .kind = "Vwap", .inputs = {typical(5, 0), typical(7, 0), typical(10, 2), typical(40, 1)},
     .values = {none, none, 10.0, 20.0}, .warmup = 1},
    {.name = "AnchoredVwapFromTheFirstCandle", .kind = "AnchoredVwap", .inputs = {typical(10, 1), typical(40, 2)},
     .values = {10.0, 30.0}, .warmup = 1},
    {.name = "SessionVwapRestartsAfterMidnight", .kind = "SessionVwap", .params = {0},
     .inputs = {typical(10, 1, 23 * HOUR), typical(20, 1, 24 * HOUR), typical(30, 1, 25 * HOUR)},
     .values = {10.0, 20.0, 25.0}, .warmup = 1},
    {.name = "SessionVwapOffsetMovesTheRestart", .kind = "SessionVwap", .params = {-300},
     .inputs = {typical(10, 1, 0), typical(20, 1, 5 * HOUR - MINUTE), typical(30, 1, 5 * HOUR)},
     .values = {10.0, 15.0, 30.0}},
    {.name = "SessionVwapWithoutVolumeGivesTheTypicalPrice", .kind = "SessionVwap", .params = {0},
     .inputs = candles({{10, 12, 9, 10, 0}, {10, 15, 9, 12, 0}}), .values = {31.0 / 3.0, 36.0 / 3.0}},
    {.name = "SessionVwapFractionalOffset", .kind = "SessionVwap", .params = {0.5},
     .refusal = "SessionVwap: parameter 0 must be a whole number, got 0.5"},
    {.name = "RollingVwapOfTheLastTwo", .kind = "RollingVwap", .params = {2},
     .inputs = {typical(10, 1), typical(20, 1), typical(30, 2)}, .values = {none, 15.0, (20.0 + 60.0) / 3.0},
     .warmup = 2},
    {.name = "RollingVwapNothingForAWindowWithoutVolume", .kind = "RollingVwap", .params = {3},
     .inputs = volume_then_none(), .values = {none, none, 10.0, 10.0, 10.000000000000002, 9.999999999999998, 9.999999999999996, none}},
    {.name = "RollingVwapZeroPeriod", .kind = "RollingVwap", .params = {0},
     .refusal = "RollingVwap: period must be greater than zero"},
    {.name = "VolumeWeightedSrWeightsByVolume", .kind = "VolumeWeightedSr", .params = {2},
     .inputs = candles({{10, 12, 8, 10, 1}, {12, 14, 10, 12, 3}}), .values = {none, 9.5}, .fields = levels(9.5, 13.5),
     .warmup = 2},
    {.name = "VolumeWeightedSrWithoutVolumeUsesPlainMeans", .kind = "VolumeWeightedSr", .params = {2},
     .inputs = candles({{10, 12, 8, 10, 0}, {12, 14, 10, 12, 0}}), .values = {none, 9.0}, .fields = levels(9.0, 13.0)},
    {.name = "VolumeWeightedSrWithoutVolumeAfterVolume", .kind = "VolumeWeightedSr", .params = {3},
     .inputs = volume_then_none(), .values = {none, none, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0}, .fields = levels(8.0, 12.0)},
    {.name = "VolumeWeightedSrZeroPeriod", .kind = "VolumeWeightedSr", .params = {0},
     .refusal = "VolumeWeightedSr: period must be greater than zero"},
};

// Runs the KindExample tests once per row, so a new row needs no other registration. GoogleTest
// requires the generated names to be unique.
INSTANTIATE_TEST_SUITE_P(VolumeWeightedPrices, KindExample, ::testing::ValuesIn(WEIGHTED_PRICES), example_name);

}  // namespace volume_weighted_prices_test
}  // namespace tarvex::indicators::testing
