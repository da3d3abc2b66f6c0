// Worked examples of the zig-zag, the fractals, the pivot reversal and the pitchfork.
#include <gtest/gtest.h>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace chart_zigzag_test {

using Fields = std::vector<IndicatorOutput>;

// Candles of a high and a low only; the close sits between them.
std::vector<Input> highs_lows(std::initializer_list<std::pair<double, double>> bars) {
    std::vector<Input> out;
    for (const auto& [high, low] : bars) out.push_back(candle(low, high, low, low));
    return out;
}

const Example ZIG_ZAG[] = {
    // An up-leg high of 100: a low of 98 is the 2 % reversal (inclusive), 98.01 is not.
    {.name = "ZigZagConfirmsAtBound",
     .kind = "ZigZag",
     .params = {0.02},
     .inputs = highs_lows({{100, 99}, {99.5, 98}}),
     .values = {none, 100.0},
     .fields = Fields{{"swing", 100}, {"direction", 1}},
     .warmup = 2},
    {.name = "ZigZagShortOfBound",
     .kind = "ZigZag",
     .params = {0.02},
     .inputs = highs_lows({{100, 99}, {99.5, 98.01}}),
     .values = {none, none}},
    // Answers only on confirming candles; a swing low then confirms with direction -1.
    {.name = "ZigZagAlternates",
     .kind = "ZigZag",
     .params = {0.02},
     .inputs = highs_lows({{100, 99}, {99, 97}, {97, 95}, {96, 95.5}, {96.5, 96}, {99, 96}}),
     .values = {none, 100.0, none, none, none, 95.0},
     .fields = Fields{{"swing", 95}, {"direction", -1}}},
    // A new high is never tested for a reversal, whatever its low.
    {.name = "ZigZagNewHighOnlyExtends",
     .kind = "ZigZag",
     .params = {0.02},
     .inputs = highs_lows({{100, 99}, {101, 90}, {100, 98}}),
     .values = {none, none, 101.0}},
    {.name = "ZigZagInfiniteSwing",
     .kind = "ZigZag",
     .params = {0.5},
     .inputs = highs_lows({{100, 99}, {Inf, 99}, {50, 40}, {100, 45}}),
     .values = {none, none, none, 40.0}},
    {.name = "ZigZagTinyThreshold", .kind = "ZigZag", .params = {MIN_SUBNORMAL}, .warmup = 2},
    {.name = "ZigZagZero",
     .kind = "ZigZag",
     .params = {0},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagOne",
     .kind = "ZigZag",
     .params = {1},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagAboveOne",
     .kind = "ZigZag",
     .params = {1.5},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagNegative",
     .kind = "ZigZag",
     .params = {-0.5},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagInfinite",
     .kind = "ZigZag",
     .params = {Inf},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagNaN",
     .kind = "ZigZag",
     .params = {NaN},
     .refusal = "ZigZag: invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {.name = "ZigZagMissing", .kind = "ZigZag", .refusal = "ZigZag: missing parameter 0"},

    {.name = "FractalUp",
     .kind = "WilliamsFractals",
     .inputs = highs_lows({{1, 0}, {2, 0}, {5, 0}, {2, 0}, {1, 0}}),
     .values = {none, none, none, none, 5.0},
     .fields = Fields{{"up", 5}},
     .warmup = 5},
    {.name = "FractalTieIsNone",
     .kind = "WilliamsFractals",
     .inputs = highs_lows({{1, 0}, {2, 0}, {5, 0}, {5, 0}, {1, 0}}),
     .values = {none, none, none, none, none}},
    // Both sides flagged on one middle candle.
    {.name = "FractalUpAndDown",
     .kind = "WilliamsFractals",
     .inputs = highs_lows({{1, 0}, {2, -1}, {5, -3}, {2, -1}, {1, 0}, {0.5, 0}}),
     .values = {none, none, none, none, 5.0, none},
     .fields = Fields{{"up", 5}, {"down", -3}}},
    {.name = "FractalSlides",
     .kind = "WilliamsFractals",
     .inputs = highs_lows({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {9, 0}, {4, 0}, {3, 0}}),
     .values = {none, none, none, none, none, none, 9.0}},

    // Left 1, right 1: the pivot high 12 is found on the third candle; the fourth closes above it.
    {.name = "PivotReversalBreaksUp",
     .kind = "PivotReversal",
     .params = {1, 1},
     .inputs = candles({{9, 10, 9, 9.5}, {10, 12, 10, 11}, {11, 11, 9.5, 10}, {10, 12.5, 10, 12.5}}),
     .values = {none, none, 0.0, 1.0},
     .warmup = 3},
    // A close equal to the pivot high is no break; a second close above it after one above is none.
    {.name = "PivotReversalOnlyFirstBreak",
     .kind = "PivotReversal",
     .params = {1, 1},
     .inputs = candles({{9, 10, 9, 9.5},
                        {10, 12, 10, 11},
                        {11, 11, 9.5, 10},
                        {10, 12, 10, 12},
                        {12, 12.5, 11, 12.5},
                        {12.5, 13, 12, 13}}),
     .values = {none, none, 0.0, 0.0, 1.0, 0.0}},
    // The pivot low 8 is found on the third candle; the fourth closes below it.
    {.name = "PivotReversalBreaksDown",
     .kind = "PivotReversal",
     .params = {1, 1},
     .inputs = candles({{9, 10, 9, 9.5}, {10, 11, 8, 9}, {9, 12, 9, 10}, {9, 10, 7, 7.5}}),
     .values = {none, none, 0.0, -1.0}},
    {.name = "PivotReversalSkipsInputsWithoutCandle",
     .kind = "PivotReversal",
     .params = {1, 1},
     .inputs = {candle(9, 10, 9, 9.5), candle(10, 12, 10, 11), price(100), candle(11, 11, 9.5, 10), price(1),
                candle(10, 12.5, 10, 12.5)},
     .values = {none, none, none, 0.0, none, 1.0}},
    {.name = "PivotReversalExample", .kind = "PivotReversal", .params = {3, 7}, .warmup = 11},
    {.name = "PivotReversalZeroRight",
     .kind = "PivotReversal",
     .params = {2, 0},
     .refusal = "PivotReversal: period must be greater than zero"},
    {.name = "PivotReversalZeroLeft",
     .kind = "PivotReversal",
     .params = {0, 2},
     .refusal = "PivotReversal: period must be greater than zero"},
    {.name = "PivotReversalMissingRight",
     .kind = "PivotReversal",
     .params = {2},
     .refusal = "PivotReversal: missing parameter 1"},

    // Pivots (candle 1, 12, high), (2, 8, low) and (3, 13, high) are recorded on the third to
    // fifth candles: slope -1, offsets -3 and +3.
    {.name = "PitchforkPeriodOne",
     .kind = "AndrewsPitchfork",
     .params = {1},
     .inputs = highs_lows({{10, 9}, {12, 10}, {11, 8}, {13, 9}, {12, 10}}),
     .values = {none, none, none, none, 9.0},
     .fields = Fields{{"median", 9}, {"upper", 12}, {"lower", 6}},
     .warmup = 3},
    // The high 13 on candle 3 follows the high 12 on candle 1 with no low between: it replaces
    // it. Pivots (3, 13), (5, 9), (7, 14): slope -0.5.
    {.name = "PitchforkKeepsTheHigherHigh",
     .kind = "AndrewsPitchfork",
     .params = {1},
     .inputs =
         highs_lows({{10, 9}, {12, 10}, {11, 10.5}, {13, 10.6}, {12, 10.4}, {11, 9}, {12, 9.5}, {14, 11}, {13, 12}}),
     .values = {none, none, none, none, none, none, none, none, 10.5},
     .fields = Fields{{"median", 10.5}, {"upper", 13.5}, {"lower", 7.5}}},
    {.name = "PitchforkExample", .kind = "AndrewsPitchfork", .params = {14}, .warmup = 29},
    {.name = "PitchforkZero",
     .kind = "AndrewsPitchfork",
     .params = {0},
     .refusal = "AndrewsPitchfork: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(ZigZagFractalsPivots, KindExample, ::testing::ValuesIn(ZIG_ZAG), example_name);

// Only the down fractal forms: no value, but the outputs, if asked, hold "down" alone.
TEST(ZigZagFractalsPivots, DownFractalAloneAnswersNothing) {
    auto built = create_indicator("WilliamsFractals", {}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    Indicator& fractals = **built;
    const Results values = run_inputs(fractals, highs_lows({{5, 3}, {5, 2}, {5, 1}, {5, 2}, {5, 3}}));
    EXPECT_EQ(values.back(), std::nullopt);
    ASSERT_EQ(fractals.outputs().size(), 1u);
    EXPECT_EQ(fractals.outputs()[0], (IndicatorOutput{"down", 1}));
    EXPECT_EQ(fractals.update(price(1).record()), std::nullopt);
    EXPECT_TRUE(fractals.outputs().empty());
}

// No bound beyond the reader's: the largest lengths are built (two million candles kept).
TEST(ZigZagFractalsPivots, PivotReversalBuildsAtTheReaderMaximum) {
    auto built = create_indicator("PivotReversal", std::vector<double>{1000000, 1000000}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ((*built)->warmup(), 2000001u);
}

}  // namespace chart_zigzag_test
}  // namespace tarvex::indicators::testing
