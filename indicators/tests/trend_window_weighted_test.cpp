// Worked examples of the window-weighted, median and volume-weighted moving averages, one row per
// kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_window_weighted_test {

const Example WINDOW_WEIGHTED[] = {
    {.name = "VwmaWeighsByVolume", .kind = "Vwma", .params = {2},
     .inputs = {candle(0, 0, 0, 1, 1), price(7), candle(0, 0, 0, 3, 3), candle(0, 0, 0, 5, 0)},
     .values = {none, none, 2.5, 3.0}, .warmup = 2},
    {.name = "VwmaZeroVolumesGiveTheMeanClose", .kind = "Vwma", .params = {2},
     .inputs = candles({{0, 0, 0, 1, 0}, {0, 0, 0, 4, 0}}), .values = {none, 2.5}},
    // The volume sum keeps 2.8e-17 of 0.1 and 0.2 once both have left; the window has no volume.
    {.name = "VwmaVolumeResidueIsNoVolume", .kind = "Vwma", .params = {3},
     .inputs = candles({{0, 0, 0, 1, 0.1}, {0, 0, 0, 2, 0.2}, {0, 0, 0, 4, 0}, {0, 0, 0, 8, 0}, {0, 0, 0, 16, 0}}),
     .values = {none, none, 1.6666666666666665, 1.9999999999999998, 28.0 / 3}},
    {.name = "VwmaZeroPeriod", .kind = "Vwma", .params = {0}, .refusal = "Vwma: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(WindowWeightedAverages, KindExample, ::testing::ValuesIn(WINDOW_WEIGHTED), example_name);

}  // namespace trend_window_weighted_test
}  // namespace tarvex::indicators::testing
