// Worked examples of the price transforms, the Heikin-Ashi kinds and the line break, one row per
// kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_price_transforms_test {

const Example PRICE_TRANSFORMS[] = {
    {.name = "HeikinAshiFirstBar", .kind = "HeikinAshi", .inputs = candles({{10, 12, 9, 11}}), .values = {10.5},
     .fields = std::vector<IndicatorOutput>{{"open", 10.5}, {"high", 12}, {"low", 9}, {"close", 10.5}}, .warmup = 1},
    {.name = "HeikinAshiOpensAtThePreviousMidpoint", .kind = "HeikinAshi",
     .inputs = {candle(10, 12, 9, 11), price(3), candle(11, 13, 10, 12)}, .values = {10.5, none, 10.5},
     .fields = std::vector<IndicatorOutput>{{"open", 10.5}, {"high", 13}, {"low", 10}, {"close", 11.5}}},
    {.name = "HeikinAshiIgnoresParameters", .kind = "HeikinAshi", .params = {-1, 2.5}, .warmup = 1},
};

INSTANTIATE_TEST_SUITE_P(PriceTransforms, KindExample, ::testing::ValuesIn(PRICE_TRANSFORMS), example_name);

}  // namespace trend_price_transforms_test
}  // namespace tarvex::indicators::testing
