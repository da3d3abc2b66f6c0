// Worked examples of the Ehlers smoothing and band filters: the super smoother, the high-pass,
// roofing and band-pass filters, the trendline, the cybernetic cycle and the empirical mode
// decomposition, built through the factory.
#include <cmath>

#include "cycle_series.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace cycle_filters_test {

using cycle_series::after_nones;
using cycle_series::constant;
using cycle_series::repeated;
using cycle_series::wave;

// A row gives a kind and its parameters, then expected values, a warm-up or a refusal text. Some
// rows check one another. SuperSmootherSkipsNonFinite puts NaN and Inf between the first three
// wave prices and still expects the first three wave values, so a refused price must leave the
// state alone. Decycler is the price less the high-pass value of the same period: the third wave
// price, 103, less -6.3169 gives 109.3169. Designated initialisers must follow the member order of
// Example, so a new row keeps name, kind, params, inputs, values, warmup, ulps in that order.
const Example FILTERS[] = {
    // The first two prices pass through; the third is c1 x mid(p3, p2) + c2 x p2 + c3 x p1.
    {.name = "SuperSmootherFirstValues", .kind = "SuperSmoother", .params = {14}, .inputs = wave(5),
     .values = {100.0, 105.75, 108.59640190141894, 109.70616384570573, 109.95257013046617}, .warmup = 1, .ulps = 4},
    // A constant input is returned exactly, not with the last-bit flicker of the rounded sum.
    {.name = "SuperSmootherConstantIsExact", .kind = "SuperSmoother", .params = {7}, .inputs = constant(27.31, 40),
     .values = repeated(27.31, 40)},
    {.name = "SuperSmootherSkipsNonFinite", .kind = "SuperSmoother", .params = {14},
     .inputs = prices({100, NaN, 105.75, Inf, 103}), .values = {100.0, none, 105.75, none, 108.59640190141894},
     .ulps = 4},
    {.name = "SuperSmootherZeroPeriod", .kind = "SuperSmoother", .params = {0},
     .refusal = "SuperSmoother: period must be greater than zero"},
    {.name = "HighpassFilterFirstValues", .kind = "HighpassFilter", .params = {14}, .inputs = wave(5),
     .values = {0.0, 0.0, -6.316938648018157, -2.8318241995365643, -7.105726207145453}, .warmup = 1, .ulps = 4},
    {.name = "HighpassFilterConstant", .kind = "HighpassFilter", .params = {14}, .inputs = constant(10, 8),
     .values = repeated(0.0, 8)},
    {.name = "HighpassFilterZeroPeriod", .kind = "HighpassFilter", .params = {0},
     .refusal = "HighpassFilter: period must be greater than zero"},
    {.name = "DecyclerConstant", .kind = "Decycler", .params = {14}, .inputs = constant(10, 8),
     .values = repeated(10.0, 8), .warmup = 1},
    {.name = "DecyclerFirstValues", .kind = "Decycler", .params = {14}, .inputs = wave(4),
     .values = {100.0, 105.75, 103.0 + 6.316938648018157, 108.75 + 2.8318241995365643}, .ulps = 4},
    {.name = "DecyclerOscillatorConstant", .kind = "DecyclerOscillator", .params = {3, 7}, .inputs = constant(10, 8),
     .values = repeated(0.0, 8), .warmup = 1},
    {.name = "DecyclerOscillatorEqualPeriods", .kind = "DecyclerOscillator", .params = {7, 7},
     .refusal = "DecyclerOscillator: invalid period: fast period must be strictly less than slow period"},
    {.name = "DecyclerOscillatorFastAboveSlow", .kind = "DecyclerOscillator", .params = {7, 3},
     .refusal = "DecyclerOscillator: invalid period: fast period must be strictly less than slow period"},
    {.name = "DecyclerOscillatorZeroFast", .kind = "DecyclerOscillator", .params = {0, 3},
     .refusal = "DecyclerOscillator: period must be greater than zero"},
    // The first price gives 0, the second the first one-pole value.
    {.name = "RoofingFilterFirstValues", .kind = "RoofingFilter", .params = {3, 7}, .inputs = wave(5),
     .values = {0.0, 3.881006010097547, 1.8682746497131721, 1.4973212319257803, 1.55545426205726}, .warmup = 1,
     .ulps = 4},
    {.name = "RoofingFilterEqualPeriods", .kind = "RoofingFilter", .params = {10, 10},
     .refusal = "RoofingFilter: invalid period: lp_period must be strictly less than hp_period"},
    {.name = "RoofingFilterZeroHighpass", .kind = "RoofingFilter", .params = {3, 0},
     .refusal = "RoofingFilter: period must be greater than zero"},
    {.name = "BandpassFilterFirstValues", .kind = "BandpassFilter", .params = {20, 0.3}, .inputs = wave(5),
     .values = {0.0, 0.0, 0.25909208104128634, 0.7093523758924377, 1.277492617406082}, .warmup = 1, .ulps = 4},
    {.name = "BandpassFilterConstant", .kind = "BandpassFilter", .params = {20, 0.3}, .inputs = constant(10, 8),
     .values = repeated(0.0, 8)},
    {.name = "BandpassFilterBandwidthNearOne", .kind = "BandpassFilter", .params = {20, 0.999}, .warmup = 1},
    {.name = "BandpassFilterBandwidthZero", .kind = "BandpassFilter", .params = {20, 0},
     .refusal = "BandpassFilter: invalid parameter: bandpass bandwidth must be in (0, 1)"},
    {.name = "BandpassFilterBandwidthNegativeZero", .kind = "BandpassFilter", .params = {20, -0.0},
     .refusal = "BandpassFilter: invalid parameter: bandpass bandwidth must be in (0, 1)"},
    {.name = "BandpassFilterBandwidthOne", .kind = "BandpassFilter", .params = {20, 1},
     .refusal = "BandpassFilter: invalid parameter: bandpass bandwidth must be in (0, 1)"},
    {.name = "BandpassFilterBandwidthNaN", .kind = "BandpassFilter", .params = {20, NaN},
     .refusal = "BandpassFilter: invalid parameter: bandpass bandwidth must be in (0, 1)"},
    {.name = "BandpassFilterBandwidthNegative", .kind = "BandpassFilter", .params = {20, -0.2},
     .refusal = "BandpassFilter: invalid parameter: bandpass bandwidth must be in (0, 1)"},
    // The period is checked before the bandwidth.
    {.name = "BandpassFilterZeroPeriodFirst", .kind = "BandpassFilter", .params = {0, 2},
     .refusal = "BandpassFilter: period must be greater than zero"},
    // 10, then (20 + (20 + (10 + 10))) x 0.25 with the missing price two back replaced by 20; the
    // seventh price is the first through the full formula.
    {.name = "InstantaneousTrendlineWorkedExample", .kind = "InstantaneousTrendline", .params = {14},
     .inputs = prices({10, 20}), .values = {10.0, 15.0}, .warmup = 1},
    {.name = "InstantaneousTrendlineFullFormula", .kind = "InstantaneousTrendline", .params = {14}, .inputs = wave(9),
     .values = {100.0, 102.875, 103.625, 105.125, 106.625, 106.0, 105.8927777777778, 106.20303703703708,
                105.4302444444445}},
    {.name = "InstantaneousTrendlineZeroPeriod", .kind = "InstantaneousTrendline", .params = {0},
     .refusal = "InstantaneousTrendline: period must be greater than zero"},
    {.name = "CyberneticCycleWorkedExample", .kind = "CyberneticCycle", .params = {14}, .inputs = wave(6),
     .values = {0.0, 2.875, -2.421111111111111, -2.7627037037037034, -2.861274074074073, -4.118518353909467},
     .warmup = 1},
    {.name = "CyberneticCycleConstant", .kind = "CyberneticCycle", .params = {14}, .inputs = constant(10, 8),
     .values = repeated(0.0, 8)},
    {.name = "EmpiricalModeDecompositionFirstValues", .kind = "EmpiricalModeDecomposition", .params = {10, 0.1},
     .inputs = wave(52),
     .values = after_nones(49, {0.12169499761890426, 0.15813986187001633, 0.17783466576226326}), .warmup = 50,
     .ulps = 8},
    // The fraction changes nothing but is checked.
    {.name = "EmpiricalModeDecompositionFractionOne", .kind = "EmpiricalModeDecomposition", .params = {10, 1},
     .inputs = wave(52),
     .values = after_nones(49, {0.12169499761890426, 0.15813986187001633, 0.17783466576226326}), .ulps = 8},
    {.name = "EmpiricalModeDecompositionConstant", .kind = "EmpiricalModeDecomposition", .params = {10, 0.1},
     .inputs = constant(10, 53), .values = after_nones(49, {0.0, 0.0, 0.0, 0.0})},
    {.name = "EmpiricalModeDecompositionLongPeriodWarmup", .kind = "EmpiricalModeDecomposition", .params = {40, 0.1},
     .warmup = 80},
    {.name = "EmpiricalModeDecompositionFractionZero", .kind = "EmpiricalModeDecomposition", .params = {20, 0},
     .refusal = "EmpiricalModeDecomposition: invalid period: fraction must be in (0, 1]"},
    {.name = "EmpiricalModeDecompositionFractionAboveOne", .kind = "EmpiricalModeDecomposition", .params = {20, 1.5},
     .refusal = "EmpiricalModeDecomposition: invalid period: fraction must be in (0, 1]"},
    {.name = "EmpiricalModeDecompositionFractionNaN", .kind = "EmpiricalModeDecomposition", .params = {20, NaN},
     .refusal = "EmpiricalModeDecomposition: invalid period: fraction must be in (0, 1]"},
};

// GoogleTest puts this prefix before the fixture name, so the filter EhlersFilters* selects the
// table rows and the tests below together. Instantiations of KindExample that are linked into one
// binary need different prefixes.
INSTANTIATE_TEST_SUITE_P(EhlersFilters, KindExample, ::testing::ValuesIn(FILTERS), example_name);

// A first value that needs 2n band-pass values or 50 turning points, whichever is later.
TEST(EhlersFilters, EmpiricalModeDecompositionFirstValueAtItsWarmup) {
    // The periods cover the three ways the two needs can meet: 2n is 20, 50 and 80, so the 50
    // turning points decide for 10, both agree for 25, and the band-pass values decide for 40.
    for (const double n : {10.0, 25.0, 40.0}) {
        const auto built = create_indicator("EmpiricalModeDecomposition", std::vector<double>{n, 0.1}, std::nullopt);
        // A fatal check, because the next line unwraps the result: the first star takes the
        // indicator pointer out of it, the second reaches the indicator.
        ASSERT_TRUE(built.has_value());
        // A hundred prices reach past the latest expected start, 80, so for each period the loop
        // sees both the empty stretch and the values after it.
        const Results got = run_inputs(**built, wave(100));
        // Both arguments are doubles because std::max deduces one type for the pair. The result
        // counts prices from one: 50, 50 and 80 for the three periods.
        const size_t first = static_cast<size_t>(std::max(2 * n, 50.0));
        // Index i holds the answer to price i + 1. For n = 10, indices 0 to 48 must be empty and
        // 49 onwards filled, the same start as after_nones(49, ...) in the table. Comparing the
        // two booleans catches a value that comes too early as well as one that is late or missing
        // further on.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].has_value(), i + 1 >= first) << n << " at " << i + 1;
    }
}

// Tiny periods make these filters unstable: their values overflow within a few hundred prices,
// stay in the state and are never returned.
TEST(EhlersFilters, UnstableFiltersStopReportingOnceTheyOverflow) {
    // Decycler gets the same period of 1 as HighpassFilter: it reports the price less the
    // high-pass value, so growth in the one carries over to the other.
    const struct {
        const char* kind;
        std::vector<double> params;
    } cases[] = {{"HighpassFilter", {1}}, {"BandpassFilter", {3, 0.5}}, {"Decycler", {1}}};
    for (const auto& c : cases) {
        // The checks below are the same for each case, so a failure message needs the kind to tell
        // which filter broke.
        SCOPED_TRACE(c.kind);
        const auto built = create_indicator(c.kind, c.params, std::nullopt);
        ASSERT_TRUE(built.has_value());
        // One instance takes the whole run, because the point is what its state does after the
        // overflow: the series is long enough for a reporting part and a silent tail.
        const Results got = run_inputs(**built, wave(1000));
        size_t reported = 0;
        for (const auto& v : got) {
            if (!v) continue;
            // Neither infinity nor NaN may be handed out even once, including at the very step
            // where the state overflows.
            EXPECT_TRUE(std::isfinite(*v));
            ++reported;
        }
        // Without a lower bound, a filter that never reported anything would pass, since the
        // finite check above would have had nothing to look at.
        EXPECT_GT(reported, 100u);
        // More than 100 of the 1000 answers must be empty, which a filter that never overflowed
        // would fail. The bounds are wide because the step of the overflow depends on each
        // filter's coefficients.
        EXPECT_LT(reported, 900u);
        // The last answer must be empty as well. A filter that cleared its state after the
        // overflow and started again could satisfy both counts, yet it could be reporting here.
        EXPECT_FALSE(got.back().has_value());
    }
}

}  // namespace cycle_filters_test
}  // namespace tarvex::indicators::testing
