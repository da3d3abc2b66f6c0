// Worked examples of the candle measures: three ratios of one candle, the range classifiers
// against the five candles before, and the rounded tops and bottoms of a window of closes.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace candle_measures_test {

// Five candles of range 2, then the candle under test.
std::vector<Input> after_five_ranges_of_two(std::initializer_list<Bar> tail) {
    std::vector<Input> inputs = candles({{10, 12, 10, 11}, {10, 12, 10, 11}, {10, 12, 10, 11}, {10, 12, 10, 11},
                                         {10, 12, 10, 11}});
    for (const Bar& b : tail) inputs.push_back(candle(b.open, b.high, b.low, b.close));
    return inputs;
}

const Example CANDLE_MEASURES[] = {
    {.name = "BodySizePct", .kind = "BodySizePct",
     .inputs = candles({{10, 12, 10, 12}, {10, 10, 10, 10}, {10, 11, 9, 10.5}}), .values = {1.0, 0.0, 0.25},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 1},
    {.name = "CloseVsOpen", .kind = "CloseVsOpen", .inputs = candles({{0, 1, 0, 1}, {10, 12, 9, 11}, {8, 8, 6, 6}}),
     .values = {0.0, 1.0 / 10.0, -0.25}, .warmup = 1},
    {.name = "WickRatio", .kind = "WickRatio",
     .inputs = candles({{10, 12, 10, 10}, {12, 12, 10, 12}, {10, 10, 10, 10}, {10, 12, 9, 11}}),
     .values = {1.0, -1.0, 0.0, 0.0}, .warmup = 1},
    {.name = "MeasuresNeedACandle", .kind = "WickRatio", .inputs = {price(10)}, .values = {none}},
    // The sixth candle is the first compared; the seventh sees the mean of 2, 2, 2, 2, 4.
    {.name = "LongLine", .kind = "LongLine",
     .inputs = after_five_ranges_of_two({{10, 14, 10, 13}, {13, 13.5, 9, 9.5}}),
     .values = {none, none, none, none, none, 1.0, -1.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 5},
    {.name = "LongLineAtTheMean", .kind = "LongLine", .inputs = after_five_ranges_of_two({{10, 12, 10, 11}}),
     .values = {none, none, none, none, none, 0.0}},
    {.name = "ShortLineAtTheMean", .kind = "ShortLine", .inputs = after_five_ranges_of_two({{10, 12, 10, 11}}),
     .values = {none, none, none, none, none, 0.0}, .warmup = 5},
    // A flat candle is neither bullish nor bearish, so it answers 0.
    {.name = "ShortLine", .kind = "ShortLine",
     .inputs = after_five_ranges_of_two({{10, 11, 10, 11}, {11, 11, 11, 11}, {11, 11.5, 10.5, 10.5}}),
     .values = {none, none, none, none, none, 1.0, 0.0, -1.0}},
    // Period 5, q = 1: the highest close must sit at position 1, 2 or 3 of the window.
    {.name = "DumplingTop", .kind = "DumplingTop", .params = {5}, .inputs = flat_candles({3, 4, 5, 4, 2, 1, 0.5}),
     .values = {none, none, none, none, -1.0, -1.0, 0.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 5},
    {.name = "DumplingTopFirstOfEqualHighs", .kind = "DumplingTop", .params = {5},
     .inputs = flat_candles({5, 4, 5, 3, 2}), .values = {none, none, none, none, 0.0}},
    {.name = "DumplingTopAtPositionThree", .kind = "DumplingTop", .params = {5},
     .inputs = flat_candles({3, 1, 2, 5, 2}), .values = {none, none, none, none, -1.0}},
    {.name = "DumplingTopCloseAboveTheFirst", .kind = "DumplingTop", .params = {5},
     .inputs = flat_candles({1, 3, 5, 4, 2}), .values = {none, none, none, none, 0.0}},
    {.name = "FryPanBottom", .kind = "FryPanBottom", .params = {5}, .inputs = flat_candles({7, 6, 5, 6, 8, 9, 10}),
     .values = {none, none, none, none, 1.0, 1.0, 0.0}, .warmup = 5},
    {.name = "DumplingTopPeriodFour", .kind = "DumplingTop", .params = {4},
     .refusal = "DumplingTop: invalid period: dumpling top needs period >= 5"},
    {.name = "DumplingTopPeriodZero", .kind = "DumplingTop", .params = {0},
     .refusal = "DumplingTop: invalid period: dumpling top needs period >= 5"},
    {.name = "DumplingTopNegativePeriod", .kind = "DumplingTop", .params = {-1},
     .refusal = "DumplingTop: parameter 0 must be a non-negative whole number, got -1"},
    {.name = "DumplingTopMissingPeriod", .kind = "DumplingTop", .refusal = "DumplingTop: missing parameter 0"},
    {.name = "FryPanBottomPeriodFour", .kind = "FryPanBottom", .params = {4},
     .refusal = "FryPanBottom: invalid period: frying pan bottom needs period >= 5"},
    {.name = "FryPanBottomAboveTheReaderMaximum", .kind = "FryPanBottom", .params = {1000001},
     .refusal = "FryPanBottom: parameter 0 is 1000001, larger than the 1000000 maximum"},
};

INSTANTIATE_TEST_SUITE_P(CandleMeasures, KindExample, ::testing::ValuesIn(CANDLE_MEASURES), example_name);

}  // namespace candle_measures_test
}  // namespace tarvex::indicators::testing
