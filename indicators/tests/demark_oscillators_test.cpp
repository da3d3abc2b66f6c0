// Worked examples of the DeMark oscillators and waves.
#include <vector>

#include "support/examples.hpp"
#include "tarvex/indicators/twin_windows.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators::testing {
namespace demark_oscillators_test {

// Candles of range 2 whose highs and lows rise by `step` a candle.
std::vector<Input> rising(double step, size_t count) {
    std::vector<Input> out;
    for (size_t i = 0; i < count; ++i) {
        const double low = 8.0 + step * static_cast<double>(i);
        out.push_back(candle(low + 1, low + 2, low, low + 1));
    }
    return out;
}

// A triangle wave of period 4: swing highs at 2, 6, 10, ..., swing lows at 4, 8, 12, ...
std::vector<Input> zigzag(size_t count) {
    std::vector<Input> out;
    for (size_t i = 0; i < count; ++i) {
        const double p = 10.0 + (i % 4 == 3 ? 1.0 : static_cast<double>(i % 4 < 3 ? i % 4 : 1));
        out.push_back(candle(p, p + 0.5, p - 0.5, p));
    }
    return out;
}

std::vector<Input> highs_and_lows(std::initializer_list<std::pair<double, double>> bars) {
    std::vector<Input> out;
    for (const auto& [high, low] : bars) out.push_back(candle(low, high, low, high));
    return out;
}

std::vector<Input> midpoints(std::initializer_list<double> mids) {
    std::vector<Input> out;
    for (const double m : mids) out.push_back(candle(m, m + 1, m - 1, m));
    return out;
}

Results nones(size_t n, Results tail) {
    Results out(n, none);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

const Example DEMARK_OSCILLATORS[] = {
    {.name = "TdDeMarkerFlat", .kind = "TdDeMarker", .params = {3}, .inputs = flat_candles({5, 5, 5, 5, 5}),
     .values = {none, none, none, 0.5, 0.5}, .fields = std::vector<IndicatorOutput>{}, .warmup = 4},
    {.name = "TdDeMarkerMoves", .kind = "TdDeMarker", .params = {2},
     .inputs = highs_and_lows({{10, 8}, {11, 8}, {11, 7}, {13, 7}}), .values = {none, none, 0.5, 1.0 / 1.5}},
    {.name = "TdPressureZeroVolume", .kind = "TdPressure", .params = {2},
     .inputs = candles({{10, 12, 10, 11}, {11, 12, 10, 10}}), .values = {none, 0.0},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 2},
    // The flat second candle brings its volume but no pressure.
    {.name = "TdPressure", .kind = "TdPressure", .params = {2},
     .inputs = candles({{10, 12, 10, 11, 10}, {11, 11, 11, 11, 30}, {11, 12, 10, 10, 20}}),
     .values = {none, 12.5, -20.0}},
    // Every candle overlaps the candles five and six back and rises against the one two back.
    {.name = "TdReiAllQualifyRising", .kind = "TdRei", .params = {2}, .inputs = rising(0.25, 11),
     .values = nones(9, {100.0, 100.0}), .fields = std::vector<IndicatorOutput>{}, .warmup = 10},
    // Rising a whole range a candle, no candle overlaps the trading five to eight back.
    {.name = "TdReiNoneQualify", .kind = "TdRei", .params = {2}, .inputs = rising(1.0, 11),
     .values = nones(9, {0.0, 0.0})},
    {.name = "TdReiIdenticalCandles", .kind = "TdRei", .params = {2},
     .inputs = flat_candles({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), .values = nones(9, {0.0, 0.0})},
    {.name = "TdMovingAverageFromTheSeventh", .kind = "TdMovingAverage", .params = {3, 7},
     .inputs = midpoints({1, 2, 3, 4, 5, 6, 7, 8}), .values = nones(6, {6.0, 7.0}),
     .fields = std::vector<IndicatorOutput>{{"st1", 7.0}, {"st2", 5.0}}, .warmup = 7},
    {.name = "TdMovingAverageEqualPeriods", .kind = "TdMovingAverage", .params = {7, 7},
     .refusal = "TdMovingAverage: invalid period: TD moving average ST1 period must be strictly less than ST2"},
    {.name = "TdMovingAverageLongerFirst", .kind = "TdMovingAverage", .params = {8, 7},
     .refusal = "TdMovingAverage: invalid period: TD moving average ST1 period must be strictly less than ST2"},
    {.name = "TdMovingAverageZeroFirst", .kind = "TdMovingAverage", .params = {0, 5},
     .refusal = "TdMovingAverage: period must be greater than zero"},
    {.name = "TdMovingAverageZeroSecond", .kind = "TdMovingAverage", .params = {5, 0},
     .refusal = "TdMovingAverage: period must be greater than zero"},
    // Swing k is reported at candle 2k + 2; the ninth is wave 1 again.
    {.name = "TdDWaveAlternatingSwings", .kind = "TdDWave", .params = {2}, .inputs = zigzag(21),
     .values = {none, none, none, none, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 1},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 5},
    // Two swing highs without a swing low between count once (the lows never make a swing).
    {.name = "TdDWaveRepeatedSwingHigh", .kind = "TdDWave", .params = {2},
     .inputs = highs_and_lows({{1, 0}, {2, 0}, {5, 0}, {2, 0}, {1, 0}, {2, 0}, {6, 0}, {2, 0}, {1, 0}}),
     .values = {none, none, none, none, 1, 1, 1, 1, 1}},
    // The middle candle is both the highest and the lowest of its window.
    {.name = "TdDWaveOutsideCandleChangesNothing", .kind = "TdDWave", .params = {2},
     .inputs = highs_and_lows({{11, 9}, {11, 9}, {13, 7}, {11, 9}, {11, 9}, {11, 9}}),
     .values = {none, none, none, none, none, none}},
    {.name = "TdDeMarkerZeroPeriod", .kind = "TdDeMarker", .params = {0},
     .refusal = "TdDeMarker: period must be greater than zero"},
    {.name = "TdPressureZeroPeriod", .kind = "TdPressure", .params = {0},
     .refusal = "TdPressure: period must be greater than zero"},
    {.name = "TdReiZeroPeriod", .kind = "TdRei", .params = {0}, .refusal = "TdRei: period must be greater than zero"},
    {.name = "TdDWaveZeroPeriod", .kind = "TdDWave", .params = {0},
     .refusal = "TdDWave: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(DemarkOscillators, KindExample, ::testing::ValuesIn(DEMARK_OSCILLATORS), example_name);

// The reader caps a period at 1,000,000, so only a direct build reaches the window bound:
// TdDeMarker, TdPressure and TdRei build their windows with TwinWindows, TdDWave its candle
// history of 2n + 1 with make_window.
TEST(DemarkOscillators, WindowsRefuseLengthsAboveTheMaximum) {
    const auto twins = TwinWindows::create(MAX_PERIOD + 1);
    ASSERT_FALSE(twins.has_value());
    EXPECT_EQ(twins.error(), IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    EXPECT_EQ(TwinWindows::create(0).error(), IndicatorError::zero_period());
    const auto history = make_window<model::Candle>(MAX_PERIOD + 1, MAX_PERIOD + 2);
    ASSERT_FALSE(history.has_value());
    EXPECT_EQ(history.error(), IndicatorError::invalid_period(MAX_PERIOD_TEXT));
}

TEST(DemarkOscillators, MovingAverageClearsItsFieldsWithoutACandle) {
    IndicatorBox kind = build_example({.kind = "TdMovingAverage", .params = {1, 2}});
    for (const Input& input : midpoints({1, 2})) kind->update(input.record());
    EXPECT_EQ(kind->outputs().size(), 2u);
    EXPECT_FALSE(kind->update(price(2).record()).has_value());
    EXPECT_TRUE(kind->outputs().empty());
}

}  // namespace demark_oscillators_test
}  // namespace tarvex::indicators::testing
