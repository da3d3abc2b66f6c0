// Worked examples of the midpoint measures, one row per kind and case.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_midpoint_test {

const Example MIDPOINTS[] = {
    {.name = "MidPointOnePassesPrices", .kind = "MidPoint", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "MidPointThree", .kind = "MidPoint", .params = {3}, .inputs = prices({1, 5, 3, 2}), .values = {none, none, 3.0, 3.5}},
    {.name = "MidPointSkipsNonFinite", .kind = "MidPoint", .params = {2}, .inputs = prices({1, NaN, 3, -Inf}),
     .values = {none, none, 2.0, none}},
    {.name = "MidPointZeroPeriod", .kind = "MidPoint", .params = {0}, .refusal = "MidPoint: period must be greater than zero"},
    {.name = "MidPriceTwo", .kind = "MidPrice", .params = {2}, .inputs = candles({{9, 10, 8, 9}, {10, 12, 9, 11}}),
     .values = {none, 10.0}, .warmup = 2},
    {.name = "MidPriceDoesNotOverflow", .kind = "MidPrice", .params = {2},
     .inputs = candles({{1.6e308, 1.7e308, 1.6e308, 1.6e308}, {1.6e308, 1.6e308, 1.5e308, 1.6e308}}),
     .values = {none, 1.7e308 * 0.5 + 1.5e308 * 0.5}},
    {.name = "MidPriceIgnoresInputWithoutCandle", .kind = "MidPrice", .params = {2},
     .inputs = {candle(9, 10, 8, 9), price(500), candle(10, 12, 9, 11)}, .values = {none, none, 10.0}},
    {.name = "MidPriceZeroPeriod", .kind = "MidPrice", .params = {0}, .refusal = "MidPrice: period must be greater than zero"},
};

// Row names must be unique within this suite, as GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(MidpointMeasures, KindExample, ::testing::ValuesIn(MIDPOINTS), example_name);

}  // namespace momentum_midpoint_test
}  // namespace tarvex::indicators::testing
