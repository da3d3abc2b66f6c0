// Worked examples of the MACD, PPO and APO oscillators, one row per kind and case.
#include <cmath>
#include <utility>
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace trend_macd_test {

// Macd(1, 2, 2) over 1, 2, 4: the fast line is the price, the slow one seeds at 1.5.
const double SLOW_3 = std::fma(2.0 / 3.0, 4.0, (1.0 - 2.0 / 3.0) * 1.5);
// The slow line is 0.5 + 2.6667, about 3.1667, which leaves about 0.8333.
const double MACD_3 = 4.0 - SLOW_3;
// The signal of period 2 seeds on the mean of its first two inputs. The earlier one is 2 - 1.5 =
// 0.5, so the signal is about 0.6667 and the histogram about 0.1667.
const double SIGNAL_3 = (0.5 + MACD_3) / 2;
// The order macd, signal, histogram is part of what the rows compare. This vector is built at
// start-up, in order of definition within the file, so it has to stay above the MACD table that
// copies it.
const std::vector<IndicatorOutput> MACD_FIELDS_3 = {
    {"macd", MACD_3}, {"signal", SIGNAL_3}, {"histogram", MACD_3 - SIGNAL_3}};

// Ppo(1, 2) and Apo(1, 2) over 1, 3, 5: the slow average seeds at 2, then steps to SLOW_PPO_3.
const double SLOW_PPO_3 = std::fma(2.0 / 3.0, 5.0, (1.0 - 2.0 / 3.0) * 2.0);
// The slow average is 4, so the result is 1 * 100 / 4 = 25. Multiplying before dividing matters,
// since the other order can round to a different last bit.
const double PPO_3 = ((5.0 - SLOW_PPO_3) * 100) / SLOW_PPO_3;
// The 50.0 is the reading at the second price, (3 - 2) * 100 / 2. The signal is therefore 37.5 and
// the histogram 25 - 37.5 = -12.5.
const double PPO_SIGNAL_3 = (50.0 + PPO_3) / 2;

// VolumeWeightedMacd(1, 2, 1) over closes 1, 3, 5 with volumes 1, 1, 2.
const double VW_MACD_3 = 5.0 - 13.0 / 3.0;

// Some rows break two rules at once to fix which refusal is reported: periods 26, 12 with signal 0
// report the zero period, and a bad MacdExt type code is reported before a missing parameter. The
// alias rows expect MacdIndicator, not Macd, in the refusal text. In MacdExtSimpleLines the slow
// means are 1.5 and 3, so the values are 2 - 1.5 and 4 - 3. A slow average of 0 makes Ppo read 0
// instead of dividing by it.
const Example MACD[] = {
    {.name = "MacdIndicatorSmall", .kind = "MacdIndicator", .params = {1, 2, 2}, .inputs = prices({1, 2, 4}),
     .values = {none, none, MACD_3}, .fields = MACD_FIELDS_3, .warmup = 3},
    // A refused price steps nothing: the next price continues from the untouched averages.
    {.name = "MacdIndicatorNaNStepsNothing", .kind = "MacdIndicator", .params = {1, 2, 2},
     .inputs = prices({1, 2, NaN, 4}), .values = {none, none, none, MACD_3}, .fields = MACD_FIELDS_3},
    {.name = "MacdIndicatorExampleWarmup", .kind = "MacdIndicator", .params = {12, 26, 9}, .warmup = 34},
    {.name = "MacdAliasBuildsMacdIndicator", .kind = "Macd", .params = {1, 2, 2}, .inputs = prices({1, 2, 4}),
     .values = {none, none, MACD_3}, .fields = MACD_FIELDS_3},
    {.name = "MacdAliasMissingParameter", .kind = "Macd", .refusal = "MacdIndicator: missing parameter 0"},
    {.name = "MacdAliasFastNotBelowSlow", .kind = "Macd", .params = {26, 26, 9},
     .refusal = "MacdIndicator: invalid period: fast period must be strictly less than slow period"},
    {.name = "MacdFixExampleWarmup", .kind = "MacdFix", .params = {9}, .warmup = 34},
    {.name = "MacdFixZeroSignal", .kind = "MacdFix", .params = {0}, .refusal = "MacdFix: period must be greater than zero"},
    {.name = "MacdExtSimpleLines", .kind = "MacdExt", .params = {1, 0, 2, 0, 1, 0}, .inputs = prices({1, 2, 4}),
     .values = {none, 0.5, 1.0}, .fields = std::vector<IndicatorOutput>{{"macd", 1.0}, {"signal", 1.0}, {"histogram", 0.0}},
     .warmup = 2},
    {.name = "MacdExtExampleWarmup", .kind = "MacdExt", .params = {12, 0, 26, 0, 9, 0}, .warmup = 34},
    // A triple exponential fast line (warm-up 3 * 2 - 2 = 4) outlasts a simple slow line of 3. On
    // a straight line the triple exponential has no lag and the simple mean lags by one.
    {.name = "MacdExtSlowerFastLineSetsTheWarmup", .kind = "MacdExt", .params = {2, 4, 3, 0, 2, 0},
     .inputs = prices({1, 2, 3, 4, 5, 6}), .values = {none, none, none, none, 1.0, 1.0}, .warmup = 5},
    {.name = "MacdExtBadTypeCode", .kind = "MacdExt", .params = {12, 6, 26, 0, 9, 0},
     .refusal = "MacdExt: invalid period: unsupported moving-average type code (expected 0..=5)"},
    {.name = "MacdExtTypeCodeBeforeMissingParameters", .kind = "MacdExt", .params = {12, 9},
     .refusal = "MacdExt: invalid period: unsupported moving-average type code (expected 0..=5)"},
    {.name = "MacdExtSlowTypeCodeBeforeMissingSignal", .kind = "MacdExt", .params = {12, 0, 26, 7},
     .refusal = "MacdExt: invalid period: unsupported moving-average type code (expected 0..=5)"},
    {.name = "MacdExtMissingSlowPeriod", .kind = "MacdExt", .params = {12, 0}, .refusal = "MacdExt: missing parameter 2"},
    {.name = "MacdExtFastNotBelowSlow", .kind = "MacdExt", .params = {12, 0, 12, 0, 9, 0},
     .refusal = "MacdExt: invalid period: fast period must be < slow period"},
    {.name = "MacdExtZeroSignal", .kind = "MacdExt", .params = {12, 0, 26, 0, 0, 0},
     .refusal = "MacdExt: period must be greater than zero"},
    {.name = "MacdHistogramSmall", .kind = "MacdHistogram", .params = {1, 2, 2}, .inputs = prices({1, 2, 4}),
     .values = {none, none, MACD_3 - SIGNAL_3}, .warmup = 3},
    {.name = "MacdHistogramFastNotBelowSlow", .kind = "MacdHistogram", .params = {7, 3, 14},
     .refusal = "MacdHistogram: invalid period: fast period must be strictly less than slow period"},
    // The input without a candle steps nothing.
    {.name = "VolumeWeightedMacdSmall", .kind = "VolumeWeightedMacd", .params = {1, 2, 1},
     .inputs = {candle(0, 0, 0, 1, 1), candle(0, 0, 0, 3, 1), price(100), candle(0, 0, 0, 5, 2)},
     .values = {none, 1.0, none, VW_MACD_3},
     .fields = std::vector<IndicatorOutput>{{"macd", VW_MACD_3}, {"signal", VW_MACD_3}, {"histogram", 0.0}}, .warmup = 2},
    {.name = "VolumeWeightedMacdFastNotBelowSlow", .kind = "VolumeWeightedMacd", .params = {7, 3, 14},
     .refusal = "VolumeWeightedMacd: invalid period: fast period must be strictly less than slow period"},
    {.name = "ZeroLagMacdExampleWarmup", .kind = "ZeroLagMacd", .params = {3, 7, 14}, .warmup = 29},
    // Periods 1 and 2 have no lag: macd is the price minus its exponential average of period 2.
    {.name = "ZeroLagMacdSmall", .kind = "ZeroLagMacd", .params = {1, 2, 1}, .inputs = prices({1, 2, 4}),
     .values = {none, 0.5, MACD_3}, .warmup = 2},
    {.name = "ZeroLagMacdFastNotBelowSlow", .kind = "ZeroLagMacd", .params = {7, 3, 14},
     .refusal = "ZeroLagMacd: invalid period: ZeroLagMACD fast period must be strictly less than slow"},
    {.name = "PpoSmall", .kind = "Ppo", .params = {1, 2}, .inputs = prices({1, 3, 5}), .values = {none, 50.0, PPO_3},
     .warmup = 2},
    {.name = "PpoZeroSlowReadsZero", .kind = "Ppo", .params = {1, 2}, .inputs = prices({0, 0, 0}),
     .values = {none, 0.0, 0.0}},
    {.name = "PpoFastNotBelowSlow", .kind = "Ppo", .params = {7, 3},
     .refusal = "Ppo: invalid period: PPO fast period must be < slow period"},
    {.name = "PpoHistogramSmall", .kind = "PpoHistogram", .params = {1, 2, 2}, .inputs = prices({1, 3, 5}),
     .values = {none, none, PPO_3 - PPO_SIGNAL_3}, .warmup = 3},
    // The signal period is tested before the fast and slow ones.
    {.name = "PpoHistogramTestsSignalFirst", .kind = "PpoHistogram", .params = {7, 3, 0},
     .refusal = "PpoHistogram: period must be greater than zero"},
    {.name = "PpoHistogramFastNotBelowSlow", .kind = "PpoHistogram", .params = {7, 3, 14},
     .refusal = "PpoHistogram: invalid period: PPO fast period must be < slow period"},
    {.name = "ApoSmall", .kind = "Apo", .params = {1, 2}, .inputs = prices({1, 3, 5}), .values = {none, 1.0, 5.0 - SLOW_PPO_3},
     .warmup = 2},
    {.name = "ApoFastNotBelowSlow", .kind = "Apo", .params = {3, 3},
     .refusal = "Apo: invalid period: APO fast period must be strictly less than slow"},
    {.name = "MacdIndicatorZeroSignal", .kind = "MacdIndicator", .params = {26, 12, 0},
     .refusal = "MacdIndicator: period must be greater than zero"},
};

// The suite is named MacdOscillators/KindExample, so it does not collide with the plain
// MacdOscillators tests below.
INSTANTIATE_TEST_SUITE_P(MacdOscillators, KindExample, ::testing::ValuesIn(MACD), example_name);

// Eighty prices outlast the 34 that periods 12, 26 and 9 need, leaving 47 values to compare. The
// sine makes the lines cross and the small rise keeps its cycles from repeating the same levels.
std::vector<Input> varied_prices() {
    std::vector<Input> out;
    for (int i = 0; i < 80; ++i) out.push_back(price(100.0 + 9.0 * std::sin(0.4 * i) + 0.05 * i));
    return out;
}

// Values and components after every input, for comparing two kinds input by input.
std::vector<std::pair<std::optional<double>, std::vector<IndicatorOutput>>> trace(const Example& row) {
    // Each call builds a fresh indicator, so two traces share no state and differ only by their
    // rows.
    IndicatorBox indicator = build_example(row);
    std::vector<std::pair<std::optional<double>, std::vector<IndicatorOutput>>> out;
    // The temporary vector is bound directly by the loop, which keeps it alive until the loop
    // ends.
    for (const Input& input : varied_prices()) {
        const auto value = indicator->update(input.record());
        // The components are read only after an update that gave a value. Warm-up steps are
        // recorded with an empty list, so two kinds must also agree on when their first value
        // comes.
        const IndicatorOutputs fields = value ? indicator->outputs() : IndicatorOutputs();
        // Copying into a vector keeps this step's components apart from later updates and lets
        // whole traces be compared with ==.
        out.emplace_back(value, std::vector<IndicatorOutput>(fields.begin(), fields.end()));
    }
    return out;
}

// Type code 1 selects the exponential average. The comparison is exact, for macd, signal and
// histogram at each input, so both kinds have to seed and round in the same way.
TEST(MacdOscillators, MacdExtWithExponentialLinesIsMacdIndicator) {
    EXPECT_EQ(trace({.kind = "MacdExt", .params = {12, 1, 26, 1, 9, 1}}),
              trace({.kind = "MacdIndicator", .params = {12, 26, 9}}));
}

// The fixed stages step with 0.15 and 0.075 once seeded by the means of 12 and 26 prices.
TEST(MacdOscillators, MacdFixUsesItsFixedFactors) {
    const std::vector<Input> series = varied_prices();
    // Negative zero is the exact starting point for a sum: adding any number to it gives that
    // number back, including -0.0, which a start of 0.0 would turn into +0.0.
    double fast = -0.0, slow = -0.0;
    // Until index 11 fast holds a plain sum. Index 12 divides it by 12 to get the seed and takes
    // the first step at once; from index 13 on it holds the average itself.
    for (int i = 0; i < 26; ++i) {
        // The steps below use fma, which rounds once where a separate multiply and add would round
        // twice. The checks at the end are exact, so this form and the order of its operands
        // matter.
        if (i < 12) fast += series[i].price;
        else if (i == 12) fast = std::fma(0.15, series[i].price, 0.85 * (fast / 12));
        else fast = std::fma(0.15, series[i].price, 0.85 * fast);
        // The slow line only collects its sum here, because its seed needs all 26 prices.
        slow += series[i].price;
    }
    slow = slow / 26;
    // At the 26th price the fast line has already taken 14 steps, at indices 12 to 25, while the
    // slow line is still its plain mean.
    const double macd_26 = fast - slow;
    // Index 26 is the 27th price. The kept share is one less the factor: 0.85 here and 0.925 for
    // the slow line.
    const double fast_27 = std::fma(0.15, series[26].price, 0.85 * fast);
    // This is the slow line's first step after its seed, so this check is what exercises the
    // factor 0.075.
    const double macd_27 = fast_27 - std::fma(0.075, series[26].price, 0.925 * slow);
    // A signal period of 1 adds no delay, since 26 + 1 - 1 = 26, so the first value of the macd
    // line can be checked directly. The indicator is a temporary that lives until the end of this
    // statement, long enough for the run.
    const Results got = run_inputs(*build_example({.kind = "MacdFix", .params = {1}}), series);
    // Index 24 is the 25th price, one short of the warm-up. Together with the next line this fixes
    // exactly where values begin.
    EXPECT_EQ(got[24], none);
    EXPECT_EQ(got[25], macd_26);
    // A wrong factor for either line would show here, where both have taken at least one step.
    EXPECT_EQ(got[26], macd_27);
}

}  // namespace trend_macd_test
}  // namespace tarvex::indicators::testing
