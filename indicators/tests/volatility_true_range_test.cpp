// Worked examples of the true range and average true range kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volatility_true_range_test {

constexpr int64_t MINUTE = 60'000;
constexpr int64_t DAY = 86'400'000;

const Example TRUE_RANGE[] = {
    // A gap up: the previous close lies below the low, so the range reaches back to it.
    {.name = "TrueRangeFirstRangeThenGapUp", .kind = "TrueRange",
     .inputs = candles({{10, 12, 9, 11}, {14, 16, 14, 15}}), .values = {3.0, 5.0},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 1},
    {.name = "TrueRangeIgnoresInputsWithoutCandle", .kind = "TrueRange",
     .inputs = {price(5), candle(10, 12, 9, 11), price(50), candle(11, 11.5, 10, 11)}, .values = {none, 3.0, none, 1.5}},
    {.name = "AtrThreeSeedsThenWilder", .kind = "Atr", .params = {3},
     .inputs = candles({{11, 12, 10, 11}, {14, 15, 11, 14}, {17, 20, 14, 18}, {18, 18.5, 17.5, 18}}),
     .values = {none, none, 4.0, std::fma(4.0, 2.0, 1.0) * (1.0 / 3.0)}, .warmup = 3},
    {.name = "AtrZeroPeriod", .kind = "Atr", .params = {0}, .refusal = "Atr: period must be greater than zero"},
    {.name = "AtrFractionalPeriod", .kind = "Atr", .params = {1.5},
     .refusal = "Atr: parameter 0 must be a non-negative whole number, got 1.5"},
    // The true ranges are 3 and 4; the close of 0 gives 0 whatever the average.
    {.name = "NatrZeroCloseGivesZero", .kind = "Natr", .params = {1},
     .inputs = candles({{1, 2, -1, 0}, {1, 4, 1, 2}}), .values = {0.0, 200.0}, .warmup = 1},
    {.name = "NatrPercentOfClose", .kind = "Natr", .params = {2},
     .inputs = candles({{10, 11, 9, 10}, {10, 12, 10, 8}}), .values = {none, (100.0 * 2.0) / 8.0}},
    {.name = "NatrZeroPeriod", .kind = "Natr", .params = {0}, .refusal = "Natr: period must be greater than zero"},
    {.name = "HighLowRangeOfClose", .kind = "HighLowRange", .inputs = candles({{9, 12, 8, 10}, {1, 2, -1, 0}}),
     .values = {0.4, 0.0}, .warmup = 1},
    // Completed days of ranges 10, 20 and 30; the 23:59 candle stays in the first day.
    {.name = "AverageDailyRangeOverTwoDays", .kind = "AverageDailyRange", .params = {2, 0},
     .inputs = candles({{105, 110, 100, 105, 1, 0},
                        {103, 105, 101, 103, 1, 1439 * MINUTE},
                        {110, 120, 100, 110, 1, DAY},
                        {110, 130, 100, 110, 1, 2 * DAY},
                        {110, 112, 108, 110, 1, 3 * DAY}}),
     .values = {none, none, 10.0, 15.0, 25.0}, .warmup = 2},
    // At +01:00, 23:30 UTC is half past midnight of the next local day.
    {.name = "AverageDailyRangeOffsetMovesMidnight", .kind = "AverageDailyRange", .params = {3, 60},
     .inputs = candles({{5, 6, 4, 5, 1, 0}, {5, 9, 5, 5, 1, 1410 * MINUTE}}), .values = {none, 2.0}},
    {.name = "AverageDailyRangeMinusOneMillisecondIsTheDayBefore", .kind = "AverageDailyRange", .params = {3, 0},
     .inputs = candles({{5, 6, 4, 5, 1, -1}, {5, 9, 5, 5, 1, 0}}), .values = {none, 2.0}},
    // A candle of an earlier day still closes the current one.
    {.name = "AverageDailyRangeEarlierDayClosesTheCurrent", .kind = "AverageDailyRange", .params = {3, 0},
     .inputs = candles({{5, 8, 4, 5, 1, 2 * DAY}, {5, 9, 5, 5, 1, DAY}, {5, 9, 5, 5, 1, 2 * DAY}}),
     .values = {none, 4.0, 4.0}},
    {.name = "AverageDailyRangeOffsetReadFirst", .kind = "AverageDailyRange", .params = {0, 1.5},
     .refusal = "AverageDailyRange: parameter 1 must be a whole number, got 1.5"},
    {.name = "AverageDailyRangeZeroPeriod", .kind = "AverageDailyRange", .params = {0, 0},
     .refusal = "AverageDailyRange: period must be greater than zero"},
    {.name = "AverageDailyRangeMissingOffset", .kind = "AverageDailyRange", .params = {14},
     .refusal = "AverageDailyRange: missing parameter 1"},
};

INSTANTIATE_TEST_SUITE_P(TrueRange, KindExample, ::testing::ValuesIn(TRUE_RANGE), example_name);

}  // namespace volatility_true_range_test
}  // namespace tarvex::indicators::testing
