// Worked examples of the trend strength and trendiness kinds, one row per kind and case.
#include <cmath>

#include "momentum_series.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_trend_strength_test {

using momentum_series::flat_run;
using momentum_series::line;
using momentum_series::none_then;

// (open, high, low, close)
const std::vector<Input> FIVE = candles({{1, 3, 1, 2}, {2, 4, 2, 3}, {3, 5, 2, 5}, {5, 6, 4, 4}, {4, 5, 3, 3}});

// Rwi(2): one true range (3, that of the newest candle) and the root of 2.
const double RWI_SCALE = std::sqrt(2.0) * (3.0 / 1.0);

// Rows mix computed cases with refusals, which carry only parameters and the expected message.
// FIVE and RWI_SCALE must stay above the table, because namespace-scope initialisers run in order
// of definition. VortexTwo ends at 1.25: the last two candles rise 4 and 1 from the previous low
// and have true ranges 2 and 2, so plus is 5 / 4, while minus is (1 + 3) / 4. TiiTwoTwo averages
// 2, 2.5 and 3.5, giving deviations 1, -0.5 and 1.5, hence 100 x 1 / 1.5 and then 100 x 1.5 / 2.
// TtmTrendAboveAndOnTheMean closes at 2 on a mean of 2, so equality reads -1.
const Example TREND_STRENGTH[] = {
    // The later of two equal highs and of two equal lows counts.
    {.name = "AroonTwo", .kind = "Aroon", .params = {2}, .inputs = candles({{1, 3, 1, 1}, {1, 5, 1, 1}, {2, 5, 2, 2}}),
     .values = {none, none, 100.0}, .fields = std::vector<IndicatorOutput>{{"up", 100.0}, {"down", 50.0}}, .warmup = 3},
    {.name = "AroonOscillatorTwo", .kind = "AroonOscillator", .params = {2},
     .inputs = candles({{1, 3, 1, 1}, {1, 5, 1, 1}, {2, 5, 2, 2}}), .values = {none, none, 50.0}, .warmup = 3},
    {.name = "AroonZeroPeriod", .kind = "Aroon", .params = {0}, .refusal = "Aroon: period must be greater than zero"},
    {.name = "VortexFlatCandlesReadZero", .kind = "Vortex", .params = {2}, .inputs = flat_candles({5, 5, 5, 5}),
     .values = {none, none, 0.0, 0.0}, .fields = std::vector<IndicatorOutput>{{"plus", 0.0}, {"minus", 0.0}}, .warmup = 3},
    {.name = "VortexTwo", .kind = "Vortex", .params = {2}, .inputs = FIVE, .values = {none, none, 1.2, 1.4, 1.25},
     .fields = std::vector<IndicatorOutput>{{"plus", 1.25}, {"minus", 1.0}}},
    {.name = "RwiTwo", .kind = "Rwi", .params = {2}, .inputs = candles({{9, 10, 8, 9}, {11, 12, 9, 11}}),
     .values = {none, (12.0 - 8.0) / RWI_SCALE},
     .fields = std::vector<IndicatorOutput>{{"high", (12.0 - 8.0) / RWI_SCALE}, {"low", (10.0 - 9.0) / RWI_SCALE}},
     .warmup = 2},
    {.name = "RwiThree", .kind = "Rwi", .params = {3}, .inputs = FIVE,
     .values = {none, none, 0.9237604307034013, 1.414213562373095, 0.8660254037844387},
     .fields = std::vector<IndicatorOutput>{{"high", 0.8660254037844387}, {"low", 1.0606601717798212}}, .warmup = 3},
    {.name = "RwiPeriodOne", .kind = "Rwi", .params = {1}, .refusal = "Rwi: invalid period: RWI requires period >= 2"},
    {.name = "RwiZeroPeriod", .kind = "Rwi", .params = {0}, .refusal = "Rwi: period must be greater than zero"},
    {.name = "ChoppinessIndexTwo", .kind = "ChoppinessIndex", .params = {2}, .inputs = FIVE,
     .values = {none, 41.50374992788437, 73.69655941662062, 32.19280948873624, 41.50374992788437}, .warmup = 2, .ulps = 4},
    {.name = "ChoppinessIndexNoRangeReadsHundred", .kind = "ChoppinessIndex", .params = {3},
     .inputs = flat_candles({5, 5, 5, 5}), .values = {none, none, 100.0, 100.0}},
    {.name = "ChoppinessIndexZeroHasItsOwnText", .kind = "ChoppinessIndex", .params = {0},
     .refusal = "ChoppinessIndex: invalid period: choppiness index needs period >= 2"},
    {.name = "ChoppinessIndexPeriodOne", .kind = "ChoppinessIndex", .params = {1},
     .refusal = "ChoppinessIndex: invalid period: choppiness index needs period >= 2"},
    {.name = "VerticalHorizontalFilterTwo", .kind = "VerticalHorizontalFilter", .params = {2}, .inputs = prices({1, 3, 2}),
     .values = {none, none, 1.0 / 3.0}, .warmup = 3},
    {.name = "VerticalHorizontalFilterConstantReadsZero", .kind = "VerticalHorizontalFilter", .params = {3},
     .inputs = line(5, 0, 5), .values = {none, none, none, 0.0, 0.0}},
    // Steps of sqrt(2): (sqrt(4 + 4) x 100) / (2 x sqrt(2)).
    {.name = "PolarizedFractalEfficiencyRisingLine", .kind = "PolarizedFractalEfficiency", .params = {2, 1},
     .inputs = prices({1, 2, 3}), .values = {none, none, 100.0}, .warmup = 3},
    {.name = "PolarizedFractalEfficiencyZeroSmoothing", .kind = "PolarizedFractalEfficiency", .params = {10, 0},
     .refusal = "PolarizedFractalEfficiency: period must be greater than zero"},
    {.name = "TrendStrengthIndexRisingLine", .kind = "TrendStrengthIndex", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 1.0}, .warmup = 4},
    {.name = "TrendStrengthIndexFallingLine", .kind = "TrendStrengthIndex", .params = {4}, .inputs = prices({4, 3, 2, 1}),
     .values = {none, none, none, -1.0}},
    // The window's mean is its price, not the sum over 14 divided by 14.
    {.name = "TrendStrengthIndexConstantReadsZero", .kind = "TrendStrengthIndex", .params = {14},
     .inputs = line(43123.45, 0, 15), .values = none_then(13, {0.0, 0.0})},
    {.name = "TrendStrengthIndexPeriodOne", .kind = "TrendStrengthIndex", .params = {1},
     .refusal = "TrendStrengthIndex: invalid period: period must be >= 2 for a regression"},
    {.name = "TiiTwoTwo", .kind = "Tii", .params = {2, 2}, .inputs = prices({1, 3, 2, 5}),
     .values = {none, none, 100.0 / 1.5, 75.0}, .warmup = 3},
    {.name = "TiiConstantReadsFifty", .kind = "Tii", .params = {14, 7}, .inputs = line(43123.45, 0, 21),
     .values = none_then(19, {50.0, 50.0}), .warmup = 20},
    {.name = "TiiZeroDeviationPeriod", .kind = "Tii", .params = {3, 0}, .refusal = "Tii: period must be greater than zero"},
    {.name = "QstickTwo", .kind = "Qstick", .params = {2}, .inputs = candles({{1, 3, 0, 2}, {4, 5, 1, 2}, {1, 5, 0, 4}}),
     .values = {none, -0.5, 0.5}, .warmup = 2},
    {.name = "QstickZeroPeriod", .kind = "Qstick", .params = {0}, .refusal = "Qstick: period must be greater than zero"},
    {.name = "TtmTrendAboveAndOnTheMean", .kind = "TtmTrend", .params = {2},
     .inputs = candles({{1, 2, 0, 1}, {2, 3, 1, 3}, {2, 3, 1, 2}}), .values = {none, 1.0, -1.0}, .warmup = 2},
    {.name = "TtmTrendFlatCandlesReadMinusOne", .kind = "TtmTrend", .params = {14},
     .inputs = flat_run(43123.45, 14),
     .values = none_then(13, {-1.0})},
    {.name = "TtmTrendZeroPeriod", .kind = "TtmTrend", .params = {0}, .refusal = "TtmTrend: period must be greater than zero"},
};

// GoogleTest makes one KindExample test from each row, and example_name supplies the suffix of its
// name. Those suffixes must be unique within the suite and hold only letters, digits and
// underscores, so a new row needs a name of its own. A windowed row must also match the kind's
// first answer: VerticalHorizontalFilterTwo needs three prices for two changes, and its range of 1
// comes from the last two prices, 3 and 2, over changes of 2 + 1. QstickTwo needs only two
// candles, since its bodies 1 and -2 average to -0.5 with no earlier close.
INSTANTIATE_TEST_SUITE_P(TrendStrengthAndTrendiness, KindExample, ::testing::ValuesIn(TREND_STRENGTH), example_name);

}  // namespace momentum_trend_strength_test
}  // namespace tarvex::indicators::testing
