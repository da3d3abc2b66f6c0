// Worked examples of the cumulative volume lines and per-bar volume measures, built through the
// factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace volume_lines_test {

// Supplies the KindExample suite with worked rows for running volume totals and for measures read
// from a single candle or trade. Most candles are flat, with all four prices equal, so the close
// and the volume alone drive the result. Running lines carry their total from input to input, so
// an expected value depends on the inputs before it. The trade kinds give none for an input
// without a trade and keep their total across it.
const Example VOLUME_LINES[] = {
    {.name = "ObvSignsVolumeByTheClose", .kind = "Obv",
     .inputs = candles({{10, 10, 10, 10, 5}, {11, 11, 11, 11, 6}, {11, 11, 11, 11, 7}, {10, 10, 10, 10, 8}}),
     .values = {0.0, 6.0, 6.0, -2.0}, .warmup = 1},
    {.name = "AdlNothingWithoutRange", .kind = "Adl", .inputs = candles({{10, 10, 10, 10, 5}, {10, 12, 8, 11, 2}}),
     .values = {0.0, 1.0}, .warmup = 1},
    // Only the candle whose volume fell moves the index.
    {.name = "NviMovesOnLowerVolume", .kind = "Nvi",
     .inputs = candles({{10, 10, 10, 10, 5}, {11, 11, 11, 11, 6}, {12, 12, 12, 12, 4}, {6, 6, 6, 6, 8}}),
     .values = {1000.0, 1000.0, 1000.0 + ((12.0 - 11.0) / 11.0) * 1000.0, 1000.0 + ((12.0 - 11.0) / 11.0) * 1000.0},
     .warmup = 1},
    {.name = "NviPreviousCloseZeroLeavesTheIndex", .kind = "Nvi", .inputs = candles({{0, 0, 0, 0, 2}, {5, 5, 5, 5, 1}}),
     .values = {1000.0, 1000.0}},
    {.name = "PviMovesOnHigherVolume", .kind = "Pvi",
     .inputs = candles({{10, 10, 10, 10, 5}, {11, 11, 11, 11, 6}, {12, 12, 12, 12, 4}}),
     .values = {1000.0, 1100.0, 1100.0}, .warmup = 1},
    {.name = "VolumePriceTrendZeroPreviousClose", .kind = "VolumePriceTrend",
     .inputs = candles({{10, 10, 10, 10, 1}, {11, 11, 11, 11, 2}, {0, 0, 0, 0, 3}, {5, 5, 5, 5, 4}}),
     .values = {0.0, 2.0 * (1.0 / 10.0), 2.0 * (1.0 / 10.0) + 3.0 * (-11.0 / 11.0), 2.0 * (1.0 / 10.0) + 3.0 * (-11.0 / 11.0)},
     .warmup = 1},
    // 0.2 keeps the direction 0; 0.8 sets +1; -0.2 keeps it; -0.8 sets -1.
    {.name = "TradeVolumeIndexMinimumTick", .kind = "TradeVolumeIndex", .params = {0.5},
     .inputs = candles({{10, 10, 10, 10, 1}, {10.2, 10.2, 10.2, 10.2, 1}, {11, 11, 11, 11, 1}, {10.8, 10.8, 10.8, 10.8, 1},
                        {10, 10, 10, 10, 1}}),
     .values = {none, 0.0, 1.0, 2.0, 1.0}, .warmup = 2},
    {.name = "TradeVolumeIndexZeroTick", .kind = "TradeVolumeIndex", .params = {-0.0},
     .inputs = candles({{10, 10, 10, 10, 1}, {10, 10, 10, 10, 1}, {11, 11, 11, 11, 3}}), .values = {none, 0.0, 3.0}},
    {.name = "TradeVolumeIndexNegativeTick", .kind = "TradeVolumeIndex", .params = {-0.5},
     .refusal = "TradeVolumeIndex: invalid parameter: trade volume index min_tick must be finite and non-negative"},
    {.name = "TradeVolumeIndexInfiniteTick", .kind = "TradeVolumeIndex", .params = {Inf},
     .refusal = "TradeVolumeIndex: invalid parameter: trade volume index min_tick must be finite and non-negative"},
    {.name = "IntradayIntensityPerCandle", .kind = "IntradayIntensity",
     .inputs = candles({{10, 12, 8, 11, 4}, {10, 10, 10, 10, 4}}), .values = {2.0, 0.0}, .warmup = 1},
    {.name = "MarketFacilitationIndexNothingWithoutVolume", .kind = "MarketFacilitationIndex",
     .inputs = candles({{10, 12, 8, 11, 4}, {10, 12, 8, 11, 0}}), .values = {1.0, none}, .warmup = 1},
    {.name = "SignedVolumeOfASell", .kind = "SignedVolume",
     .inputs = {trade(10, 2, Side::Sell), price(10), trade(10, 0.5)}, .values = {-2.0, none, 0.5}, .warmup = 1},
    {.name = "CumulativeVolumeDeltaBuyThenSell", .kind = "CumulativeVolumeDelta",
     .inputs = {trade(10, 3, Side::Buy), candle(10, 10, 10, 10, 9), trade(10, 2, Side::Sell)}, .values = {3.0, none, 1.0},
     .warmup = 1},
};

// GoogleTest reads the rows when it registers the parameterised tests, after the table has been
// constructed.
INSTANTIATE_TEST_SUITE_P(VolumeLines, KindExample, ::testing::ValuesIn(VOLUME_LINES), example_name);

}  // namespace volume_lines_test
}  // namespace tarvex::indicators::testing
