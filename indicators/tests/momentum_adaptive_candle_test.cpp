// Worked examples of the adaptive-length and candle momentum oscillators, one row per kind and
// case.
#include "momentum_series.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_adaptive_candle_test {

using momentum_series::line;
using momentum_series::none_then;

// Lets a row state a series as plain closes. Such candles have no range, which suits the kinds
// that follow the close and gives Rvi a zero denominator.
std::vector<Input> closes(std::initializer_list<double> values) { return flat_candles(values); }

const Example ADAPTIVE_CANDLE[] = {
    // The deviation is 0, so the length is 30 and there are no moves.
    {.name = "DynamicMomentumIndexConstantReadsFifty", .kind = "DynamicMomentumIndex", .params = {14},
     .inputs = line(43123.45, 0, 32), .values = none_then(30, {50.0, 50.0}), .warmup = 31},
    {.name = "DynamicMomentumIndexRisingReadsHundred", .kind = "DynamicMomentumIndex", .params = {3},
     .inputs = line(100, 0.5, 33), .values = none_then(30, {100.0, 100.0, 100.0}), .warmup = 31},
    {.name = "DynamicMomentumIndexZeroPeriod", .kind = "DynamicMomentumIndex", .params = {0},
     .refusal = "DynamicMomentumIndex: period must be greater than zero"},
    {.name = "IntradayMomentumIndexTwo", .kind = "IntradayMomentumIndex", .params = {2},
     .inputs = candles({{1, 2, 1, 2}, {2, 2, 1, 1}, {1, 2, 1, 2}}), .values = {none, 50.0, 50.0}, .warmup = 2},
    {.name = "IntradayMomentumIndexUnchangedCandle", .kind = "IntradayMomentumIndex", .params = {1},
     .inputs = candles({{3, 4, 2, 3}}), .values = {50.0}, .warmup = 1},
    {.name = "IntradayMomentumIndexZeroPeriod", .kind = "IntradayMomentumIndex", .params = {0},
     .refusal = "IntradayMomentumIndex: period must be greater than zero"},
    // 2/6 over 14/6, then 0.25.
    {.name = "RviOne", .kind = "Rvi", .params = {1},
     .inputs = candles({{1, 3, 0, 2}, {2, 3, 1, 1}, {1, 2, 0, 2}, {2, 4, 1, 3}, {3, 3, 3, 3}}),
     .values = {none, none, none, 0.14285714285714285, 0.25}, .warmup = 4},
    // The range sum stays 0 and there is no earlier value to repeat.
    {.name = "RviFlatCandlesHaveNoValue", .kind = "Rvi", .params = {1}, .inputs = closes({1, 2, 3, 4, 5}),
     .values = {none, none, none, none, none}},
    {.name = "RviExampleWarmup", .kind = "Rvi", .params = {14}, .warmup = 17},
    {.name = "RviZeroPeriod", .kind = "Rvi", .params = {0}, .refusal = "Rvi: period must be greater than zero"},
    {.name = "InertiaConstantCloseReadsFifty", .kind = "Inertia", .params = {3, 7},
     .inputs = closes({8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}), .values = none_then(10, {50.0, 50.0}), .warmup = 11},
    // A two-point regression passes through its newest value: the relative volatility index.
    {.name = "InertiaTwoTwo", .kind = "Inertia", .params = {2, 2}, .inputs = closes({1, 2, 4, 3, 5}),
     .values = {none, none, none, 60.0, 84.61538461538461}, .warmup = 4},
    {.name = "InertiaRviPeriodOne", .kind = "Inertia", .params = {1, 7},
     .refusal = "Inertia: invalid period: RVI period must be >= 2"},
    {.name = "InertiaRegressionPeriodOne", .kind = "Inertia", .params = {3, 1},
     .refusal = "Inertia: invalid period: linear regression needs period >= 2"},
    // r is checked before q.
    {.name = "InertiaRBeforeQ", .kind = "Inertia", .params = {1, 1}, .refusal = "Inertia: invalid period: RVI period must be >= 2"},
    {.name = "InertiaZeroPeriod", .kind = "Inertia", .params = {0, 1}, .refusal = "Inertia: period must be greater than zero"},
};

// Each row becomes a test of its own, so one failing example does not hide the others. GoogleTest
// requires the names that example_name yields to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(AdaptiveLengthAndCandleMomentum, KindExample, ::testing::ValuesIn(ADAPTIVE_CANDLE), example_name);

}  // namespace momentum_adaptive_candle_test
}  // namespace tarvex::indicators::testing
