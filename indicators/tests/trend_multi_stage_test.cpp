// Worked examples of the multi-stage and lag-reduced moving averages, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_multi_stage_test {

// Exponential stages of period 2 (factor 2/3) and 4 (factor 0.4), stepped by hand.
const double A2 = 2.0 / 3.0;
const double B2 = 1.0 - 2.0 / 3.0;
// Dema(2) over 1, 2, 3, 4: the first stage seeds at 1.5 with the 2nd price, the second stage
// seeds on (1.5, e1) with the 3rd.
const double DEMA_E1_3 = std::fma(A2, 3.0, B2 * 1.5);
const double DEMA_E2_3 = (1.5 + DEMA_E1_3) / 2;
const double DEMA_E1_4 = std::fma(A2, 4.0, B2 * DEMA_E1_3);
const double DEMA_E2_4 = std::fma(A2, DEMA_E1_4, B2 * DEMA_E2_3);
// Zlema(4) over 1, 2, 4, 8, 16, 32: de-lagged prices 3, 6, 12, 24, 48.
const double ZLEMA_6 = std::fma(2.0 / 5.0, 48.0, (1.0 - 2.0 / 5.0) * 11.25);

const Example MULTI_STAGE[] = {
    {.name = "DemaTwo", .kind = "Dema", .params = {2}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, (DEMA_E1_3 + DEMA_E1_3) - DEMA_E2_3, (DEMA_E1_4 + DEMA_E1_4) - DEMA_E2_4}, .warmup = 3},
    {.name = "DemaOnePassesPrices", .kind = "Dema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "DemaZeroPeriod", .kind = "Dema", .params = {0}, .refusal = "Dema: period must be greater than zero"},
    {.name = "TemaThreeFirstValueAtSeventh", .kind = "Tema", .params = {3}, .inputs = prices({5, 5, 5, 5, 5, 5, 5, 5}),
     .values = {none, none, none, none, none, none, 5.0, 5.0}, .warmup = 7},
    {.name = "TemaOnePassesPrices", .kind = "Tema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "ZlemaFourHasLagOne", .kind = "Zlema", .params = {4}, .inputs = prices({1, 2, 4, 8, 16, 32}),
     .values = {none, none, none, none, 11.25, ZLEMA_6}, .warmup = 5},
    {.name = "ZlemaOnePassesPrices", .kind = "Zlema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    // 2 * 1e308 - 1e308 overflows before the subtraction when not fused.
    {.name = "ZlemaDelaggedPriceIsFused", .kind = "Zlema", .params = {1}, .inputs = prices({1e308, -1e308}),
     .values = {1e308, -1e308}},
    {.name = "ZlemaMissingPeriod", .kind = "Zlema", .refusal = "Zlema: missing parameter 0"},
};

INSTANTIATE_TEST_SUITE_P(MultiStageAverages, KindExample, ::testing::ValuesIn(MULTI_STAGE), example_name);

}  // namespace trend_multi_stage_test
}  // namespace tarvex::indicators::testing
