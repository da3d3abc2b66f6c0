// Worked examples of the trade-flow and spread kinds, built through the factory, one row per
// kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace flow_trades_test {

constexpr Side BUY = Side::Buy;
constexpr Side SELL = Side::Sell;

// Roll's measure over a window of three changes: 2 * sqrt(-autocovariance).
double roll_of(double a, double b, double c) {
    const double mean = (-0.0 + a + b + c) / 3.0;
    const double autocov = (-0.0 + (a - mean) * (b - mean) + (b - mean) * (c - mean)) / 2.0;
    return 2.0 * std::sqrt(-autocov);
}

const double RATIO_1 = std::log(101.0 / 100.0) / (101.0 * 2.0);
const double RATIO_2 = std::log(102.0 / 101.0) / (102.0 * 1.0);
const double RATIO_3 = std::log(103.0 / 102.0) / (103.0 * 1.0);

const Example TRADE_FLOW_MEASURES[] = {
    {.name = "TradeImbalanceWindowTwo", .kind = "TradeImbalance", .params = {2},
     .inputs = {trade(100, 3, BUY), trade(100, 1, SELL), trade(100, 2, BUY)}, .values = {none, 0.5, 1.0 / 3.0},
     .warmup = 2},
    {.name = "TradeImbalanceZeroQuantities", .kind = "TradeImbalance", .params = {2},
     .inputs = {trade(100, 0, BUY), trade(100, 0, SELL)}, .values = {none, 0.0}},
    // 0.1 and 0.2 leave 2.8e-17 of residue in the buy sum; a window of zero quantities still reads 0.
    {.name = "TradeImbalanceZeroWindowAfterResidue", .kind = "TradeImbalance", .params = {2},
     .inputs = {trade(100, 0.1, BUY), trade(100, 0.2, BUY), trade(100, 0, BUY), trade(100, 0, SELL)},
     .values = {none, 1.0, 1.0, 0.0}},
    {.name = "TradeImbalanceNeedsATrade", .kind = "TradeImbalance", .params = {1},
     .inputs = {price(100), candle(1, 2, 0.5, 1.5, 10), trade(100, 1, SELL)}, .values = {none, none, -1.0}},
    {.name = "TradeImbalanceZeroWindow", .kind = "TradeImbalance", .params = {0},
     .refusal = "TradeImbalance: period must be greater than zero"},
    // A buy of 250 closes two buckets of 100 (imbalance 100 each) and leaves 50 open.
    {.name = "VpinClosesTwoBuckets", .kind = "Vpin", .params = {100, 2},
     .inputs = {trade(100, 250, BUY), trade(100, 40, SELL), trade(100, 10, SELL)},
     .values = {1.0, 1.0, (100.0 + 0.0) / 200.0}, .warmup = 1},
    // 1000.5 is capped to 4.5: four buckets close and 0.5 stays open, so a sell of 0.5 then closes
    // a balanced bucket.
    {.name = "VpinCapsOneTradeAtNPlusOneBuckets", .kind = "Vpin", .params = {1, 3},
     .inputs = {trade(100, 1000.5, BUY), trade(100, 0.5, SELL)}, .values = {1.0, 2.0 / 3.0}},
    // An infinite quantity fills the open bucket and closes three more, leaving nothing open: a
    // buy of 0.5 and a sell of 0.5 then close one balanced bucket.
    {.name = "VpinInfiniteQuantity", .kind = "Vpin", .params = {1, 3},
     .inputs = {trade(100, 0.25, SELL), trade(100, Inf, BUY), trade(100, 0.5, BUY), trade(100, 0.5, SELL)},
     .values = {none, 1.0, 1.0, 2.0 / 3.0}},
    // V * n overflows here, so the cap cannot be formed; the trade still ends, and the imbalance
    // sum overflows too, which answers nothing.
    {.name = "VpinInfiniteQuantityPastTheLargestDouble", .kind = "Vpin", .params = {1e308, 2},
     .inputs = {trade(100, Inf, BUY)}, .values = {none}},
    {.name = "VpinNaNQuantityIsNotPositive", .kind = "Vpin", .params = {1, 1},
     .inputs = {trade(100, NaN, BUY), trade(100, 1, SELL)}, .values = {none, 1.0}},
    {.name = "VpinZeroBuckets", .kind = "Vpin", .params = {5000, 0}, .refusal = "Vpin: period must be greater than zero"},
    {.name = "VpinZeroBucketVolume", .kind = "Vpin", .params = {0, 10},
     .refusal = "Vpin: invalid parameter: VPIN bucket_volume must be finite and positive"},
    {.name = "VpinBucketCountReportedFirst", .kind = "Vpin", .params = {0, 0},
     .refusal = "Vpin: period must be greater than zero"},
    {.name = "VpinNaNBucketVolume", .kind = "Vpin", .params = {NaN, 10},
     .refusal = "Vpin: invalid parameter: VPIN bucket_volume must be finite and positive"},
    {.name = "VpinInfiniteBucketVolume", .kind = "Vpin", .params = {Inf, 10},
     .refusal = "Vpin: invalid parameter: VPIN bucket_volume must be finite and positive"},
    {.name = "PinThreeBuysOneSell", .kind = "Pin", .params = {4},
     .inputs = {trade(100, 1, BUY), trade(100, 1, BUY), trade(100, 1, BUY), trade(100, 1, SELL), trade(100, 1, SELL)},
     .values = {none, none, none, 0.5, 0.0}, .warmup = 4},
    {.name = "PinZeroWindow", .kind = "Pin", .params = {0}, .refusal = "Pin: period must be greater than zero"},
    {.name = "RollMeasureAlternatingChanges", .kind = "RollMeasure", .params = {3},
     .inputs = {trade(10, 1), trade(11, 1), trade(10, 1), trade(11, 1), trade(10, 1)},
     .values = {none, none, none, roll_of(1, -1, 1), roll_of(-1, 1, -1)}, .warmup = 4},
    {.name = "RollMeasureTrendIsZero", .kind = "RollMeasure", .params = {3},
     .inputs = {trade(1, 1), trade(2, 1), trade(3, 1), trade(4, 1), trade(5, 1)},
     .values = {none, none, none, 0.0, 0.0}},
    {.name = "RollMeasurePeriodTwo", .kind = "RollMeasure", .params = {2},
     .refusal = "RollMeasure: invalid period: Roll measure needs period >= 3"},
    {.name = "TradeSignAutocorrelationOneSided", .kind = "TradeSignAutocorrelation", .params = {3},
     .inputs = {trade(1, 1, SELL), trade(1, 1, SELL), trade(1, 1, SELL)}, .values = {none, none, 1.0}, .warmup = 3},
    {.name = "TradeSignAutocorrelationAlternating", .kind = "TradeSignAutocorrelation", .params = {3},
     .inputs = {trade(1, 1, BUY), trade(1, 1, SELL), trade(1, 1, BUY), trade(1, 1, SELL), trade(1, 1, SELL)},
     .values = {none, none, -1.0, -1.0, 0.0}},
    {.name = "TradeSignAutocorrelationPeriodOne", .kind = "TradeSignAutocorrelation", .params = {1},
     .refusal = "TradeSignAutocorrelation: invalid period: trade-sign autocorrelation needs period >= 2"},
    // A trade of no quantity repeats the last answer (none before the first) and leaves the
    // previous price where it was.
    {.name = "AmihudIlliquidityZeroQuantityRepeats", .kind = "AmihudIlliquidity", .params = {2},
     .inputs = {trade(100, 1), trade(101, 2), trade(150, 0), trade(102, 1), trade(500, 0), trade(103, 1)},
     .values = {none, none, none, (RATIO_1 + RATIO_2) / 2.0, (RATIO_1 + RATIO_2) / 2.0,
                ((RATIO_1 + RATIO_2) - RATIO_1 + RATIO_3) / 2.0},
     .warmup = 3, .ulps = 4},
    {.name = "AmihudIlliquidityZeroWindow", .kind = "AmihudIlliquidity", .params = {0},
     .refusal = "AmihudIlliquidity: period must be greater than zero"},
    // Signed volumes +1, -2, +4 against mid changes 0.5, -0.25, 1.
    {.name = "KylesLambdaSlope", .kind = "KylesLambda", .params = {2},
     .inputs = {quoted_trade(100, 100, 1, BUY), quoted_trade(100.5, 100.5, 1, BUY),
                quoted_trade(100.25, 100.2, 2, SELL), quoted_trade(101.25, 101.3, 4, BUY)},
     .values = {none, none, 0.25, 1.875 / 9.0}, .warmup = 3},
    {.name = "KylesLambdaConstantSignedVolume", .kind = "KylesLambda", .params = {2},
     .inputs = {quoted_trade(100, 100, 1), quoted_trade(100.125, 100.1, 1), quoted_trade(100.625, 100.7, 3),
                quoted_trade(100.25, 100.2, 3), quoted_trade(100.375, 100.3, 3)},
     .values = {none, none, (0.5 - 0.125) / 2.0, 0.0, 0.0}},
    {.name = "KylesLambdaNeedsAQuote", .kind = "KylesLambda", .params = {2},
     .inputs = {trade(100, 1), quoted_trade(100, 100, 1, BUY), trade(90, 5), quoted_trade(100.5, 100.5, 1, BUY),
                quoted_trade(100.25, 100.2, 2, SELL)},
     .values = {none, none, none, none, 0.25}},
    {.name = "KylesLambdaWindowOne", .kind = "KylesLambda", .params = {1},
     .refusal = "KylesLambda: invalid period: kyle's lambda needs window >= 2"},
    {.name = "EffectiveSpreadSigned", .kind = "EffectiveSpread",
     .inputs = {quoted_trade(100, 100.05, 1, BUY), quoted_trade(100, 99.95, 1, SELL), trade(100, 1)},
     .values = {1.0 * 2.0 * (100.05 - 100.0) / 100.0 * 10000.0, -1.0 * 2.0 * (99.95 - 100.0) / 100.0 * 10000.0, none},
     .warmup = 1},
    {.name = "RealizedSpreadHorizonOne", .kind = "RealizedSpread", .params = {1},
     .inputs = {quoted_trade(100, 100.05, 1, BUY), quoted_trade(100.02, 99.99, 1, SELL), quoted_trade(99.9, 99.9, 1)},
     .values = {none, 2.0 * 1.0 * (100.05 - 100.02) / 100.0 * 10000.0, 2.0 * -1.0 * (99.99 - 99.9) / 100.02 * 10000.0},
     .warmup = 2},
    {.name = "RealizedSpreadZeroHorizon", .kind = "RealizedSpread", .params = {0},
     .refusal = "RealizedSpread: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(TradeFlowMeasures, KindExample, ::testing::ValuesIn(TRADE_FLOW_MEASURES), example_name);

}  // namespace flow_trades_test
}  // namespace tarvex::indicators::testing
