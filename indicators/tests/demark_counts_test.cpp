// Worked examples of TD Setup, Countdown, Sequential and Combo.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace demark_counts_test {

// A buy setup of three, a countdown to 8 (close 90 becomes the qualifier), a bounce, then
// countdown candles whose lows stay above 90 until the last.
const std::initializer_list<double> QUALIFIED_RUN = {100, 99, 98, 97, 96, 95,  94,   93, 92, 91, 90,
                                                     95,  96, 94, 93, 92, 91.5, 91, 90.5, 90, 89};

// Candles whose close equals the previous close on the fifth.
const std::initializer_list<Bar> EQUAL_CLOSE = {{100, 101, 99, 100}, {100, 100.5, 98, 99}, {99, 99.5, 97, 98},
                                                {98, 98.5, 96, 97},  {97, 97.5, 95, 97},   {97, 97, 94, 96}};

const Example DEMARK_COUNTS[] = {
    // Nine closes below the close four earlier count up to 9 and stay there; a close equal to
    // its reference restarts the count.
    {.name = "TdSetupRunsToNineAndResets", .kind = "TdSetup", .params = {4, 9},
     .inputs = flat_candles({100, 100, 100, 100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 93, 88}),
     .values = {none, none, none, none, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 0, 1},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 5},
    {.name = "TdSetupTurnsToSellAtOnce", .kind = "TdSetup", .params = {4, 9},
     .inputs = flat_candles({100, 100, 100, 100, 99, 98, 97, 101}), .values = {none, none, none, none, 1, 2, 3, -1}},
    {.name = "TdSetupZeroLag", .kind = "TdSetup", .params = {0, 9},
     .refusal = "TdSetup: period must be greater than zero"},
    {.name = "TdSetupZeroLength", .kind = "TdSetup", .params = {4, 0},
     .refusal = "TdSetup: period must be greater than zero"},
    // The reader's errors come before the kind's.
    {.name = "TdSetupMissingLength", .kind = "TdSetup", .params = {0}, .refusal = "TdSetup: missing parameter 1"},
    // 0 until the setup completes; the completing candle is countdown 1; the thirteenth
    // qualifying close is held at 12 while its low stays above the close of countdown 8.
    {.name = "TdCountdownHeldByTheQualifier", .kind = "TdCountdown", .params = {1, 3, 1, 13},
     .inputs = flat_candles(QUALIFIED_RUN),
     .values = {none, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 9, 10, 11, 12, 12, 12, 13, 13},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 2},
    // A completed sell setup turns the countdown over with its sign.
    {.name = "TdCountdownTurnsOver", .kind = "TdCountdown", .params = {1, 2, 1, 13},
     .inputs = flat_candles({100, 99, 98, 97, 98, 99, 100}), .values = {none, 0, 1, 2, 2, -1, -2}},
    {.name = "TdCountdownCountsAnEqualClose", .kind = "TdCountdown", .params = {1, 2, 2, 13},
     .inputs = candles(EQUAL_CLOSE), .values = {none, none, 0, 1, 2, 3}, .warmup = 3},
    {.name = "TdSequentialFieldsOnTheQualifiedRun", .kind = "TdSequential", .params = {1, 3, 1, 13},
     .inputs = flat_candles(QUALIFIED_RUN),
     .values = {none, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, -1, -2, 1, 2, 3, 3, 3, 3, 3, 3},
     .fields = std::vector<IndicatorOutput>{{"setup", 3}, {"countdown", 13}, {"direction", 1}}, .warmup = 2},
    // The answer is the setup count, +9, while the countdown has just begun.
    {.name = "TdSequentialAnswersTheSetup", .kind = "TdSequential", .params = {4, 9, 2, 13},
     .inputs = flat_candles({100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88}),
     .values = {none, none, none, none, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     .fields = std::vector<IndicatorOutput>{{"setup", 9}, {"countdown", 1}, {"direction", 1}}, .warmup = 5},
    // A close equal to the previous close does not count, although it is below the low two back.
    {.name = "TdComboSkipsAnEqualClose", .kind = "TdCombo", .params = {1, 2, 2, 13}, .inputs = candles(EQUAL_CLOSE),
     .values = {none, none, 0, 1, 1, 2}, .fields = std::vector<IndicatorOutput>{}, .warmup = 3},
    {.name = "TdCountdownZeroCountdownLag", .kind = "TdCountdown", .params = {4, 9, 0, 13},
     .refusal = "TdCountdown: period must be greater than zero"},
    {.name = "TdSequentialZeroCountdownLength", .kind = "TdSequential", .params = {4, 9, 2, 0},
     .refusal = "TdSequential: period must be greater than zero"},
    {.name = "TdComboZeroSetupLength", .kind = "TdCombo", .params = {4, 0, 2, 13},
     .refusal = "TdCombo: period must be greater than zero"},
    {.name = "TdSequentialBuilt", .kind = "TdSequential", .params = {4, 9, 2, 13}, .warmup = 5},
    {.name = "TdCountdownBuilt", .kind = "TdCountdown", .params = {4, 9, 2, 13}, .warmup = 5},
};

INSTANTIATE_TEST_SUITE_P(DemarkCounts, KindExample, ::testing::ValuesIn(DEMARK_COUNTS), example_name);

TEST(DemarkCounts, SequentialClearsItsFieldsWithoutACandle) {
    IndicatorBox kind = build_example({.kind = "TdSequential", .params = {1, 2, 1, 13}});
    for (const Input& input : flat_candles({100, 99})) kind->update(input.record());
    EXPECT_EQ(kind->outputs().size(), 3u);
    EXPECT_FALSE(kind->update(price(99).record()).has_value());
    EXPECT_TRUE(kind->outputs().empty());
}

}  // namespace demark_counts_test
}  // namespace tarvex::indicators::testing
