// Worked examples of the DeMark levels: setup trend lines, risk levels and the one-candle
// projections from DeMark's sum X.
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace demark_levels_test {

// Four closes of 100 (the last with a high of 120, before the run), a nine-candle buy run of
// closes 99 to 91 whose first candle has the highest high (110), then a sell run of closes 95
// upwards whose first candle has the lowest low (80).
std::vector<Input> two_completed_setups() {
    std::vector<Input> out;
    const auto add = [&out](double close, double high, double low) { out.push_back(candle(close, high, low, close)); };
    for (int i = 0; i < 4; ++i) add(100, i == 3 ? 120 : 101, 99);
    for (int i = 0; i < 9; ++i) add(99 - i, i == 0 ? 110 : 100 - i, 98 - i);
    for (int i = 0; i < 10; ++i) add(95 + i, 96 + i, i == 0 ? 80 : 94 + i);
    return out;
}

Results nones(size_t n, Results tail) {
    Results out(n, none);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

const Example DEMARK_LEVELS[] = {
    // X = 11 + ((12 + 12) + 9) = 44.
    {.name = "TdRangeProjectionBullish", .kind = "TdRangeProjection", .inputs = candles({{10, 12, 9, 11}}),
     .values = {13.0}, .fields = std::vector<IndicatorOutput>{{"high", 13.0}, {"low", 10.0}}, .warmup = 1},
    {.name = "DemarkPivotsBullish", .kind = "DemarkPivots", .inputs = candles({{10, 12, 9, 11}}), .values = {11.0},
     .fields = std::vector<IndicatorOutput>{{"pp", 11.0}, {"r1", 13.0}, {"s1", 10.0}}, .warmup = 1},
    // A doji: X = (12 + 8) + (10 + 10) = 40.
    {.name = "TdRangeProjectionDoji", .kind = "TdRangeProjection", .inputs = candles({{10, 12, 8, 10}}),
     .values = {12.0}, .fields = std::vector<IndicatorOutput>{{"high", 12.0}, {"low", 8.0}}},
    {.name = "DemarkPivotsDoji", .kind = "DemarkPivots", .inputs = candles({{10, 12, 8, 10}}), .values = {10.0},
     .fields = std::vector<IndicatorOutput>{{"pp", 10.0}, {"r1", 12.0}, {"s1", 8.0}}},
    // Bearish: X = 10 + (12 + (9 + 9)) = 40.
    {.name = "DemarkPivotsBearish", .kind = "DemarkPivots", .inputs = candles({{11, 12, 9, 10}}), .values = {10.0},
     .fields = std::vector<IndicatorOutput>{{"pp", 10.0}, {"r1", 11.0}, {"s1", 8.0}}},
    {.name = "DemarkPivotsNeedACandle", .kind = "DemarkPivots", .inputs = {price(10)}, .values = {none}},
    // Nothing until both runs of nine have completed; the resistance is the buy run's highest
    // high from its first candle, not the higher high just before it.
    {.name = "TdLinesAfterBothSetups", .kind = "TdLines", .params = {4, 9}, .inputs = two_completed_setups(),
     .values = nones(21, {110.0, 110.0}),
     .fields = std::vector<IndicatorOutput>{{"resistance", 110.0}, {"support", 80.0}}, .warmup = 5},
    // The second buy candle's low equals the run's lowest, so the first candle's true range (3) stays.
    {.name = "TdRiskLevelKeepsTheFirstOfEqualLows", .kind = "TdRiskLevel", .params = {1, 2},
     .inputs = candles({{100, 101, 99, 100}, {100, 100, 97, 98}, {98, 99, 97, 97.5}, {97.5, 99, 97, 98.5},
                        {98.5, 100, 98, 99.5}}),
     .values = {none, none, none, none, 94.0},
     .fields = std::vector<IndicatorOutput>{{"buy_risk", 94.0}, {"sell_risk", 102.0}}, .warmup = 2},
    {.name = "TdLinesZeroLag", .kind = "TdLines", .params = {0, 7},
     .refusal = "TdLines: period must be greater than zero"},
    {.name = "TdRiskLevelZeroLength", .kind = "TdRiskLevel", .params = {3, 0},
     .refusal = "TdRiskLevel: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(DemarkLevels, KindExample, ::testing::ValuesIn(DEMARK_LEVELS), example_name);

TEST(DemarkLevels, LevelsClearWithoutACandle) {
    for (const char* kind : {"TdLines", "TdRangeProjection"}) {
        SCOPED_TRACE(kind);
        IndicatorBox levels = build_example({.kind = kind, .params = {4, 9}});
        for (const Input& input : two_completed_setups()) levels->update(input.record());
        EXPECT_FALSE(levels->outputs().empty());
        EXPECT_FALSE(levels->update(price(100).record()).has_value());
        EXPECT_TRUE(levels->outputs().empty());
    }
}

}  // namespace demark_levels_test
}  // namespace tarvex::indicators::testing
