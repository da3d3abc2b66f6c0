// Worked examples of the session-level kinds, built through the factory, one row per kind and case.
#include <cstdint>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace session_levels_test {

// Timestamps are in milliseconds, so an hour is 3600 * 1000.
constexpr int64_t HOUR = 3'600'000;
// The 64-bit type matters once days are added to a date: such sums are far beyond what 32 bits
// hold.
constexpr int64_t DAY = 24 * HOUR;
// This is a whole multiple of DAY, 19724 days after the epoch, so JAN_2 + 8 * HOUR reads directly
// as 08:00 UTC.
constexpr int64_t JAN_2 = 1'704'153'600'000;  // 2024-01-02 00:00 UTC

// A candle of range [low, high] closing at its midpoint, at time t.
Input at(int64_t t, double high, double low) { return candle(low, high, low, (high + low) / 2, 1, t); }

// The order of the entries is the order in which the kind is expected to list its fields. A
// session without a candle yet that day reads 0.
std::vector<IndicatorOutput> sessions(double asia, double eu, double us) {
    return {{"asia", asia}, {"eu", eu}, {"us", us}};
}

// The high comes first, both in the arguments and in the list, whereas candle() takes open, high,
// low, close.
std::vector<IndicatorOutput> high_low(double high, double low) { return {{"high", high}, {"low", low}}; }

// The .fields of a row describe the outputs after its last input. InitialBalance stops widening
// after two candles, so the range 5 to 15 of the third leaves 12 and 7. OpeningRange measures the
// close from the middle of the range: 12 - (10 + 8) / 2 = 3. SessionRange answers with the Asian
// range. With offset 60 the first candle still belongs to the previous day's US session and reads
// 0, and Asia then grows from 2 to 11 - 8 = 3. NewPriceLines gives -1 after two rises in a row and
// 1 after two falls; an equal close breaks the run.
const Example SESSION_LEVELS[] = {
    {.name = "InitialBalanceHoldsAfterPeriod", .kind = "InitialBalance", .params = {2},
     .inputs = candles({{9, 10, 8, 9}, {11, 12, 7, 11}, {14, 15, 5, 14}}), .values = {10.0, 12.0, 12.0},
     .fields = high_low(12, 7), .warmup = 1},
    {.name = "InitialBalanceNeedsACandle", .kind = "InitialBalance", .params = {2},
     .inputs = {price(5), candle(9, 10, 8, 9)}, .values = {none, 10.0}},
    {.name = "InitialBalanceZeroPeriod", .kind = "InitialBalance", .params = {0},
     .refusal = "InitialBalance: period must be greater than zero"},
    {.name = "OpeningRangeBreakout", .kind = "OpeningRange", .params = {1},
     .inputs = candles({{9, 10, 8, 9}, {11, 13, 10, 12}}), .values = {10.0, 10.0},
     .fields = std::vector<IndicatorOutput>{{"high", 10}, {"low", 8}, {"breakout_distance", 3}}, .warmup = 1},
    {.name = "OpeningRangeZeroPeriod", .kind = "OpeningRange", .params = {0},
     .refusal = "OpeningRange: period must be greater than zero"},
    // 07:59:59 is Asia, 08:00 Europe, 16:00 the US; the first candle after midnight starts a new day.
    {.name = "SessionRangeOffsetZero", .kind = "SessionRange", .params = {0},
     .inputs = {at(JAN_2 + 8 * HOUR - 1000, 10, 8), at(JAN_2 + 8 * HOUR, 12, 9), at(JAN_2 + 16 * HOUR, 20, 15),
                at(JAN_2 + DAY, 11, 10.5)},
     .values = {2.0, 2.0, 2.0, 0.5}, .fields = sessions(0.5, 0, 0), .warmup = 1},
    {.name = "SessionRangeFieldsWithinADay", .kind = "SessionRange", .params = {0},
     .inputs = {at(JAN_2 + 8 * HOUR - 1000, 10, 8), at(JAN_2 + 8 * HOUR, 12, 9), at(JAN_2 + 23 * HOUR, 20, 15)},
     .values = {2.0, 2.0, 2.0}, .fields = sessions(2, 3, 5)},
    // An hour east of UTC the sessions begin at 23:00, 07:00 and 15:00 UTC.
    {.name = "SessionRangeOffsetSixty", .kind = "SessionRange", .params = {60},
     .inputs = {at(JAN_2 - HOUR - 1000, 30, 20), at(JAN_2 - HOUR, 10, 8), at(JAN_2 + 7 * HOUR - 1000, 11, 8),
                at(JAN_2 + 7 * HOUR, 12, 9), at(JAN_2 + 15 * HOUR - 1000, 13, 9), at(JAN_2 + 15 * HOUR, 20, 15)},
     .values = {0.0, 2.0, 3.0, 3.0, 3.0, 3.0}, .fields = sessions(3, 4, 5)},
    {.name = "SessionRangeFractionalOffset", .kind = "SessionRange", .params = {1.5},
     .refusal = "SessionRange: parameter 0 must be a whole number, got 1.5"},
    {.name = "SessionRangeOffsetOutOfRange", .kind = "SessionRange", .params = {2147483648.0},
     .refusal = "SessionRange: parameter 0 is out of range"},
    {.name = "SessionRangeMissingOffset", .kind = "SessionRange", .refusal = "SessionRange: missing parameter 0"},
    // Five hours west of UTC the day starts at 05:00 UTC.
    {.name = "SessionHighLowOffsetMinus300", .kind = "SessionHighLow", .params = {-300},
     .inputs = {at(JAN_2 + 4 * HOUR, 10, 8), at(JAN_2 + 5 * HOUR - 1000, 12, 9), at(JAN_2 + 5 * HOUR, 11, 10),
                at(JAN_2 + 20 * HOUR, 10.5, 7)},
     .values = {10.0, 12.0, 11.0, 11.0}, .fields = high_low(11, 7), .warmup = 1},
    // -1 ms is 23:59:59.999 on 31 December 1969, the same day as its midnight.
    {.name = "SessionHighLowBeforeTheEpoch", .kind = "SessionHighLow", .params = {0},
     .inputs = {at(-DAY, 10, 9), at(-1, 12, 8), at(0, 5, 4)}, .values = {10.0, 12.0, 5.0},
     .fields = high_low(5, 4)},
    {.name = "SessionHighLowFractionalOffset", .kind = "SessionHighLow", .params = {2.5},
     .refusal = "SessionHighLow: parameter 0 must be a whole number, got 2.5"},
    {.name = "SessionHighLowOffsetBelowRange", .kind = "SessionHighLow", .params = {-2147483649.0},
     .refusal = "SessionHighLow: parameter 0 is out of range"},
    // Yesterday's last close 100 against today's first open 103, for every candle of today.
    {.name = "OvernightGap", .kind = "OvernightGap", .params = {0},
     .inputs = {candle(95, 99, 94, 98, 1, JAN_2), candle(98, 101, 97, 100, 1, JAN_2 + 20 * HOUR),
                candle(103, 104, 102, 102, 1, JAN_2 + DAY), candle(102, 110, 101, 109, 1, JAN_2 + DAY + HOUR),
                candle(109, 110, 108, 108, 1, JAN_2 + 2 * DAY)},
     .values = {none, none, 103.0 / 100.0 - 1.0, 103.0 / 100.0 - 1.0, 109.0 / 109.0 - 1.0}, .warmup = 2},
    {.name = "OvernightGapZeroLastClose", .kind = "OvernightGap", .params = {0},
     .inputs = {candle(1, 1, 0, 0, 1, JAN_2), candle(5, 6, 4, 5, 1, JAN_2 + DAY)}, .values = {none, 0.0}},
    {.name = "OvernightGapOffsetMovesTheDay", .kind = "OvernightGap", .params = {-300},
     .inputs = {candle(95, 99, 94, 100, 1, JAN_2 + 4 * HOUR), candle(103, 104, 102, 102, 1, JAN_2 + 5 * HOUR)},
     .values = {none, 103.0 / 100.0 - 1.0}},
    {.name = "OvernightGapMissingOffset", .kind = "OvernightGap", .refusal = "OvernightGap: missing parameter 0"},
    {.name = "NewPriceLinesCountTwo", .kind = "NewPriceLines", .params = {2}, .inputs = flat_candles({1, 2, 3, 3, 2, 1}),
     .values = {none, 0.0, -1.0, 0.0, 0.0, 1.0}, .warmup = 2},
    {.name = "NewPriceLinesCountOne", .kind = "NewPriceLines", .params = {1},
     .refusal = "NewPriceLines: invalid period: new price lines count must be >= 2"},
    {.name = "NewPriceLinesCountZero", .kind = "NewPriceLines", .params = {0},
     .refusal = "NewPriceLines: invalid period: new price lines count must be >= 2"},
};

// The full suite name becomes SessionLevels/KindExample, so it does not collide with the plain
// SessionLevels suite of the test below. The offset rows just outside the 32-bit range, 2147483648
// and -2147483649, pin both ends of the accepted parameter.
INSTANTIATE_TEST_SUITE_P(SessionLevels, KindExample, ::testing::ValuesIn(SESSION_LEVELS), example_name);

// The multi-output kinds show no fields after an input without a candle.
TEST(SessionLevels, InputsWithoutACandleHideTheFields) {
    // These rows have no .name because they are built by hand and not registered as tests; the
    // kind labels a failure instead. Periods of 1 let a single candle complete every kind that
    // takes a period, and the session kinds take an offset of 0.
    const Example kinds[] = {{.kind = "InitialBalance", .params = {1}},     {.kind = "OpeningRange", .params = {1}},
                             {.kind = "SessionHighLow", .params = {0}},     {.kind = "SessionRange", .params = {0}},
                             {.kind = "ValueArea", .params = {1, 3, 0.7}},  {.kind = "CompositeProfile", .params = {1, 3, 0.7}},
                             {.kind = "HighLowVolumeNodes", .params = {1, 3}}};
    // All kinds share one test, so a failed ASSERT ends it and leaves the later rows unchecked,
    // while a failed EXPECT goes on.
    for (const Example& row : kinds) {
        // A new indicator for each row keeps the state of one kind from reaching the next.
        const IndicatorBox indicator = build_example(row);
        // The candle must give a value first, as the steps below compare against a ready indicator
        // and not one still warming up.
        ASSERT_TRUE(indicator->update(candle(9, 10, 8, 9, 1, JAN_2).record()).has_value()) << row.kind;
        // Seeing fields here gives the last check its meaning: a kind that had none at any time
        // would pass that check as well.
        EXPECT_FALSE(indicator->outputs().empty()) << row.kind;
        // A bare price has no high or low to use, so the update has to answer nothing and not
        // repeat the last value.
        EXPECT_FALSE(indicator->update(price(9).record()).has_value()) << row.kind;
        // Fields left over from the candle would look current to a caller that reads outputs()
        // after the price.
        EXPECT_TRUE(indicator->outputs().empty()) << row.kind;
    }
}

}  // namespace session_levels_test
}  // namespace tarvex::indicators::testing
