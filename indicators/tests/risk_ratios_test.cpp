// Worked examples of the return-distribution ratios, built through the factory. The price kinds
// are fed per-step returns as prices; the candle kinds take returns from close to close.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace risk_ratios_test {

std::vector<Input> returns() { return prices({0.01, -0.02, 0.03, 0.015, -0.005, 0.02}); }
// The candle with close 0 adds the return -1; the next one adds none.
std::vector<Input> closes() { return flat_candles({100, 101, 99, 102, 0, 103, 104, 104, 105}); }
// The last loss leaves the window of two at the fourth return.
std::vector<Input> losses_then_gains() { return prices({-0.03, -0.01, 0.05, 0.05}); }

// On the first window Sortino is 0.00875 / sqrt(0.0004 / 4) = 0.875, upside potential 0.01375 /
// 0.01 = 1.375, gain to pain 0.035 / 0.02 = 1.75 and expectancy 0.00875 / 0.02 = 0.4375. Kelly is
// 0.75 - 0.25 / (0.018333 / 0.02) = 0.477273. Sharpe uses the sample deviation with divisor n - 1,
// and M2 scales that ratio: 0.369642 * 0.5 + 0.001 = 0.185821. Sharpe accepts a NaN risk-free
// return, while M2 refuses any parameter that is not finite; a benchmark of -0.0 passes because it
// does not compare below zero.
const Example RATIOS[] = {
    {.name = "SharpeRatioTwoReturns", .kind = "SharpeRatio", .params = {2, 0}, .inputs = prices({0.01, 0.03}),
     .values = {none, 0.02 / std::sqrt(0.0002)}, .warmup = 2},
    {.name = "SharpeRatioRolling", .kind = "SharpeRatio", .params = {4, 0.001}, .inputs = returns(),
     .values = {none, none, none, 0.36964181458548134, 0.1819435304589368, 0.9511127086814604}},
    // Equal returns after moves read 0 whatever the risk-free return.
    {.name = "SharpeRatioFlatAfterMoves", .kind = "SharpeRatio", .params = {3, 0.5}, .inputs = prices({0.3, -0.2, 0.01, 0.01, 0.01}),
     .values = {none, none, -1.8454760289183332, -4.618802153517006, 0.0}},
    {.name = "SharpeRatioAnyRiskFree", .kind = "SharpeRatio", .params = {2, NaN}, .inputs = prices({1, 1}), .values = {none, 0.0}},
    {.name = "SharpeRatioPeriodOne", .kind = "SharpeRatio", .params = {1, 0},
     .refusal = "SharpeRatio: invalid period: sharpe ratio needs period >= 2"},
    {.name = "M2MeasureRolling", .kind = "M2Measure", .params = {4, 0.001, 0.5}, .inputs = returns(),
     .values = {none, none, none, 0.18582090729274067, 0.0919717652294684, 0.4765563543407302}, .warmup = 4},
    {.name = "M2MeasurePeriodOne", .kind = "M2Measure", .params = {1, 0, 1},
     .refusal = "M2Measure: invalid period: m2 measure needs period >= 2"},
    {.name = "M2MeasureNegativeBenchmark", .kind = "M2Measure", .params = {14, 0, -1},
     .refusal = "M2Measure: invalid parameter: risk_free must be finite and benchmark_stddev finite and non-negative"},
    {.name = "M2MeasureInfiniteRiskFree", .kind = "M2Measure", .params = {14, Inf, 1},
     .refusal = "M2Measure: invalid parameter: risk_free must be finite and benchmark_stddev finite and non-negative"},
    {.name = "M2MeasureNegativeZeroBenchmark", .kind = "M2Measure", .params = {2, 0, -0.0}, .inputs = prices({1, 2}),
     .values = {none, 0.0}},
    {.name = "SortinoRatioRolling", .kind = "SortinoRatio", .params = {4, 0}, .inputs = returns(),
     .values = {none, none, none, 0.8749999999999999, 0.4850712500726657, 6.0}, .warmup = 4},
    {.name = "SortinoRatioFlatBelowTarget", .kind = "SortinoRatio", .params = {3, 0.02}, .inputs = prices({0.01, 0.01, 0.01}),
     .values = {none, none, -1.0}},
    {.name = "SortinoRatioPeriodOne", .kind = "SortinoRatio", .params = {1, 0},
     .refusal = "SortinoRatio: invalid period: sortino ratio needs period >= 2"},
    {.name = "UpsidePotentialRatioRolling", .kind = "UpsidePotentialRatio", .params = {4, 0}, .inputs = returns(),
     .values = {none, none, none, 1.375, 1.0914103126634982, 6.499999999999999}, .warmup = 4},
    // Once the last shortfall leaves, the square sum holds residue (it would answer
    // 350682611.2380401); without a shortfall the ratio is 0.
    {.name = "UpsidePotentialRatioAfterTheLastShortfall", .kind = "UpsidePotentialRatio", .params = {2, 0},
     .inputs = losses_then_gains(), .values = {none, 0.0, 3.535533905932737, 0.0}},
    {.name = "UpsidePotentialRatioPeriodOne", .kind = "UpsidePotentialRatio", .params = {1, 0},
     .refusal = "UpsidePotentialRatio: invalid period: upside potential ratio needs period >= 2"},
    {.name = "UpsidePotentialRatioNaNMar", .kind = "UpsidePotentialRatio", .params = {14, NaN},
     .refusal = "UpsidePotentialRatio: invalid parameter: mar must be finite"},
    {.name = "GainToPainRatioRolling", .kind = "GainToPainRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, 1.7499999999999998, 0.7999999999999997, 11.999999999999996}, .warmup = 4},
    // Once the last loss leaves, the pain sum holds residue (it would answer
    // 5.764607523034235e16); without a loss the ratio is 0.
    {.name = "GainToPainRatioAfterTheLastLoss", .kind = "GainToPainRatio", .params = {2}, .inputs = losses_then_gains(),
     .values = {none, -1.0, 3.999999999999999, 0.0}},
    {.name = "GainToPainRatioZeroPeriod", .kind = "GainToPainRatio", .params = {0},
     .refusal = "GainToPainRatio: period must be greater than zero"},
    // A zero return is no win.
    {.name = "WinRateZeroIsNoWin", .kind = "WinRate", .params = {4}, .inputs = prices({0.01, -0.01, 0, 0.02, -0.03}),
     .values = {none, none, none, 0.5, 0.25}, .warmup = 4},
    {.name = "WinRateZeroPeriod", .kind = "WinRate", .params = {0}, .refusal = "WinRate: period must be greater than zero"},
    {.name = "ExpectancyRolling", .kind = "Expectancy", .params = {4}, .inputs = returns(),
     .values = {none, none, none, 0.43749999999999994, 0.39999999999999986, 2.999999999999999}, .warmup = 4},
    {.name = "ExpectancyFlatLosses", .kind = "Expectancy", .params = {3}, .inputs = prices({0.3, -0.1, -0.1, -0.1}),
     .values = {none, none, 0.33333333333333326, -1.0}},
    {.name = "ExpectancyWithoutLosses", .kind = "Expectancy", .params = {2}, .inputs = prices({0.1, 0.2}),
     .values = {none, 0.0}},
    {.name = "ExpectancyZeroPeriod", .kind = "Expectancy", .params = {0},
     .refusal = "Expectancy: period must be greater than zero"},
    {.name = "KellyCriterionRolling", .kind = "KellyCriterion", .params = {4}, .inputs = returns(),
     .values = {none, none, none, 0.47727272727272724, 0.2222222222222222, 0.6923076923076923}, .warmup = 4},
    {.name = "KellyCriterionOnlyGains", .kind = "KellyCriterion", .params = {2}, .inputs = prices({0.1, 0.2}),
     .values = {none, 1.0}},
    {.name = "KellyCriterionOnlyLosses", .kind = "KellyCriterion", .params = {2}, .inputs = prices({-0.1, -0.2}),
     .values = {none, -1.0}},
    {.name = "KellyCriterionZeroPeriod", .kind = "KellyCriterion", .params = {0},
     .refusal = "KellyCriterion: period must be greater than zero"},
    {.name = "KRatioRolling", .kind = "KRatio", .params = {4}, .inputs = returns(),
     .values = {none, none, none, 1.459600898399523, 2.4345080136020676, 2.5924756956542794}, .warmup = 4},
    // A straight cumulative curve: the running total's rounding would answer 8152386140832987.
    {.name = "KRatioEqualReturns", .kind = "KRatio", .params = {3}, .inputs = prices({0.01, 0.01, 0.01}),
     .values = {none, none, 0.0}},
    {.name = "KRatioPeriodTwo", .kind = "KRatio", .params = {2}, .refusal = "KRatio: invalid period: k-ratio needs period >= 3"},
};

// A row with .refusal expects the factory to reject the parameters with exactly that message, so
// it carries no inputs or values. Most ratios here need two returns and KRatio three, since a line
// through two points leaves no residual to divide by; GainToPainRatio, WinRate, Expectancy and
// KellyCriterion refuse only a period of zero in these rows.
INSTANTIATE_TEST_SUITE_P(ReturnRatios, KindExample, ::testing::ValuesIn(RATIOS), example_name);

// Period 3 needs four candles, since the first close has no predecessor. Closes 100, 101, 99, 102
// return 0.01, -0.019802 and 0.030303, so the profit factor is 0.040303 / 0.019802 = 2.0353, and
// the gain-loss ratio, which compares averages, is half of that. The candle after the close 0
// answers none, and the next answer still counts the -1. A window of zero returns reads 1, while
// gains without losses read none, unlike the price kinds, which answer 0. Omega measures from
// 0.001, so at the last candle the zero return is a shortfall: 0.0173241 / 0.001 = 17.3241.
const Example CANDLE_RATIOS[] = {
    {.name = "OmegaRatioRolling", .kind = "OmegaRatio", .params = {3, 0.001}, .inputs = closes(),
     .values = {none, none, none, 1.8413165447910782, 0.028677797529176357, none, 0.03797379437273521,
                0.008691355153770126, 17.324122479462243},
     .warmup = 4},
    {.name = "OmegaRatioFlat", .kind = "OmegaRatio", .params = {2, 0}, .inputs = flat_candles({10, 10, 10}),
     .values = {none, none, 1.0}},
    {.name = "OmegaRatioGainsWithoutLosses", .kind = "OmegaRatio", .params = {2, 0}, .inputs = flat_candles({10, 11, 12}),
     .values = {none, none, none}},
    {.name = "OmegaRatioNeedsCandles", .kind = "OmegaRatio", .params = {1, 0}, .inputs = prices({10, 9, 8}),
     .values = {none, none, none}},
    {.name = "OmegaRatioZeroPeriod", .kind = "OmegaRatio", .params = {0, 0},
     .refusal = "OmegaRatio: period must be greater than zero"},
    {.name = "GainLossRatioRolling", .kind = "GainLossRatio", .params = {3}, .inputs = closes(),
     .values = {none, none, none, 1.0176515151515138, 0.05942924389526326, none, 0.02000588408355397,
                0.009708737864077666, none},
     .warmup = 4},
    {.name = "GainLossRatioFlat", .kind = "GainLossRatio", .params = {2}, .inputs = flat_candles({10, 10, 10}),
     .values = {none, none, 1.0}},
    {.name = "GainLossRatioZeroPeriod", .kind = "GainLossRatio", .params = {0},
     .refusal = "GainLossRatio: period must be greater than zero"},
    {.name = "ProfitFactorRolling", .kind = "ProfitFactor", .params = {3}, .inputs = closes(),
     .values = {none, none, none, 2.0353030303030275, 0.02971462194763163, none, 0.04001176816710794,
                0.009708737864077666, none},
     .warmup = 4},
    {.name = "ProfitFactorFlat", .kind = "ProfitFactor", .params = {2}, .inputs = flat_candles({10, 10, 10}),
     .values = {none, none, 1.0}},
    {.name = "ProfitFactorGainsWithoutLosses", .kind = "ProfitFactor", .params = {2}, .inputs = flat_candles({10, 11, 12}),
     .values = {none, none, none}},
    {.name = "ProfitFactorZeroPeriod", .kind = "ProfitFactor", .params = {0},
     .refusal = "ProfitFactor: period must be greater than zero"},
};

// These rows have their own table and prefix because their inputs are candles. Fed bare prices, as
// in OmegaRatioNeedsCandles, the kind answers none at every step even though its period is only 1.
// The prefix also lets a test filter select the candle kinds alone.
INSTANTIATE_TEST_SUITE_P(CandleReturnRatios, KindExample, ::testing::ValuesIn(CANDLE_RATIOS), example_name);

}  // namespace risk_ratios_test
}  // namespace tarvex::indicators::testing
