// Worked examples of Ichimoku: each line appears once enough candles exist for it, and the
// outputs list only the lines present.
#include <gtest/gtest.h>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace chart_ichimoku_test {

using Lines = std::vector<IndicatorOutput>;

const std::vector<Input> SHORT_CLOUD =
    candles({{9, 10, 8, 9}, {11, 12, 9, 11}, {8, 11, 7, 8}, {12, 13, 10, 12}, {13, 14, 12, 13}});

const Example ICHIMOKU[] = {
    // Parameters 2, 3, 4, 2 (the lines per candle are checked below).
    {.name = "ShortCloud",
     .kind = "Ichimoku",
     .params = {2, 3, 4, 2},
     .inputs = SHORT_CLOUD,
     .values = {none, 10.0, 9.5, 10.0, 12.0},
     .fields = Lines{{"tenkan", 12}, {"kijun", 10.5}, {"senkou_a", 10}, {"senkou_b", 10}, {"chikou", 12}},
     .warmup = 1},
    {.name = "ConstantCandles",
     .kind = "Ichimoku",
     .params = {2, 3, 4, 2},
     .inputs = candles({{100, 100, 100, 100},
                        {100, 100, 100, 100},
                        {100, 100, 100, 100},
                        {100, 100, 100, 100},
                        {100, 100, 100, 100}}),
     .values = {none, 100.0, 100.0, 100.0, 100.0},
     .fields = Lines{{"tenkan", 100}, {"kijun", 100}, {"senkou_a", 100}, {"senkou_b", 100}, {"chikou", 100}}},
    // With a displacement of 1 the spans are the current candle's raw spans, chikou its close.
    {.name = "DisplacementOne",
     .kind = "Ichimoku",
     .params = {2, 3, 4, 1},
     .inputs = SHORT_CLOUD,
     .values = {none, 10.0, 9.5, 10.0, 12.0},
     .fields = Lines{{"tenkan", 12}, {"kijun", 10.5}, {"senkou_a", 11.25}, {"senkou_b", 10.5}, {"chikou", 13}}},
    // An input without a candle answers nothing and leaves the windows as they were.
    {.name = "SkipsInputsWithoutCandle",
     .kind = "Ichimoku",
     .params = {2, 3, 4, 2},
     .inputs = {SHORT_CLOUD[0], SHORT_CLOUD[1], price(50), SHORT_CLOUD[2], SHORT_CLOUD[3], price(1), SHORT_CLOUD[4]},
     .values = {none, 10.0, none, 9.5, 10.0, none, 12.0}},
    // An infinite high makes a line infinite: no value while it is in the windows.
    {.name = "InfiniteHigh",
     .kind = "Ichimoku",
     .params = {2, 3, 4, 2},
     .inputs = candles({{9, 10, 8, 9}, {11, Inf, 9, 11}, {8, 11, 7, 8}, {12, 13, 10, 12}, {13, 14, 12, 13}}),
     .values = {none, none, none, none, none}},
    {.name = "Example", .kind = "Ichimoku", .params = {9, 26, 52, 26}, .warmup = 1},
    {.name = "DisplacementAboveAllLengths", .kind = "Ichimoku", .params = {9, 26, 52, 200}, .warmup = 1},
    {.name = "TenkanNotBelowKijun",
     .kind = "Ichimoku",
     .params = {9, 9, 52, 26},
     .refusal = "Ichimoku: invalid period: Ichimoku periods must satisfy tenkan < kijun < senkou_b"},
    {.name = "KijunNotBelowSenkouB",
     .kind = "Ichimoku",
     .params = {9, 52, 26, 26},
     .refusal = "Ichimoku: invalid period: Ichimoku periods must satisfy tenkan < kijun < senkou_b"},
    {.name = "ZeroTenkan",
     .kind = "Ichimoku",
     .params = {0, 26, 52, 26},
     .refusal = "Ichimoku: period must be greater than zero"},
    {.name = "ZeroDisplacement",
     .kind = "Ichimoku",
     .params = {9, 26, 52, 0},
     .refusal = "Ichimoku: period must be greater than zero"},
    // Zero is tested before the order of the lengths.
    {.name = "ZeroBeforeOrder",
     .kind = "Ichimoku",
     .params = {26, 9, 0, 26},
     .refusal = "Ichimoku: period must be greater than zero"},
    // The readers come first: a fractional length is refused before any zero.
    {.name = "ReaderBeforeChecks",
     .kind = "Ichimoku",
     .params = {0, 26, 52.5, 26},
     .refusal = "Ichimoku: parameter 2 must be a non-negative whole number, got 52.5"},
    {.name = "MissingDisplacement",
     .kind = "Ichimoku",
     .params = {9, 26, 52},
     .refusal = "Ichimoku: missing parameter 3"},
};

INSTANTIATE_TEST_SUITE_P(Ichimoku, KindExample, ::testing::ValuesIn(ICHIMOKU), example_name);

IndicatorBox build(std::vector<double> params) {
    auto built = create_indicator("Ichimoku", params, std::nullopt);
    EXPECT_TRUE(built.has_value());
    return built ? std::move(*built) : nullptr;
}

Lines lines_of(const Indicator& indicator) {
    const IndicatorOutputs outputs = indicator.outputs();
    return Lines(outputs.begin(), outputs.end());
}

TEST(Ichimoku, ShortCloudShowsEachLineOnceDefined) {
    const IndicatorBox ichimoku = build({2, 3, 4, 2});
    ASSERT_NE(ichimoku, nullptr);
    const Lines expected[] = {
        {},
        {{"tenkan", 10}, {"chikou", 9}},
        {{"tenkan", 9.5}, {"kijun", 9.5}, {"chikou", 11}},
        {{"tenkan", 10}, {"kijun", 10}, {"senkou_a", 9.5}, {"chikou", 8}},
        {{"tenkan", 12}, {"kijun", 10.5}, {"senkou_a", 10}, {"senkou_b", 10}, {"chikou", 12}},
    };
    for (size_t i = 0; i < SHORT_CLOUD.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ichimoku->update(SHORT_CLOUD[i].record());
        EXPECT_EQ(lines_of(*ichimoku), expected[i]);
    }
    EXPECT_EQ(ichimoku->update(price(13).record()), std::nullopt);
    EXPECT_TRUE(ichimoku->outputs().empty());
}

// With a displacement below the tenkan length the lagging close comes first; there is no value
// before candle `tenkan` all the same.
TEST(Ichimoku, ChikouAloneBeforeTenkan) {
    const IndicatorBox ichimoku = build({3, 4, 5, 1});
    ASSERT_NE(ichimoku, nullptr);
    EXPECT_EQ(ichimoku->update(SHORT_CLOUD[0].record()), std::nullopt);
    EXPECT_EQ(lines_of(*ichimoku), (Lines{{"chikou", 9}}));
    EXPECT_EQ(ichimoku->update(SHORT_CLOUD[1].record()), std::nullopt);
    EXPECT_EQ(lines_of(*ichimoku), (Lines{{"chikou", 11}}));
    EXPECT_EQ(ichimoku->update(SHORT_CLOUD[2].record()), 9.5);
}

// Counting candles from 1: tenkan from candle 9, kijun and chikou from 26, senkou_a from 51,
// senkou_b from 77.
TEST(Ichimoku, StandardLinesAppearOnTheirCandles) {
    const IndicatorBox ichimoku = build({9, 26, 52, 26});
    ASSERT_NE(ichimoku, nullptr);
    std::vector<size_t> first_seen(5, 0);
    const std::string_view names[] = {"tenkan", "kijun", "senkou_a", "senkou_b", "chikou"};
    for (size_t n = 1; n <= 80; ++n) {
        const double close = 100.0 + static_cast<double>(n % 7);
        ichimoku->update(candle(close, close + 1, close - 1, close).record());
        for (const IndicatorOutput& line : ichimoku->outputs())
            for (size_t i = 0; i < 5; ++i)
                if (line.name == names[i] && first_seen[i] == 0) first_seen[i] = n;
    }
    EXPECT_EQ(first_seen, (std::vector<size_t>{9, 26, 51, 77, 26}));
}

}  // namespace chart_ichimoku_test
}  // namespace tarvex::indicators::testing
