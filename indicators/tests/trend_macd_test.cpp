// Worked examples of the MACD, PPO and APO oscillators, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_macd_test {

// Macd(1, 2, 2) over 1, 2, 4: the fast line is the price, the slow one seeds at 1.5.
const double SLOW_3 = std::fma(2.0 / 3.0, 4.0, (1.0 - 2.0 / 3.0) * 1.5);
const double MACD_3 = 4.0 - SLOW_3;
const double SIGNAL_3 = (0.5 + MACD_3) / 2;
const std::vector<IndicatorOutput> MACD_FIELDS_3 = {
    {"macd", MACD_3}, {"signal", SIGNAL_3}, {"histogram", MACD_3 - SIGNAL_3}};

const Example MACD[] = {
    {.name = "MacdIndicatorSmall", .kind = "MacdIndicator", .params = {1, 2, 2}, .inputs = prices({1, 2, 4}),
     .values = {none, none, MACD_3}, .fields = MACD_FIELDS_3, .warmup = 3},
    // A refused price steps nothing: the next price continues from the untouched averages.
    {.name = "MacdIndicatorNaNStepsNothing", .kind = "MacdIndicator", .params = {1, 2, 2},
     .inputs = prices({1, 2, NaN, 4}), .values = {none, none, none, MACD_3}, .fields = MACD_FIELDS_3},
    {.name = "MacdIndicatorExampleWarmup", .kind = "MacdIndicator", .params = {12, 26, 9}, .warmup = 34},
    {.name = "MacdAliasBuildsMacdIndicator", .kind = "Macd", .params = {1, 2, 2}, .inputs = prices({1, 2, 4}),
     .values = {none, none, MACD_3}, .fields = MACD_FIELDS_3},
    {.name = "MacdAliasMissingParameter", .kind = "Macd", .refusal = "MacdIndicator: missing parameter 0"},
    {.name = "MacdAliasFastNotBelowSlow", .kind = "Macd", .params = {26, 26, 9},
     .refusal = "MacdIndicator: invalid period: fast period must be strictly less than slow period"},
    {.name = "MacdIndicatorZeroSignal", .kind = "MacdIndicator", .params = {26, 12, 0},
     .refusal = "MacdIndicator: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(MacdOscillators, KindExample, ::testing::ValuesIn(MACD), example_name);

}  // namespace trend_macd_test
}  // namespace tarvex::indicators::testing
