// Worked examples of the return, label and seasonality kinds, built through the factory. The
// calendar kinds are fed candles stamped in milliseconds since 1970 (negative before it).
#include <cmath>
#include <cstdint>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace statistics_returns_calendar_test {

// Candles of one price each at the given times.
std::vector<Input> stamped(std::initializer_list<std::pair<int64_t, double>> closes) {
    std::vector<Input> out;
    // The entries keep the order of the list and nothing sorts them, so a caller has to write them
    // from oldest to newest.
    for (const auto& [at, close] : closes) out.push_back(candle(close, close, close, close, 1.0, at));
    return out;
}

// The days of one year around the end of February, at noon UTC.
constexpr int64_t DAY = 86'400'000;
// Noon lies twelve hours from either midnight, and adding multiples of DAY keeps it there, so at
// an offset of 0 each step lands on the next calendar date, far from a day boundary.
constexpr int64_t NOON = DAY / 2;
// 47'482 days lead from 1 January 1970 to 1 January 2100, then 31 for January and 26 more reach
// the 27th. Starting a day before the 28th gives the rows a previous close from which the return
// of the 28th can be taken.
constexpr int64_t FEB_27_2100 = 47'539 * DAY + NOON;
// 19'723 days lead to 1 January 2024 and 57 more to 27 February. Two days on from here is 29
// February, while the same step from the 2100 and 2023 constants lands on 1 March.
constexpr int64_t FEB_27_2024 = 19'780 * DAY + NOON;
// A common year by the simple rule, as 4 does not divide 2023. 2100 is divisible by 4 and by 100
// but not by 400, so a leap test on 4 alone would pass this year's row and fail that one.
constexpr int64_t FEB_27_2023 = 19'415 * DAY + NOON;

// A value stands at the index of its input, while warmup counts usable prices:
// LogReturnSkipsNonPositive needs 100, 110 and 121, so its warmup is 3 though log(121 / 100) comes
// at the sixth input. The RegimeLabel warmup is the sum of both parameters, 2 + 2 = 4 and 3 + 7 =
// 10. TrendLabel follows the sign of the slope over its window: 1, 2, 3 gives 1 and 2, 3, 2 gives
// 0. Once 100.3 and 7.9 have left, three prices of 0.1 must give exactly 0, which rounding left
// over in a running sum would spoil.
const Example RETURNS_AND_LABELS[] = {
    {.name = "LogReturnOneStep", .kind = "LogReturn", .params = {1}, .inputs = prices({100, 110}),
     .values = {none, std::log(1.1)}, .warmup = 2, .ulps = 4},
    // A price of 0 or below is skipped entirely.
    {.name = "LogReturnSkipsNonPositive", .kind = "LogReturn", .params = {2}, .inputs = prices({100, 0, -5, 110, NaN, 121}),
     .values = {none, none, none, none, none, std::log(1.21)}, .warmup = 3, .ulps = 4},
    {.name = "LogReturnZeroPeriod", .kind = "LogReturn", .params = {0}, .refusal = "LogReturn: period must be greater than zero"},
    // The first label comes with the fourth positive price.
    {.name = "RegimeLabelFirstOnTheFourthPrice", .kind = "RegimeLabel", .params = {2, 2},
     .inputs = prices({100, -1, 101, 103, 0, 110, 110.5, 110.6, 110.6}),
     .values = {none, none, none, none, none, 1.0, 1.0, -1.0, -1.0}, .warmup = 4},
    {.name = "RegimeLabelCatalogueParameters", .kind = "RegimeLabel", .params = {3, 7},
     .inputs = prices({100, 101, 103, 110, 110.5, 110.6, 110.6, 111, 109, 108, 112, 113, 111}),
     .values = {none, none, none, none, none, none, none, none, none, 0.0, 0.0, 0.0, 1.0}, .warmup = 10},
    {.name = "RegimeLabelShortVolPeriod", .kind = "RegimeLabel", .params = {1, 7},
     .refusal = "RegimeLabel: invalid period: regime label needs vol_period >= 2"},
    {.name = "RegimeLabelShortLookback", .kind = "RegimeLabel", .params = {3, 1},
     .refusal = "RegimeLabel: invalid period: regime label needs lookback >= 2"},
    {.name = "TrendLabelRisingFallingFlat", .kind = "TrendLabel", .params = {3}, .inputs = prices({1, 2, 3, 2, 1, 1, 1}),
     .values = {none, none, 1.0, 0.0, -1.0, -1.0, 0.0}, .warmup = 3},
    {.name = "TrendLabelEqualPricesAfterMoves", .kind = "TrendLabel", .params = {3}, .inputs = prices({100.3, 7.9, 0.1, 0.1, 0.1}),
     .values = {none, none, -1.0, -1.0, 0.0}},
    {.name = "TrendLabelPeriodOne", .kind = "TrendLabel", .params = {1},
     .refusal = "TrendLabel: invalid period: trend label needs period >= 2"},
};

// Each row becomes a test of its own, so one failing row does not stop the others. googletest
// requires the names that example_name returns to be unique within this instantiation and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ReturnsAndLabels, KindExample, ::testing::ValuesIn(RETURNS_AND_LABELS), example_name);

// SeasonalZScore needs two earlier returns of the same local hour and scores the new one against
// their mean and sample deviation: at UTC, 0.0100 and -0.0198 precede 0.0303, giving (0.0303 +
// 0.0049) / 0.0211 = 1.67 on the fourth candle. TurnOfMonth takes the number of first days, of
// last days and the offset in minutes, and averages the daily returns of those days. A day counts
// once a candle of a later day arrives: 29 February 2024 returns 99 / 110 - 1 = -0.1, seen on 1
// March, and 2 March shows the mean of -0.1 and 0.0101.
const Example CALENDAR[] = {
    // At -05:30 the candles of 03:00 and 03:40 UTC fall into the local hours 21 and 22, so each
    // series of returns is scored against its own hour only.
    {.name = "SeasonalZScoreHalfHourOffset", .kind = "SeasonalZScore", .params = {-330},
     .inputs = stamped({{1709262000000, 100}, {1709264400000, 101}, {1709348400000, 99}, {1709350800000, 102},
                        {1709434800000, 103}, {1709437200000, 104}, {1709521200000, 100}, {1709523600000, 98},
                        {1709607600000, 97}, {1709610000000, 99}}),
     .values = {none, none, none, none, none, -0.72739473114669, -1.5984358334867639, -3.1058508490645904,
                0.24443004959597184, 0.6331401146245793},
     .warmup = 2},
    {.name = "SeasonalZScoreUtc", .kind = "SeasonalZScore", .params = {0},
     .inputs = stamped({{1709262000000, 100}, {1709264400000, 101}, {1709348400000, 99}, {1709350800000, 102},
                        {1709434800000, 103}, {1709437200000, 104}, {1709521200000, 100}, {1709523600000, 98},
                        {1709607600000, 97}, {1709610000000, 99}}),
     .values = {none, none, none, 1.6705602369983574, 0.1178566490010761, 0.10336376117732697, -2.596875241266031,
                -0.8162915521808027, -0.31648808039353193, 1.0851204115583697}},
    // Before 1970 at +01:30: 23:30 and 00:10 UTC both fall into the local hour 1.
    {.name = "SeasonalZScoreBeforeTheEpoch", .kind = "SeasonalZScore", .params = {90},
     .inputs = stamped({{-520200000, 10}, {-517800000, 11}, {-433800000, 10.5}, {-431400000, 12}, {-347400000, 11},
                        {-345000000, 11.5}}),
     .values = {none, none, none, 1.1237947058143327, -1.510921315226311, 0.15426027989442215}},
    {.name = "SeasonalZScoreNeedsCandles", .kind = "SeasonalZScore", .params = {0}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, none}},
    // 2100 is no leap year: 28 February is the month's last day and counts.
    {.name = "TurnOfMonthFebruary2100", .kind = "TurnOfMonth", .params = {1, 1, 0},
     .inputs = stamped({{FEB_27_2100, 100}, {FEB_27_2100 + DAY, 110}, {FEB_27_2100 + 2 * DAY, 99},
                        {FEB_27_2100 + 3 * DAY, 100}, {FEB_27_2100 + 4 * DAY, 101}}),
     .values = {none, none, 0.10000000000000009, 5.551115123125783e-17, 5.551115123125783e-17}, .warmup = 2},
    {.name = "TurnOfMonthFebruary2023", .kind = "TurnOfMonth", .params = {1, 1, 0},
     .inputs = stamped({{FEB_27_2023, 100}, {FEB_27_2023 + DAY, 110}, {FEB_27_2023 + 2 * DAY, 99},
                        {FEB_27_2023 + 3 * DAY, 100}}),
     .values = {none, none, 0.10000000000000009, 5.551115123125783e-17}},
    // In 2024 the 28th is not the last day; the 29th is.
    {.name = "TurnOfMonthLeapFebruary2024", .kind = "TurnOfMonth", .params = {1, 1, 0},
     .inputs = stamped({{FEB_27_2024, 100}, {FEB_27_2024 + DAY, 110}, {FEB_27_2024 + 2 * DAY, 99},
                        {FEB_27_2024 + 3 * DAY, 100}, {FEB_27_2024 + 4 * DAY, 101}}),
     .values = {none, none, none, -0.09999999999999998, -0.044949494949494906}},
    // At +02:00, 23:00 UTC on 31 December 1969 is already 1 January.
    {.name = "TurnOfMonthEastOfUtcBeforeTheEpoch", .kind = "TurnOfMonth", .params = {1, 0, 120},
     .inputs = stamped({{-129600000, 100}, {-43200000, 101}, {-3600000, 102}, {43200000, 104}, {129600000, 103}}),
     .values = {none, none, none, none, 0.02970297029702973}},
    {.name = "TurnOfMonthWestOfUtcBeforeTheEpoch", .kind = "TurnOfMonth", .params = {0, 1, -120},
     .inputs = stamped({{-129600000, 100}, {-43200000, 101}, {-3600000, 102}, {43200000, 104}, {129600000, 103}}),
     .values = {none, none, none, 0.020000000000000018, 0.020000000000000018}},
    // At -02:00, 01:00 UTC on 1 January 1970 is still 31 December.
    {.name = "TurnOfMonthWestOfUtcAfterTheEpoch", .kind = "TurnOfMonth", .params = {1, 0, -120},
     .inputs = stamped({{3600000, 100}, {43200000, 101}, {129600000, 102}, {216000000, 104}}),
     .values = {none, none, 0.010000000000000009, 0.010000000000000009}},
    {.name = "TurnOfMonthBothCountsZero", .kind = "TurnOfMonth", .params = {0, 0, 0},
     .refusal = "TurnOfMonth: period must be greater than zero"},
    {.name = "TurnOfMonthNoStartDays", .kind = "TurnOfMonth", .params = {0, 3, 0}, .inputs = stamped({{0, 1}}),
     .values = {none}},
    // A day opening at the previous day's close has no overnight return.
    {.name = "OvernightIntradayReturnTwoDays", .kind = "OvernightIntradayReturn", .params = {0},
     .inputs = {candle(100, 101, 100, 101, 1, 1714989600000), candle(101, 102, 101, 102, 1, 1715007600000),
                candle(102, 105, 102, 105, 1, 1715072400000), candle(105, 105, 104, 104, 1, 1715097600000),
                candle(103.5, 106, 103.5, 106, 1, 1715158800000)},
     .values = {none, none, 0.0, 0.0, -0.004807692307692291},
     .fields = {{{"overnight", -0.004807692307692291}, {"intraday", 0.024154589371980784}}}, .warmup = 2},
    {.name = "OvernightIntradayReturnEastOfUtc", .kind = "OvernightIntradayReturn", .params = {60},
     .inputs = {candle(100, 101, 100, 101, 1, -7200000), candle(101, 102, 101, 102, 1, -1800000),
                candle(103, 104, 103, 104, 1, 1800000)},
     .values = {none, 0.0, 0.0}, .fields = {{{"overnight", 0.0}, {"intraday", 0.02970297029702973}}}},
    {.name = "OvernightIntradayReturnUtc", .kind = "OvernightIntradayReturn", .params = {0},
     .inputs = {candle(100, 101, 100, 101, 1, -7200000), candle(101, 102, 101, 102, 1, -1800000),
                candle(103, 104, 103, 104, 1, 1800000)},
     .values = {none, none, 0.009803921568627416},
     .fields = {{{"overnight", 0.009803921568627416}, {"intraday", 0.009708737864077666}}}},
};

INSTANTIATE_TEST_SUITE_P(Seasonality, KindExample, ::testing::ValuesIn(CALENDAR), example_name);

// An input without a candle answers nothing and withdraws the components.
TEST(OvernightIntradayReturn, InputWithoutCandleClearsTheComponents) {
    const Example row{.kind = "OvernightIntradayReturn", .params = {0}};
    auto indicator = build_example(row);
    // Time 0 and DAY fall on consecutive dates at offset 0, so the second candle opens a new day
    // with a previous close to compare with: overnight is 102 / 101 - 1, about 0.0099, and
    // intraday 103 / 102 - 1, about 0.0098.
    const std::vector<Input> inputs = {candle(100, 101, 100, 101, 1, 0), candle(102, 103, 102, 103, 1, DAY)};
    // An answer has to exist before its withdrawal can be tested; an indicator that never answered
    // could have empty outputs anyway, and the last check would prove nothing.
    ASSERT_TRUE(run_inputs(*indicator, inputs).back().has_value());
    ASSERT_EQ(indicator->outputs().size(), 2u);
    EXPECT_FALSE(indicator->update(price(103).record()).has_value());
    EXPECT_TRUE(indicator->outputs().empty());
}

}  // namespace statistics_returns_calendar_test
}  // namespace tarvex::indicators::testing
