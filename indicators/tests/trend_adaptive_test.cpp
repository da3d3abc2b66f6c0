// Worked examples of the adaptive moving averages, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_adaptive_test {

// Vidya(3, 2) over 1, 2, 3, 2, 4: the momentum reads 100, 0, then 100 / 3.
const double VIDYA_K5 = (33.333333333333336 / 100.0) * 0.5;
// The factor comes to about 0.1667, so the average goes a sixth of the way from 3 to 4 and ends
// near 3.1667. The 3.0 is the third price, still held after the fourth because a momentum of 0
// makes the factor 0.
const double VIDYA_5 = 4 * VIDYA_K5 + (1 - VIDYA_K5) * 3.0;

// Kama(2, 2, 3): fast constant 2/3, slow constant 1/2.
const double KAMA_FAST = 2.0 / 3.0;
// The denominator is the slow period 3 plus one; the fast constant has 2 + 1 in the same place.
const double KAMA_SLOW = 2.0 / 4.0;
// Over 1, 5, 5 the net change equals the path travelled, so the efficiency is 1 and the blend
// lands on the fast constant: 2/3 squared, about 0.4444. The subtraction and addition stay written
// out because they can round differently from KAMA_FAST itself.
const double KAMA_SC_EFFICIENT = (KAMA_SLOW + 1 * (KAMA_FAST - KAMA_SLOW)) * (KAMA_SLOW + 1 * (KAMA_FAST - KAMA_SLOW));
// The step starts from the oldest price, 1, and not from a mean: 1 + 0.4444 * 4 is about 2.7778.
const double KAMA_3 = 1 + KAMA_SC_EFFICIENT * (5 - 1);
// With no movement left in the ring the factor is 0.5 squared, so a quarter of the remaining
// distance to 5 is covered: about 3.3333.
const double KAMA_4 = KAMA_3 + (KAMA_SLOW * KAMA_SLOW) * (5 - KAMA_3);

// Frama(4) over 1, 2, 1, 2, 1.5: the window 2, 1, 2, 1.5 has ranges 1 (whole), 1 (older) and
// 0.5 (newer), so D = log2(3).
const double FRAMA_D = (std::log(0.25 + 0.5) - std::log(0.25)) / 0.6931471805599453;
// D is about 1.585, which gives exp(-4.6 * 0.585), or about 0.068. A dimension of 1 would give a
// factor of 1, and a larger dimension gives a smaller factor and a slower average.
const double FRAMA_A = std::exp((FRAMA_D + (-1.0)) * (-4.6));
// The 2.0 is the value expected at the fourth price, so the result is about 1.966. The row allows
// a few ulps because the factor passes through log and exp.
const double FRAMA_5 = 1.5 * FRAMA_A + (1 - FRAMA_A) * 2.0;

// Jma(2, phase, 1) over 10, 20: beta = alpha = 0.45 / 2.45.
double jma_second(double ratio) {
    // The 0.45 is multiplied by the period less one, which is 1 for period 2, so beta is about
    // 0.1837.
    const double beta = 0.45 / (0.45 + 2.0);
    // The power is 1 in the rows that use this helper; with a higher power alpha would no longer
    // equal beta.
    const double alpha = beta;
    // The first price, 10, seeds this stage, so e0 is about 18.163.
    const double e0 = 20 * (1 - alpha) + alpha * 10;
    // The 0.0 is this stage's state after the first price. For e0 of 18.163 the result is about
    // 1.499.
    const double e1 = (20 - e0) * (1 - beta) + beta * 0.0;
    // The first 0.0 is the previous e2 and the 10 is the previous output. With a ratio of 1.5 the
    // bracket is about 10.412, e2 about 6.939 and the returned value about 16.939.
    const double e2 = (alpha * alpha) * 0.0 + (1 - alpha) * ((1 - alpha) * ((e0 + ratio * e1) - 10));
    return 10 + e2;
}

// McGinleyDynamic(2) seeded at 5, then 10: r = 2.
const double MCGINLEY_10 = 5.0 + (10.0 - 5.0) / (((2.0 * 2.0) * (2.0 * 2.0)) * (2.0 * 0.6));

// HoltWinters(0.5, 0.1) over 10, 12, 13.
const double HW_LEVEL_3 = 13 * 0.5 + (12.0 + 2.0) * (1 - 0.5);
// The second price sets the level to 12 and the trend to 12 - 10 = 2. The third gives a level of
// 13.5 and a trend of 1.8 + 0.15 = 1.95, so the forecast in the table is 15.45.
const double HW_TREND_3 = 2.0 * (1 - 0.1) + 0.1 * (HW_LEVEL_3 - 12.0);

// Parameters are given in each kind's own order, and a refusal row needs no inputs because
// building the kind already fails. The two extreme Jma phases pin both ends of the ratio, phase /
// 100 + 1.5: 1000 would give 11.5 and is held at 2.5, while -100 gives 0.5. McGinleyDynamic seeds
// on the mean of 4 and 6, but a seed of -1 is then held even when a positive price follows.
const Example ADAPTIVE[] = {
    // The 4th ring (5, 5, 5) is flat: no volatility, so the slow constant squared.
    {.name = "KamaStartsFromTheOldestPriceOfTheFirstRing", .kind = "Kama", .params = {2, 2, 3},
     .inputs = prices({1, 5, 5, 5}), .values = {none, none, KAMA_3, KAMA_4}, .warmup = 3},
    {.name = "KamaFastNotBelowSlow", .kind = "Kama", .params = {3, 7, 7},
     .refusal = "Kama: invalid period: KAMA fast period must be strictly less than slow"},
    {.name = "KamaZeroPeriod", .kind = "Kama", .params = {3, 0, 14}, .refusal = "Kama: period must be greater than zero"},
    {.name = "FramaAdaptsToTheFractalDimension", .kind = "Frama", .params = {4}, .inputs = prices({1, 2, 1, 2, 1.5}),
     .values = {none, none, none, 2.0, FRAMA_5}, .warmup = 4, .ulps = 4},
    // Two one-price halves have no range, so the factor stays at 0.01.
    {.name = "FramaTwoUsesTheLeastFactor", .kind = "Frama", .params = {2}, .inputs = prices({10, 20, 30}),
     .values = {none, 20.0, 30 * 0.01 + (1 - 0.01) * 20.0}, .warmup = 2},
    {.name = "FramaOddPeriod", .kind = "Frama", .params = {15}, .refusal = "Frama: invalid period: FRAMA period must be even"},
    {.name = "FramaPeriodOne", .kind = "Frama", .params = {1},
     .refusal = "Frama: invalid period: FRAMA period must be at least 2"},
    {.name = "FramaZeroPeriod", .kind = "Frama", .params = {0}, .refusal = "Frama: period must be greater than zero"},
    {.name = "JmaFirstPriceUnchanged", .kind = "Jma", .params = {7, 0, 2}, .inputs = prices({NaN, 10}),
     .values = {none, 10.0}, .warmup = 1},
    {.name = "JmaPhaseZero", .kind = "Jma", .params = {2, 0, 1}, .inputs = prices({10, 20}), .values = {10.0, jma_second(1.5)}},
    {.name = "JmaPhaseRatioAtMostTwoAndAHalf", .kind = "Jma", .params = {2, 1000, 1}, .inputs = prices({10, 20}),
     .values = {10.0, jma_second(2.5)}},
    {.name = "JmaPhaseRatioAtLeastOneHalf", .kind = "Jma", .params = {2, -100, 1}, .inputs = prices({10, 20}),
     .values = {10.0, jma_second(0.5)}},
    {.name = "JmaInfinitePhase", .kind = "Jma", .params = {7, Inf, 2},
     .refusal = "Jma: invalid period: JMA phase must be a finite value"},
    {.name = "JmaPowerFive", .kind = "Jma", .params = {7, 0, 5}, .refusal = "Jma: invalid period: JMA power must be in 1..=4"},
    {.name = "JmaPowerZero", .kind = "Jma", .params = {7, 0, 0}, .refusal = "Jma: invalid period: JMA power must be in 1..=4"},
    {.name = "JmaFractionalPower", .kind = "Jma", .params = {7, 0, 2.5},
     .refusal = "Jma: parameter 2 must be a non-negative whole number, got 2.5"},
    {.name = "McGinleyDynamicKeepsItsValueOnNonPositivePrices", .kind = "McGinleyDynamic", .params = {2},
     .inputs = prices({4, 6, 0, -3, 10}), .values = {none, 5.0, 5.0, 5.0, MCGINLEY_10}, .warmup = 2},
    {.name = "McGinleyDynamicSeedsOnAnyPrice", .kind = "McGinleyDynamic", .params = {2}, .inputs = prices({-4, 2, 3}),
     .values = {none, -1.0, -1.0}},
    {.name = "HoltWintersForecasts", .kind = "HoltWinters", .params = {0.5, 0.1}, .inputs = prices({10, 12, 13}),
     .values = {none, 14.0, HW_LEVEL_3 + HW_TREND_3}, .warmup = 2},
    {.name = "HoltWintersAlphaAndBetaOne", .kind = "HoltWinters", .params = {1, 1}, .warmup = 2},
    {.name = "HoltWintersZeroAlpha", .kind = "HoltWinters", .params = {0, 0.1},
     .refusal = "HoltWinters: invalid period: HoltWinters alpha must be in (0.0, 1.0]"},
    {.name = "HoltWintersNaNAlpha", .kind = "HoltWinters", .params = {NaN, 0.1},
     .refusal = "HoltWinters: invalid period: HoltWinters alpha must be in (0.0, 1.0]"},
    {.name = "HoltWintersBetaAboveOne", .kind = "HoltWinters", .params = {0.5, 1.5},
     .refusal = "HoltWinters: invalid period: HoltWinters beta must be in (0.0, 1.0]"},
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

// Each row runs as a test of its own. GoogleTest needs the names from example_name to be unique
// within this suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AdaptiveAverages, KindExample, ::testing::ValuesIn(ADAPTIVE), example_name);

}  // namespace trend_adaptive_test
}  // namespace tarvex::indicators::testing
