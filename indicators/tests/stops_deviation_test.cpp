// The deviation, penetration and average stops as state machines, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace stops_deviation_test {

std::vector<IndicatorOutput> stop(double value, double direction) { return {{"value", value}, {"direction", direction}}; }

// Highs and lows rising by 1 from 10 and 8, closes at the high.
std::vector<Input> rising(int count) {
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) out.push_back(candle(9 + i, 10 + i, 8 + i, 10 + i));
    return out;
}

const Example DEVIATION_STOPS[] = {
    // Every two-candle range is 3: the deviation is 0 and the stop one range below the highest high.
    {.name = "KaseDevStopConstantRange", .kind = "KaseDevStop", .params = {2, 2}, .inputs = rising(5),
     .values = {none, none, 9.0, 10.0, 11.0}, .fields = stop(11, 1), .warmup = 3},
    // Ranges 3, 3, then 2 and 4 widen the offset; the fifth close falls below the stop, which
    // turns short at the low plus the offset 3 + sqrt(2).
    {.name = "KaseDevStopTurnsShort", .kind = "KaseDevStop", .params = {2, 1},
     .inputs = candles({{9, 10, 8, 9}, {10, 11, 9, 10}, {11, 12, 10, 11}, {11, 12, 10, 11.5}, {10, 11, 8, 8},
                        {8, 9, 6, 7}, {7, 8, 5, 5}}),
     .values = {none, none, 9.0, 9.0, 12.414213562373096, 11.207106781186548, 10.207106781186548},
     .fields = stop(10.207106781186548, -1)},
    {.name = "KaseDevStopPeriodOne", .kind = "KaseDevStop", .params = {1, 2},
     .refusal = "KaseDevStop: invalid period: Kase DevStop period must be >= 2"},
    {.name = "KaseDevStopPeriodBeforeMultiplier", .kind = "KaseDevStop", .params = {0, 0},
     .refusal = "KaseDevStop: invalid period: Kase DevStop period must be >= 2"},
    {.name = "KaseDevStopZeroMultiplier", .kind = "KaseDevStop", .params = {14, 0},
     .refusal = "KaseDevStop: multiplier must be greater than zero"},

    // Lows that only rise never penetrate: the long stop is the low itself.
    {.name = "ElderSafeZoneRisingLows", .kind = "ElderSafeZone", .params = {2, 2}, .inputs = rising(4),
     .values = {none, none, 10.0, 11.0}, .fields = stop(11, 1), .warmup = 3},
    // One penetration of 2 among three candles averages 2, not 2 / 3; once it leaves the window
    // the long stop rises to the low and the close below it turns short at the high plus 0.5.
    {.name = "ElderSafeZoneCountsOnlyPenetrations", .kind = "ElderSafeZone", .params = {3, 1},
     .inputs = candles({{10, 11, 10, 10.5}, {9, 11.5, 8, 9}, {9, 11.5, 9, 10}, {10, 11.5, 10, 11}, {10, 12, 10, 9.5}}),
     .values = {none, none, none, 8.0, 12.5}, .fields = stop(12.5, -1)},
    {.name = "ElderSafeZonePeriodBeforeMultiplier", .kind = "ElderSafeZone", .params = {0, 0},
     .refusal = "ElderSafeZone: period must be greater than zero"},
    {.name = "ElderSafeZoneZeroMultiplier", .kind = "ElderSafeZone", .params = {10, 0},
     .refusal = "ElderSafeZone: multiplier must be greater than zero"},

    // The third close equals the seed average 2, which starts long.
    {.name = "ModifiedMaStopStartsLongOnTheAverage", .kind = "ModifiedMaStop", .params = {3},
     .inputs = flat_candles({1, 3, 2}), .values = {none, none, 2.0}, .fields = stop(2, 1), .warmup = 3},
    // A NaN close is skipped entirely; the average then rises to 8 / 3 and the close of 1 crosses it.
    {.name = "ModifiedMaStopSkipsNaNAndTurns", .kind = "ModifiedMaStop", .params = {3},
     .inputs = flat_candles({1, 2, NaN, 3, 4, 1}),
     .values = {none, none, none, 2.0, 8.0 / 3.0, (8.0 / 3.0 * 2.0 + 1.0) / 3.0},
     .fields = stop((8.0 / 3.0 * 2.0 + 1.0) / 3.0, -1)},
    {.name = "ModifiedMaStopStartsShortBelowTheAverage", .kind = "ModifiedMaStop", .params = {2},
     .inputs = flat_candles({3, 1}), .values = {none, 2.0}, .fields = stop(2, -1)},
    {.name = "ModifiedMaStopSeedSumFromNegativeZero", .kind = "ModifiedMaStop", .params = {2},
     .inputs = flat_candles({-0.0, -0.0}), .values = {none, -0.0}, .fields = stop(-0.0, 1)},
    {.name = "ModifiedMaStopZeroPeriod", .kind = "ModifiedMaStop", .params = {0},
     .refusal = "ModifiedMaStop: period must be greater than zero"},

    // The close is compared with the previous candle's averages, and the answer is one of them.
    {.name = "HiLoActivatorOfOneCandle", .kind = "HiLoActivator", .params = {1},
     .inputs = candles({{9, 10, 8, 9}, {10, 11, 9, 10}, {10, 12, 10, 7}, {11, 12, 10, 11}, {12, 13, 11, 12.5}}),
     .values = {none, 8.0, 11.0, 12.0, 10.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 2},
    {.name = "HiLoActivatorZeroPeriod", .kind = "HiLoActivator", .params = {0},
     .refusal = "HiLoActivator: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(DeviationStops, KindExample, ::testing::ValuesIn(DEVIATION_STOPS), example_name);

}  // namespace stops_deviation_test
}  // namespace tarvex::indicators::testing
