// Worked examples of the Awesome, Alligator and Elder oscillators, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_awesome_alligator_elder_test {

// The median of 11 and 9 is 10 for each candle, so averages of any length agree and their
// difference is exactly 0. Eight candles with a slow period of 7 leave two readings to check.
std::vector<Input> candles_11_9(int count) {
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) out.push_back(candle(10, 11, 9, 10));
    return out;
}

// Two candles around a price without a candle in between, which changes nothing.
std::vector<Input> with_gap(std::vector<Input> inputs, size_t at) {
    // The vector was taken by value, so the caller's copy keeps its length. The position must not
    // exceed the size. A price of 500 is far from the medians 2, 4 and 8, so counting it would
    // visibly shift the expected 1 and 2.
    inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(at), price(500));
    return inputs;
}

// Medians 2, 4, 8, 16 give the awesome values (1, 2) none, 1, 2, 4.
const std::vector<Input> DOUBLING_MEDIANS = flat_candles({2, 4, 8, 16});

// ElderImpulse(1, 1, 2, 2): the trend is the price; the slow and signal lines have factor 2/3.
const std::vector<Input> IMPULSE_PRICES = prices({1, 2, 4, 8, 7, 6.9});

const Example AWESOME_ALLIGATOR_ELDER[] = {
    {.name = "AwesomeOscillatorFlatMedianReadsZero", .kind = "AwesomeOscillator", .params = {3, 7},
     .inputs = candles_11_9(8), .values = {none, none, none, none, none, none, 0.0, 0.0}, .warmup = 7},
    {.name = "AwesomeOscillatorIgnoresInputWithoutCandle", .kind = "AwesomeOscillator", .params = {1, 2},
     .inputs = with_gap(candles({{0, 3, 1, 0}, {0, 5, 3, 0}, {0, 9, 7, 0}}), 1),
     .values = {none, none, 1.0, 2.0}, .warmup = 2},
    {.name = "AwesomeOscillatorFastNotBelowSlow", .kind = "AwesomeOscillator", .params = {7, 7},
     .refusal = "AwesomeOscillator: invalid period: AO fast period must be strictly less than slow"},
    {.name = "AwesomeOscillatorZeroPeriod", .kind = "AwesomeOscillator", .params = {0, 0},
     .refusal = "AwesomeOscillator: period must be greater than zero"},
    // Lips (1) is the median, teeth (2) and jaw (3) smooth it; the value is the jaw.
    {.name = "AlligatorLines", .kind = "Alligator", .params = {3, 2, 1}, .inputs = flat_candles({1, 2, 3, 5}),
     .values = {none, none, 2.0, 3.0}, .fields = std::vector<IndicatorOutput>{{"jaw", 3.0}, {"teeth", 3.625}, {"lips", 5.0}},
     .warmup = 3},
    {.name = "AlligatorExampleWarmup", .kind = "Alligator", .params = {13, 8, 5}, .warmup = 13},
    {.name = "AlligatorMedianDoesNotOverflow", .kind = "Alligator", .params = {1, 1, 1},
     .inputs = candles({{1.6e308, 1.7e308, 1.5e308, 1.6e308}}), .values = {1.7e308 * 0.5 + 1.5e308 * 0.5}},
    {.name = "AwesomeOscillatorHistogramLag", .kind = "AwesomeOscillatorHistogram", .params = {1, 2, 1},
     .inputs = DOUBLING_MEDIANS, .values = {none, none, 1.0, 2.0}, .warmup = 3},
    {.name = "AwesomeOscillatorHistogramExampleWarmup", .kind = "AwesomeOscillatorHistogram", .params = {3, 7, 14},
     .warmup = 21},
    {.name = "AwesomeOscillatorHistogramFastNotBelowSlow", .kind = "AwesomeOscillatorHistogram", .params = {7, 3, 14},
     .refusal = "AwesomeOscillatorHistogram: invalid period: AwesomeOscillatorHistogram fast must be strictly less than slow"},
    {.name = "AwesomeOscillatorHistogramZeroLag", .kind = "AwesomeOscillatorHistogram", .params = {3, 7, 0},
     .refusal = "AwesomeOscillatorHistogram: period must be greater than zero"},
    {.name = "AcceleratorOscillatorSmall", .kind = "AcceleratorOscillator", .params = {1, 2, 2},
     .inputs = DOUBLING_MEDIANS, .values = {none, none, 0.5, 1.0}, .warmup = 3},
    // The awesome oscillator's rules come before the signal period's.
    {.name = "AcceleratorOscillatorReportsTheAwesomeText", .kind = "AcceleratorOscillator", .params = {3, 3, 0},
     .refusal = "AcceleratorOscillator: invalid period: AO fast period must be strictly less than slow"},
    {.name = "AcceleratorOscillatorZeroSignal", .kind = "AcceleratorOscillator", .params = {3, 7, 0},
     .refusal = "AcceleratorOscillator: period must be greater than zero"},
    {.name = "GatorOscillatorDistances", .kind = "GatorOscillator", .params = {3, 2, 1}, .inputs = flat_candles({1, 2, 3, 5}),
     .values = {none, none, 0.25, 0.625}, .fields = std::vector<IndicatorOutput>{{"upper", 0.625}, {"lower", -1.375}},
     .warmup = 3},
    {.name = "GatorOscillatorZeroPeriod", .kind = "GatorOscillator", .params = {0, 8, 5},
     .refusal = "GatorOscillator: period must be greater than zero"},
    // Both rose, both fell, then the histogram rose while the trend fell.
    {.name = "ElderImpulseDirections", .kind = "ElderImpulse", .params = {1, 1, 2, 2}, .inputs = IMPULSE_PRICES,
     .values = {none, none, none, 1.0, -1.0, 0.0}, .warmup = 4},
    {.name = "ElderImpulseExampleWarmup", .kind = "ElderImpulse", .params = {13, 12, 26, 9}, .warmup = 35},
    {.name = "ElderImpulseZeroTrend", .kind = "ElderImpulse", .params = {0, 12, 26, 9},
     .refusal = "ElderImpulse: period must be greater than zero"},
    {.name = "ElderImpulseFastNotBelowSlow", .kind = "ElderImpulse", .params = {13, 26, 12, 9},
     .refusal = "ElderImpulse: invalid period: fast period must be strictly less than slow period"},
    // A candle whose close is NaN steps nothing: the average seeds on 10 and 12.
    {.name = "ElderRaySkipsANaNClose", .kind = "ElderRay", .params = {2},
     .inputs = candles({{0, 12, 8, 10}, {0, 1, 1, NaN}, {0, 14, 9, 12}}), .values = {none, none, 3.0},
     .fields = std::vector<IndicatorOutput>{{"bull_power", 3.0}, {"bear_power", -2.0}}, .warmup = 2},
    {.name = "ElderRayZeroPeriod", .kind = "ElderRay", .params = {0}, .refusal = "ElderRay: period must be greater than zero"},
    {.name = "AlligatorZeroPeriod", .kind = "Alligator", .params = {13, 0, 5},
     .refusal = "Alligator: period must be greater than zero"},
};

// The prefix makes the suite AwesomeAlligatorElder/KindExample, which stays distinct from the
// plain AwesomeAlligatorElder suite below while a filter on the common start selects both.
INSTANTIATE_TEST_SUITE_P(AwesomeAlligatorElder, KindExample, ::testing::ValuesIn(AWESOME_ALLIGATOR_ELDER),
                         example_name);

// The table pins a few exact distances; this test checks that the signs hold whichever way the
// three lines are ordered.
TEST(AwesomeAlligatorElder, GatorUpperNeverNegativeAndLowerNeverPositive) {
    // The jaw period, 5, is the longest of the three and so decides when the first value appears.
    IndicatorBox gator = build_example({.kind = "GatorOscillator", .params = {5, 3, 2}});
    for (int i = 0; i < 200; ++i) {
        // The price stays between 80 and 120. The quick sine turns about every 21 candles in a
        // full cycle and the slow cosine changes its strength, so the lines cross in both
        // directions and a distance without its absolute value would change sign.
        const double mid = 100.0 + 20.0 * std::sin(0.3 * i) * std::cos(0.05 * i);
        // The test is for the presence of a value, not for its being nonzero, so a reading of 0 is
        // still checked. Only the candles before the jaw is seeded are skipped.
        if (!gator->update(candle(mid, mid + 1, mid - 1, mid).record())) continue;
        const IndicatorOutputs fields = gator->outputs();
        // This must stop the test on failure, since the next two lines index both components.
        ASSERT_EQ(fields.size(), 2u);
        // Index 0 is "upper" and index 1 is "lower", the order the GatorOscillatorDistances row
        // fixes.
        EXPECT_GE(fields[0].value, 0.0);
        EXPECT_LE(fields[1].value, 0.0);
    }
}

}  // namespace trend_awesome_alligator_elder_test
}  // namespace tarvex::indicators::testing
