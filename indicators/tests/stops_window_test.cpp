// Worked examples of the window-extreme stops, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace stops_window_test {

// Checks stops built from the highest high and lowest low of a window, widened by an average true
// range where the kind takes a multiplier. The candles climb to a high of 15 and fall back, so old
// extremes leave the windows while new ones enter. Each row gives its inputs, the answer per input
// and, in the fields, the long and short stops. SWINGS is shared between rows, so changing one
// candle changes the expected numbers of several of them.
const std::vector<Input> SWINGS = candles(
    {{10, 11, 9, 10}, {11, 12, 10, 11}, {14, 15, 12, 14}, {13, 14, 11, 12}, {12, 13, 10, 11}, {11, 12, 9, 10}});

// Candles that only their highs and lows matter for.
Input range_candle(double high, double low) { return candle(low, high, low, low); }

// In ChandeKrollStopSecondStage the true ranges are 2, 2, 4, 3, 3, 3 and their smoothed average is
// 2 on candle 2 and 3 from then on. Lowest low plus average gives 11, 13, 14, 13, 12 from candle
// 2, and the answer is the lowest of the last three: 11, 13, 12.
const Example WINDOW_STOPS[] = {
    // True ranges 2, 2, 4: the stops are 15 - 2 * 8 / 3 and 9 + 2 * 8 / 3.
    {.name = "ChandelierExitFromTheWindowExtremes", .kind = "ChandelierExit", .params = {3, 2},
     .inputs = {SWINGS[0], SWINGS[1], SWINGS[2]}, .values = {none, none, 9.666666666666668},
     .fields = std::vector<IndicatorOutput>{{"long_stop", 9.666666666666668}, {"short_stop", 14.333333333333332}},
     .warmup = 3},
    {.name = "ChandelierExitIgnoresInputsWithoutCandle", .kind = "ChandelierExit", .params = {3, 2},
     .inputs = {SWINGS[0], price(100), SWINGS[1], SWINGS[2]}, .values = {none, none, none, 9.666666666666668}},
    {.name = "ChandelierExitMultiplierFirst", .kind = "ChandelierExit", .params = {0, 0},
     .refusal = "ChandelierExit: multiplier must be greater than zero"},

    // The first stops come on candle 2; three of them are held from candle 4 on.
    {.name = "ChandeKrollStopSecondStage", .kind = "ChandeKrollStop", .params = {2, 1, 3}, .inputs = SWINGS,
     .values = {none, none, none, 11.0, 13.0, 12.0},
     .fields = std::vector<IndicatorOutput>{{"stop_long", 12.0}, {"stop_short", 12.0}}, .warmup = 4},
    {.name = "ChandeKrollStopZeroStopLength", .kind = "ChandeKrollStop", .params = {10, 1, 0},
     .refusal = "ChandeKrollStop: period must be greater than zero"},
    {.name = "ChandeKrollStopZeroRangeLength", .kind = "ChandeKrollStop", .params = {0, 1, 3},
     .refusal = "ChandeKrollStop: period must be greater than zero"},
    {.name = "ChandeKrollStopMultiplierFirst", .kind = "ChandeKrollStop", .params = {0, 0, 0},
     .refusal = "ChandeKrollStop: multiplier must be greater than zero"},
    {.name = "ChandeKrollStopReadsInIndexOrder", .kind = "ChandeKrollStop", .params = {3, 2, 1.5},
     .refusal = "ChandeKrollStop: parameter 2 must be a non-negative whole number, got 1.5"},

    {.name = "DonchianStopOfOneCandle", .kind = "DonchianStop", .params = {1}, .inputs = {range_candle(12, 9)},
     .values = {9.0}, .fields = std::vector<IndicatorOutput>{{"stop_long", 9.0}, {"stop_short", 12.0}}, .warmup = 1},
    {.name = "DonchianStopSkipsANaNHigh", .kind = "DonchianStop", .params = {2},
     .inputs = {range_candle(NaN, 9), range_candle(12, 10)}, .values = {none, 9.0},
     .fields = std::vector<IndicatorOutput>{{"stop_long", 9.0}, {"stop_short", 12.0}}},
    {.name = "DonchianStopZeroPeriod", .kind = "DonchianStop", .params = {0},
     .refusal = "DonchianStop: period must be greater than zero"},
};

// In DonchianStopSkipsANaNHigh just the high is left out: the low of 9 from the same candle still
// sets stop_long, while stop_short has to come from the 12 of the second.
INSTANTIATE_TEST_SUITE_P(WindowStops, KindExample, ::testing::ValuesIn(WINDOW_STOPS), example_name);

}  // namespace stops_window_test
}  // namespace tarvex::indicators::testing
