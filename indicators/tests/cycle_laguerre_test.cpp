// Worked examples of the Laguerre filters and cycle stochastics: the adaptive Laguerre filter,
// the Laguerre RSI, the Ehlers stochastic, the autocorrelation periodogram and the correlation
// trend indicator, with the roofing constants that the two stochastics store.
#include <cmath>

#include "cycle_series.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/roofing_constants.hpp"

namespace tarvex::indicators::testing {
namespace cycle_laguerre_test {

using cycle_series::after_nones;
using cycle_series::constant;
using cycle_series::repeated;
using cycle_series::wave;

std::vector<Input> line(double start, double step, size_t n) {
    std::vector<Input> out;
    for (size_t i = 0; i < n; ++i) out.push_back(price(start + step * static_cast<double>(i)));
    return out;
}

// AdaptiveLaguerreFilterPeriodOne can be checked by hand: the second value is (12 + 20 + 20 + 10)
// / 6 and the fourth (15 + 22 + 24 + 10) / 6. Both ends of gamma's range are legal: at 1 the value
// stays at the neutral 50. The periodogram warms up in its maximum period plus 3, 51 for 48 and 14
// for 11. Its refusals fix the order of checks: a zero period first, then the averaging rule, then
// the smoother's, which 5 and 10 fail because the maximum must exceed the smoother length of 10.
const Example LAGUERRE[] = {
    {.name = "AdaptiveLaguerreFilterWorkedExample", .kind = "AdaptiveLaguerreFilter", .params = {3}, .inputs = wave(8),
     .values = {none, none, 101.74127416695269, 104.01114228375718, 105.20396018751894, 105.46555029477742,
                105.79272478375113, 105.79272478375113},
     .warmup = 3},
    // One error in the window: alpha stays 1 and the filter is (p + 2 p1 + 2 p2 + p3) / 6, the
    // missing earlier prices counting as the first.
    {.name = "AdaptiveLaguerreFilterPeriodOne", .kind = "AdaptiveLaguerreFilter", .params = {1},
     .inputs = prices({10, 12, 11, 15, 14}), .values = {10.0, 62.0 / 6, 65.0 / 6, 71.0 / 6, 13.0}, .warmup = 1},
    {.name = "AdaptiveLaguerreFilterZeroPeriod", .kind = "AdaptiveLaguerreFilter", .params = {0},
     .refusal = "AdaptiveLaguerreFilter: period must be greater than zero"},
    {.name = "LaguerreRsiWorkedExample", .kind = "LaguerreRsi", .params = {0.5}, .inputs = wave(6),
     .values = {50.0, 71.42857142857143, 62.0, 100.0, 84.10958904109589, 91.66312207571247}, .warmup = 1},
    {.name = "LaguerreRsiConstant", .kind = "LaguerreRsi", .params = {0.5}, .inputs = constant(7.3, 6),
     .values = repeated(50.0, 6)},
    // Every element takes the one before's old value: rising prices leave cd at 0.
    {.name = "LaguerreRsiGammaZeroRising", .kind = "LaguerreRsi", .params = {0}, .inputs = prices({1, 2, 3, 4, 5}),
     .values = {50.0, 100.0, 100.0, 100.0, 100.0}},
    {.name = "LaguerreRsiGammaOne", .kind = "LaguerreRsi", .params = {1}, .inputs = prices({1, 2, 3}),
     .values = {50.0, 50.0, 50.0}},
    {.name = "LaguerreRsiGammaNegative", .kind = "LaguerreRsi", .params = {-0.1},
     .refusal = "LaguerreRsi: invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    {.name = "LaguerreRsiGammaAboveOne", .kind = "LaguerreRsi", .params = {1.1},
     .refusal = "LaguerreRsi: invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    {.name = "LaguerreRsiGammaNaN", .kind = "LaguerreRsi", .params = {NaN},
     .refusal = "LaguerreRsi: invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    {.name = "LaguerreRsiGammaInfinite", .kind = "LaguerreRsi", .params = {Inf},
     .refusal = "LaguerreRsi: invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    // The stored roofing constants make this kind free of transcendental functions.
    {.name = "EhlersStochasticWorkedExample", .kind = "EhlersStochastic", .params = {5}, .inputs = wave(8),
     .values = {none, none, none, none, 0.8900658714555651, 0.03927346758579542, -0.9057594681419872, -1.0},
     .warmup = 5},
    {.name = "EhlersStochasticConstant", .kind = "EhlersStochastic", .params = {5}, .inputs = constant(10, 8),
     .values = after_nones(4, {0.0, 0.0, 0.0, 0.0})},
    {.name = "EhlersStochasticZeroPeriod", .kind = "EhlersStochastic", .params = {0},
     .refusal = "EhlersStochastic: period must be greater than zero"},
    {.name = "AutocorrelationPeriodogramFirstValues", .kind = "AutocorrelationPeriodogram", .params = {10, 48},
     .inputs = wave(53), .values = after_nones(50, {11.536711815289879, 11.521109689517633, 11.520599033565892}),
     .warmup = 51, .ulps = 64},
    {.name = "AutocorrelationPeriodogramSmallest", .kind = "AutocorrelationPeriodogram", .params = {4, 11},
     .inputs = wave(16), .values = after_nones(13, {10.160928575790676, 10.208731649473307, 10.571070762621163}),
     .warmup = 14, .ulps = 64},
    // No power builds up over a constant price: the value is m.
    {.name = "AutocorrelationPeriodogramConstant", .kind = "AutocorrelationPeriodogram", .params = {10, 48},
     .inputs = constant(10, 52), .values = after_nones(50, {10.0, 10.0})},
    {.name = "AutocorrelationPeriodogramMinimumAtAvgLength", .kind = "AutocorrelationPeriodogram", .params = {3, 48},
     .refusal = "AutocorrelationPeriodogram: invalid period: autocorrelation periodogram needs AvgLength < min_period < max_period"},
    {.name = "AutocorrelationPeriodogramEqualPeriods", .kind = "AutocorrelationPeriodogram", .params = {10, 10},
     .refusal = "AutocorrelationPeriodogram: invalid period: autocorrelation periodogram needs AvgLength < min_period < max_period"},
    // The averaging rule comes before the smoother's.
    {.name = "AutocorrelationPeriodogramMaximumAtSmoother", .kind = "AutocorrelationPeriodogram", .params = {5, 10},
     .refusal = "AutocorrelationPeriodogram: invalid period: lp_period must be strictly less than hp_period"},
    {.name = "AutocorrelationPeriodogramZeroMinimum", .kind = "AutocorrelationPeriodogram", .params = {0, 48},
     .refusal = "AutocorrelationPeriodogram: period must be greater than zero"},
    {.name = "CorrelationTrendIndicatorWorkedExample", .kind = "CorrelationTrendIndicator", .params = {5},
     .inputs = wave(7), .values = {none, none, none, none, 0.7136791021047098, -0.13461071762721294, 0.3571374662665915},
     .warmup = 5},
    {.name = "CorrelationTrendIndicatorRisingLine", .kind = "CorrelationTrendIndicator", .params = {5},
     .inputs = line(1.1, 0.3, 8), .values = after_nones(4, {1.0, 1.0, 1.0, 1.0})},
    {.name = "CorrelationTrendIndicatorFallingLine", .kind = "CorrelationTrendIndicator", .params = {5},
     .inputs = line(9.7, -0.3, 8), .values = after_nones(4, {-1.0, -1.0, -1.0, -1.0})},
    {.name = "CorrelationTrendIndicatorConstant", .kind = "CorrelationTrendIndicator", .params = {10},
     .inputs = constant(10, 11), .values = after_nones(9, {0.0, 0.0})},
    // A window whose sum does not divide back to its value still reads as flat.
    {.name = "CorrelationTrendIndicatorFlatWindowWithInexactMean", .kind = "CorrelationTrendIndicator",
     .params = {10}, .inputs = constant(0.1, 12), .values = after_nones(9, {0.0, 0.0, 0.0})},
    {.name = "CorrelationTrendIndicatorPeriodOne", .kind = "CorrelationTrendIndicator", .params = {1},
     .refusal = "CorrelationTrendIndicator: invalid period: CTI needs period >= 2"},
    {.name = "CorrelationTrendIndicatorPeriodZero", .kind = "CorrelationTrendIndicator", .params = {0},
     .refusal = "CorrelationTrendIndicator: invalid period: CTI needs period >= 2"},
};

// The table and the two tests below share this name, so one filter pattern,
// LaguerreAndCycleStochastics*, runs them all.
INSTANTIATE_TEST_SUITE_P(LaguerreAndCycleStochastics, KindExample, ::testing::ValuesIn(LAGUERRE), example_name);

// The stored constants are what the smoother and one-pole formulas give for the length 10 and
// the period 48 (within one unit in the last place, for a platform whose exp or cos rounds the
// other way).
TEST(LaguerreAndCycleStochastics, StoredRoofingConstantsAreTheFormulas) {
    // Recomputes the three coefficients from the length, for comparison with the stored ones. The
    // length and the coefficients are separate constants, so changing ROOFING_SMOOTHER_LENGTH
    // means new values for ROOFING_C1, ROOFING_C2 and ROOFING_C3 as well.
    const SuperSmootherStage smoother = SuperSmootherStage::for_length(ROOFING_SMOOTHER_LENGTH);
    // The last argument is the tolerance in units in the last place. The computed value is printed
    // on failure, which shows how far the stored constant is from it.
    EXPECT_TRUE(same_value(smoother.c1, ROOFING_C1, 1)) << smoother.c1;
    EXPECT_TRUE(same_value(smoother.c2, ROOFING_C2, 1)) << smoother.c2;
    EXPECT_TRUE(same_value(smoother.c3, ROOFING_C3, 1)) << smoother.c3;
    // The high-pass part has a single coefficient, tied to ROOFING_HIGHPASS_PERIOD in the same
    // way: a new period needs a new ROOFING_ALPHA_48.
    EXPECT_TRUE(same_value(RoofingStage::one_pole_alpha(ROOFING_HIGHPASS_PERIOD), ROOFING_ALPHA_48, 1));
}

TEST(LaguerreAndCycleStochastics, BoundedKindsStayInTheirRanges) {
    std::vector<Input> series;
    for (size_t i = 0; i < 400; ++i) {
        const double t = static_cast<double>(i);
        // A slow trend with a fast and a slow wave on top makes the windows see rises, falls and
        // turning points. The waves take away at most 6 from a base of 50 or more, so the prices
        // stay positive.
        series.push_back(price(50.0 + 0.03 * t + 4.0 * std::sin(t / 3.0) + 2.0 * std::sin(t / 11.0)));
    }
    const struct {
        const char* kind;
        std::vector<double> params;
        // Both bounds are inclusive. For the periodogram they repeat the two parameters, since its
        // value is a period between the minimum and the maximum it was given; the other ranges do
        // not depend on the parameters.
        double low, high;
    } cases[] = {{"LaguerreRsi", {0.5}, 0, 100},
                 {"EhlersStochastic", {14}, -1, 1},
                 {"AutocorrelationPeriodogram", {10, 48}, 10, 48},
                 {"AutocorrelationPeriodogram", {8, 300}, 8, 300},
                 {"CorrelationTrendIndicator", {14}, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new instance for each case, so that no state passes from one to the next, even for the
        // kind that appears twice.
        auto built = create_indicator(c.kind, c.params, std::nullopt);
        ASSERT_TRUE(built.has_value());
        // Counts the answers that hold a value, so that the range checks can't pass just because
        // there was nothing to check.
        size_t values = 0;
        for (const auto& v : run_inputs(**built, series)) {
            // Empty answers are skipped here without complaint; the count after the loop decides
            // whether there were too many of them.
            if (!v) continue;
            EXPECT_GE(*v, c.low);
            EXPECT_LE(*v, c.high);
            ++values;
        }
        // A warm-up of w leaves w - 1 prices without a value. LaguerreRsi, with warm-up 1, must
        // answer all 400 prices, and the periodogram with 10 and 48, with warm-up 51, must give
        // 350 values. This ties warmup() to what the indicator really does: a start at another
        // price or a gap later on changes the count.
        EXPECT_EQ(values, series.size() + 1 - (*built)->warmup());
    }
}

}  // namespace cycle_laguerre_test
}  // namespace tarvex::indicators::testing
