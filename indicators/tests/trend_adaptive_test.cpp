// Worked examples of the adaptive moving averages, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_adaptive_test {

// Vidya(3, 2) over 1, 2, 3, 2, 4: the momentum reads 100, 0, then 100 / 3.
const double VIDYA_K5 = (33.333333333333336 / 100.0) * 0.5;
const double VIDYA_5 = 4 * VIDYA_K5 + (1 - VIDYA_K5) * 3.0;

const Example ADAPTIVE[] = {
    {.name = "VidyaStartsFromThePrice", .kind = "Vidya", .params = {3, 2}, .inputs = prices({1, 2, 3, 2, 4}),
     .values = {none, none, 3.0, 3.0, VIDYA_5}, .warmup = 3},
    {.name = "VidyaFlatMomentumHoldsTheValue", .kind = "Vidya", .params = {3, 2}, .inputs = prices({4, 4, 4, 4}),
     .values = {none, none, 4.0, 4.0}},
    {.name = "VidyaZeroAveragingPeriod", .kind = "Vidya", .params = {0, 7},
     .refusal = "Vidya: period must be greater than zero"},
    {.name = "VidyaZeroMomentumPeriod", .kind = "Vidya", .params = {3, 0},
     .refusal = "Vidya: period must be greater than zero"},
    {.name = "VidyaMissingMomentumPeriod", .kind = "Vidya", .params = {3}, .refusal = "Vidya: missing parameter 1"},
};

INSTANTIATE_TEST_SUITE_P(AdaptiveAverages, KindExample, ::testing::ValuesIn(ADAPTIVE), example_name);

}  // namespace trend_adaptive_test
}  // namespace tarvex::indicators::testing
