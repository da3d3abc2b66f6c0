// The ATR and percentage trailing stops as state machines, built through the factory. With a
// period of 1 the average true range is each candle's own true range.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace stops_atr_test {

std::vector<IndicatorOutput> stop(double value, double direction) { return {{"value", value}, {"direction", direction}}; }

// Candles of true range 2 around a close of 10.
std::vector<Input> flat_market(size_t count) {
    std::vector<Input> out;
    for (size_t i = 0; i < count; ++i) out.push_back(candle(10, 11, 9, 10));
    return out;
}

const Example ATR_STOPS[] = {
    // True ranges 2, 2, 4: the first stop is 14 - 2 * 8 / 3.
    {.name = "AtrTrailingStopFirstBelowTheClose", .kind = "AtrTrailingStop", .params = {3, 2},
     .inputs = candles({{10, 11, 9, 10}, {11, 12, 10, 11}, {14, 15, 12, 14}}), .values = {none, none, 8.666666666666668},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 3},
    // Rising while the closes stay above it; the fifth close crosses it and the stop jumps above
    // price; the sixth closes exactly on it, which places it above price again.
    {.name = "AtrTrailingStopRisesCrossesAndMeetsThePrice", .kind = "AtrTrailingStop", .params = {1, 1},
     .inputs = candles({{10, 11, 9, 10}, {10, 12, 10, 11.5}, {11, 11.5, 10.5, 11}, {11, 11.2, 10.9, 11},
                        {10, 10.5, 8.5, 9}, {9, 12, 9, 11.5}}),
     .values = {8.0, 9.5, 10.0, 10.700000000000001, 11.5, 14.5}},
    {.name = "AtrTrailingStopMultiplierBeforePeriod", .kind = "AtrTrailingStop", .params = {0, 0},
     .refusal = "AtrTrailingStop: multiplier must be greater than zero"},
    {.name = "AtrTrailingStopZeroPeriod", .kind = "AtrTrailingStop", .params = {0, 2},
     .refusal = "AtrTrailingStop: period must be greater than zero"},

    // The stop tightens by 1 on every candle; meeting the close holds, passing it flips.
    {.name = "AtrRatchetFlatMarket", .kind = "AtrRatchet", .params = {1, 2, 0.5}, .inputs = flat_market(7),
     .values = {6.0, 7.0, 8.0, 9.0, 10.0, 14.0, 13.0}, .fields = stop(13, -1), .warmup = 1},
    {.name = "AtrRatchetZeroPeriod", .kind = "AtrRatchet", .params = {0, 2, 0.5},
     .refusal = "AtrRatchet: period must be greater than zero"},
    {.name = "AtrRatchetRatchetMultiplier", .kind = "AtrRatchet", .params = {0, 2, 0},
     .refusal = "AtrRatchet: multiplier must be greater than zero"},

    // Long on the lower band from the first value; the fourth candle follows a close above the
    // upper band, which resets that band to 14.5 although it rises; the fifth closes below the
    // lower band and switches to it.
    {.name = "SuperTrendBandsAndSwitch", .kind = "SuperTrend", .params = {1, 1},
     .inputs = candles({{10, 11, 9, 10}, {10, 12, 10, 11}, {13, 14, 12, 13.5}, {13, 14, 13, 13.5}, {13, 13.2, 11, 11}}),
     .values = {8.0, 9.0, 10.0, 12.5, 14.5}, .fields = stop(14.5, -1), .warmup = 1},
    {.name = "SuperTrendFirstValueIsTheLowerBand", .kind = "SuperTrend", .params = {2, 2},
     .inputs = candles({{10, 11, 9, 10}, {9, 10, 7, 7}}), .values = {none, 8.5 - 2.5 * 2}, .fields = stop(3.5, 1)},
    {.name = "SuperTrendZeroMultiplier", .kind = "SuperTrend", .params = {10, 0},
     .refusal = "SuperTrend: multiplier must be greater than zero"},

    // A close exactly one distance below the extreme stays long; the next, below it, turns short.
    {.name = "VoltyStopHoldsOnTheEdgeThenTurns", .kind = "VoltyStop", .params = {1, 1},
     .inputs = candles({{10, 11, 9, 10}, {9, 9, 7, 7}, {8, 8, 6, 6}, {6, 7, 5, 6.5}}), .values = {8.0, 7.0, 8.0, 8.0},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 1},
    {.name = "VoltyStopZeroPeriod", .kind = "VoltyStop", .params = {0, 2},
     .refusal = "VoltyStop: period must be greater than zero"},

    // Out of the trade the stop stays at 8 until a close rises above it by the distance.
    {.name = "YoyoExitLeavesAndReenters", .kind = "YoyoExit", .params = {1, 1},
     .inputs = candles({{10, 11, 9, 10}, {8, 8, 7.5, 7.5}, {8, 9.5, 8, 9}, {10, 10.6, 10.5, 10.6}}),
     .values = {8.0, 8.0, 8.0, 9.0}, .warmup = 1},
    {.name = "YoyoExitMultiplierFirst", .kind = "YoyoExit", .params = {0, NaN},
     .refusal = "YoyoExit: multiplier must be greater than zero"},

    {.name = "NrtrTrailsTheExtremeCloseAndTurns", .kind = "Nrtr", .params = {2},
     .inputs = {candle(100, 100, 100, 100), price(1), candle(110, 110, 110, 110), candle(107, 107, 107, 107)},
     .values = {98.0, none, 107.8, 109.14}, .fields = stop(109.14, -1), .warmup = 1},
    {.name = "NrtrHundredPercent", .kind = "Nrtr", .params = {100},
     .refusal = "Nrtr: invalid parameter: NRTR percentage must be in (0, 100)"},
    {.name = "NrtrZeroPercent", .kind = "Nrtr", .params = {0},
     .refusal = "Nrtr: invalid parameter: NRTR percentage must be in (0, 100)"},
};

INSTANTIATE_TEST_SUITE_P(AtrStops, KindExample, ::testing::ValuesIn(ATR_STOPS), example_name);

}  // namespace stops_atr_test
}  // namespace tarvex::indicators::testing
