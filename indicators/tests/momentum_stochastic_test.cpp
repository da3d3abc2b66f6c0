// Worked examples of the stochastic oscillators, one row per kind and case.
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace momentum_stochastic_test {

// (open, high, low, close)
const std::vector<Input> FIVE = candles({{1, 3, 1, 2}, {2, 4, 2, 3}, {3, 5, 2, 5}, {5, 6, 4, 4}, {4, 5, 3, 3}});
// Copies FIVE and adds a candle, leaving FIVE unchanged for the other rows. SmiTwoTwoTwo has a
// warm-up of 4, so the sixth candle gives it a third value to compare. FIVE must stay defined
// above the table: objects in one source file are initialised in order, and the table calls this
// function while it is being built.
std::vector<Input> six() {
    std::vector<Input> out = FIVE;
    out.push_back(candle(3, 4, 2, 2));
    return out;
}

// For periods 2 and 2 the closes of FIVE sit at 66.67, 100, 50 and 0 percent of their two-candle
// ranges. KasePermissionStochastic smooths these: its average starts at 83.33, the mean of the
// first two, then moves two thirds of the way to each new reading, giving 61.11 and 20.37. Smi
// measures from the middle of the range instead: a close of 3 in the range 1 to 4 is 0.5 above
// 2.5, and 0.5 / 1.5 reads 33.33.
const Example STOCHASTICS[] = {
    // At the second candle %K is 66.66666666666667, but %D does not exist yet.
    {.name = "StochasticTwoTwo", .kind = "Stochastic", .params = {2, 2}, .inputs = FIVE,
     .values = {none, none, 100.0, 50.0, 0.0}, .fields = std::vector<IndicatorOutput>{{"k", 0.0}, {"d", 25.0}},
     .warmup = 3},
    {.name = "StochasticFlatRangeReadsFifty", .kind = "Stochastic", .params = {3, 1}, .inputs = flat_candles({4, 4, 4, 4}),
     .values = {none, none, 50.0, 50.0}, .warmup = 3},
    {.name = "StochasticExampleWarmup", .kind = "Stochastic", .params = {3, 7}, .warmup = 9},
    {.name = "StochasticZeroD", .kind = "Stochastic", .params = {14, 0}, .refusal = "Stochastic: period must be greater than zero"},
    {.name = "SmiTwoOneOne", .kind = "Smi", .params = {2, 1, 1}, .inputs = FIVE,
     .values = {none, 33.333333333333336, 100.0, 0.0, -100.0}, .warmup = 2},
    {.name = "SmiTwoTwoTwo", .kind = "Smi", .params = {2, 2, 2}, .inputs = six(),
     .values = {none, none, none, 40.00000000000001, -22.72727272727272, -62.99212598425196}, .warmup = 4},
    // The smoothed range is 0 and there is no earlier value to repeat.
    {.name = "SmiFlatRangeHasNoValue", .kind = "Smi", .params = {1, 1, 1}, .inputs = flat_candles({4, 5, 6}),
     .values = {none, none, none}},
    {.name = "SmiRepeatsItsLastValueOverAFlatRange", .kind = "Smi", .params = {1, 1, 1},
     .inputs = {candle(1, 3, 1, 3), candle(2, 2, 2, 2)}, .values = {100.0, 100.0}},
    {.name = "SmiZeroPeriod", .kind = "Smi", .params = {0, 7, 14}, .refusal = "Smi: period must be greater than zero"},
    {.name = "KasePermissionStochasticTwoTwo", .kind = "KasePermissionStochastic", .params = {2, 2}, .inputs = FIVE,
     .values = {none, none, none, 61.111111111111114, 20.370370370370374},
     .fields = std::vector<IndicatorOutput>{{"fast", 20.370370370370374}, {"slow", 37.65432098765433}}, .warmup = 4},
    {.name = "KasePermissionStochasticZeroSmoothing", .kind = "KasePermissionStochastic", .params = {3, 0},
     .refusal = "KasePermissionStochastic: period must be greater than zero"},
    {.name = "StochasticCciTwo", .kind = "StochasticCci", .params = {2}, .inputs = FIVE,
     .values = {none, none, 50.0, 0.0, 0.0}, .warmup = 3},
    {.name = "StochasticCciZeroPeriod", .kind = "StochasticCci", .params = {0},
     .refusal = "StochasticCci: period must be greater than zero"},
    {.name = "StcOneTwoTwo", .kind = "Stc", .params = {1, 2, 2, 0.5}, .inputs = prices({1, 2, 4, 3, 5, 6, 4, 3}),
     .values = {none, none, none, 0.0, 50.0, 25.0, 12.5, 6.25}, .warmup = 4},
    {.name = "StcExampleWarmup", .kind = "Stc", .params = {10, 23, 10, 0.5}, .warmup = 41},
    {.name = "StcFactorOneAccepted", .kind = "Stc", .params = {10, 23, 10, 1}, .warmup = 41},
    // Zeros first, then the order of the periods, then the factor.
    {.name = "StcZeroBeforeOrder", .kind = "Stc", .params = {10, 10, 0, 2}, .refusal = "Stc: period must be greater than zero"},
    {.name = "StcOrderBeforeFactor", .kind = "Stc", .params = {23, 10, 10, 2},
     .refusal = "Stc: invalid period: STC fast period must be strictly less than slow"},
    {.name = "StcFactorAboveOne", .kind = "Stc", .params = {10, 23, 10, 1.5},
     .refusal = "Stc: invalid period: STC factor must be a finite value in (0, 1]"},
    {.name = "StcFactorZero", .kind = "Stc", .params = {10, 23, 10, 0},
     .refusal = "Stc: invalid period: STC factor must be a finite value in (0, 1]"},
    {.name = "StcFactorNaN", .kind = "Stc", .params = {10, 23, 10, NaN},
     .refusal = "Stc: invalid period: STC factor must be a finite value in (0, 1]"},
};

// The Stc refusal rows break several rules at once on purpose, so they fix which message wins and
// not just that the parameters are refused.
INSTANTIATE_TEST_SUITE_P(StochasticOscillators, KindExample, ::testing::ValuesIn(STOCHASTICS), example_name);

// The table row lists the fields once, with the values they have after the last candle; this test
// follows the signal through the whole series.
TEST(StochasticOscillators, StochasticSignalAtEveryValue) {
    auto stochastic = create_indicator("Stochastic", std::vector<double>{2, 2}, std::nullopt);
    // Stops the test here on a refusal, because the loop below dereferences the result.
    ASSERT_TRUE(stochastic.has_value());
    std::vector<double> d;
    // The outputs are read only after an update that returned a value; index 1 is "d", after "k".
    for (const Input& input : FIVE)
        if ((*stochastic)->update(input.record())) d.push_back((*stochastic)->outputs()[1].value);
    // Comparing whole vectors also checks that exactly three values came. Each is the mean of two
    // neighbouring %K readings: (66.67 + 100) / 2, (100 + 50) / 2 and (50 + 0) / 2.
    EXPECT_EQ(d, (std::vector<double>{83.33333333333334, 75.0, 25.0}));
}

}  // namespace momentum_stochastic_test
}  // namespace tarvex::indicators::testing
