// Worked examples of the commodity channel family, one row per kind and case.
#include "momentum_series.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_commodity_channel_test {

using momentum_series::flat_run;
using momentum_series::none_then;

const Example COMMODITY_CHANNEL[] = {
    {.name = "CciTwo", .kind = "Cci", .params = {2}, .inputs = flat_candles({10, 12}), .values = {none, 66.66666666666667},
     .warmup = 2},
    // The mean of 14 equal typical prices is that price, whatever their sum divided by 14 gives.
    {.name = "CciIdenticalCandlesReadZero", .kind = "Cci", .params = {14}, .inputs = flat_run(43123.45, 15),
     .values = none_then(13, {0.0, 0.0}), .warmup = 14},
    {.name = "CciZeroPeriod", .kind = "Cci", .params = {0}, .refusal = "Cci: period must be greater than zero"},
    // The first adaptive mean is the window mean 2 and the deviation 2/3; then er = 1.
    {.name = "AdaptiveCciThree", .kind = "AdaptiveCci", .params = {3}, .inputs = flat_candles({1, 2, 3, 4}),
     .values = {none, none, 100.00000000000001, 105.26315789473686}, .warmup = 3},
    {.name = "AdaptiveCciConstantReadsZero", .kind = "AdaptiveCci", .params = {14}, .inputs = flat_run(43123.45, 16),
     .values = none_then(13, {0.0, 0.0, 0.0})},
    {.name = "AdaptiveCciPeriodOne", .kind = "AdaptiveCci", .params = {1},
     .refusal = "AdaptiveCci: invalid period: adaptive CCI needs period >= 2"},
    {.name = "AdaptiveCciZeroPeriod", .kind = "AdaptiveCci", .params = {0},
     .refusal = "AdaptiveCci: period must be greater than zero"},
    // The deviation stays 0, below the tolerance, so the channel index is 0.
    {.name = "WaveTrendConstantReadsZero", .kind = "WaveTrend", .params = {2, 2, 2}, .inputs = flat_run(43123.45, 6),
     .values = {none, none, none, none, 0.0, 0.0}, .fields = std::vector<IndicatorOutput>{{"wt1", 0.0}, {"wt2", 0.0}},
     .warmup = 5},
    {.name = "WaveTrendOnesFirstWithTheFirstCandle", .kind = "WaveTrend", .params = {1, 1, 1}, .inputs = flat_run(7, 1),
     .values = {0.0}, .warmup = 1},
    {.name = "WaveTrendExampleWarmup", .kind = "WaveTrend", .params = {3, 7, 14}, .warmup = 24},
    {.name = "WaveTrendZeroPeriod", .kind = "WaveTrend", .params = {3, 0, 14}, .refusal = "WaveTrend: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(CommodityChannelFamily, KindExample, ::testing::ValuesIn(COMMODITY_CHANNEL), example_name);

}  // namespace momentum_commodity_channel_test
}  // namespace tarvex::indicators::testing
