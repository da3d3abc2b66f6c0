// Worked examples of the Fisher transforms and the forecast oscillators.
#include <cmath>

#include "cycle_series.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace cycle_fisher_forecast_test {

using cycle_series::after_nones;
using cycle_series::constant;
using cycle_series::wave;

// 0.5 x ln(1999): the transform of the clamped extremes.
const double ONE_STEP = 0.5 * std::log(1999.0);

// Gives the prices 1, 2, ..., n. The newest price is always the highest so far, which pins the
// Fisher transform's raw value at 1, and there are no losses, which pins the RSI at 100. That is
// what makes ONE_STEP the expected value in FisherRsiRising.
std::vector<Input> rising(size_t n) {
    std::vector<Input> out;
    // Counting from 1 to n inclusive keeps the price 0 out of the series; with n = 0 the result is
    // empty.
    for (size_t i = 1; i <= n; ++i) out.push_back(price(static_cast<double>(i)));
    return out;
}

// FisherTransform has its first value at the period itself, FisherRsi one price later, because an
// RSI works on changes and the first price has none. The InverseFisherTransform values are
// tanh(scale x price): with scale 2 a price of 0.1 gives tanh(0.2) = 0.19737. The last price
// there, -1e308, doubles to a product beyond the range of double, and the answer must still be -1.
// A scale may be as small as the smallest subnormal, but zero, negative, NaN and infinite scales
// are refused.
const Example FISHER[] = {
    {.name = "FisherTransformWorkedExample", .kind = "FisherTransform", .params = {5}, .inputs = wave(8),
     .values = {none, none, none, none, 0.12319084955881868, -0.16120070666715536, 0.10463807879347348,
                0.1902442912889431},
     .warmup = 5, .ulps = 4},
    {.name = "FisherTransformConstant", .kind = "FisherTransform", .params = {3}, .inputs = constant(5, 5),
     .values = {none, none, 0.0, 0.0, 0.0}},
    {.name = "FisherTransformZeroPeriod", .kind = "FisherTransform", .params = {0},
     .refusal = "FisherTransform: period must be greater than zero"},
    {.name = "InverseFisherTransformValues", .kind = "InverseFisherTransform", .params = {2},
     .inputs = prices({0, 0.1, 1000, -1e308}), .values = {0.0, 0.197375320224904, 1.0, -1.0}, .warmup = 1,
     .ulps = 4},
    {.name = "InverseFisherTransformSmallestScale", .kind = "InverseFisherTransform", .params = {MIN_SUBNORMAL},
     .warmup = 1},
    {.name = "InverseFisherTransformScaleZero", .kind = "InverseFisherTransform", .params = {0},
     .refusal = "InverseFisherTransform: invalid period: scale must be a positive finite number"},
    {.name = "InverseFisherTransformScaleNegative", .kind = "InverseFisherTransform", .params = {-1},
     .refusal = "InverseFisherTransform: invalid period: scale must be a positive finite number"},
    {.name = "InverseFisherTransformScaleNaN", .kind = "InverseFisherTransform", .params = {NaN},
     .refusal = "InverseFisherTransform: invalid period: scale must be a positive finite number"},
    {.name = "InverseFisherTransformScaleInfinite", .kind = "InverseFisherTransform", .params = {Inf},
     .refusal = "InverseFisherTransform: invalid period: scale must be a positive finite number"},
    {.name = "FisherRsiWorkedExample", .kind = "FisherRsi", .params = {5}, .inputs = wave(8),
     .values = {none, none, none, none, none, 0.16606691751130734, 0.4088208254021574, 0.19919161028190768},
     .warmup = 6, .ulps = 4},
    // An RSI of 50 gives 0; an RSI of 100 is clamped to 0.999.
    {.name = "FisherRsiConstant", .kind = "FisherRsi", .params = {3}, .inputs = constant(5, 5),
     .values = {none, none, none, 0.0, 0.0}},
    {.name = "FisherRsiRising", .kind = "FisherRsi", .params = {3}, .inputs = rising(5),
     .values = {none, none, none, ONE_STEP, ONE_STEP}, .ulps = 4},
    {.name = "FisherRsiZeroPeriod", .kind = "FisherRsi", .params = {0},
     .refusal = "FisherRsi: period must be greater than zero"},
};

// GoogleTest needs the names that example_name produces to be unique within one instantiation and
// made of letters, digits and underscores, so a new row should follow that form.
INSTANTIATE_TEST_SUITE_P(FisherTransforms, KindExample, ::testing::ValuesIn(FISHER), example_name);

// Over rising prices raw is 1 and v climbs to the clamp at 0.999; the feedback of half the
// previous value then drives the transform up towards twice the one-step term, never past it.
TEST(FisherTransforms, FisherTransformOverRisingPricesApproachesTwiceTheStep) {
    auto built = create_indicator("FisherTransform", std::vector<double>{3}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    // The limit is 2 x 3.8002 = 7.6004. Once v sits at the clamp, each price halves the remaining
    // gap, and a gap of 7.6 needs 33 halvings to fall below 1e-9, so the series must be well
    // longer than that. It can't grow freely either: when the gap nears the spacing of doubles
    // around 7.6, neighbouring values become equal and the strict comparison below fails.
    const Results got = run_inputs(**built, rising(60));
    // Starting from 0 makes the first comparison demand a positive first value.
    double previous = 0.0;
    // With period 3 the first value belongs to the third price, index 2; the two answers before it
    // are skipped.
    for (size_t i = 2; i < got.size(); ++i) {
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(got[i].has_value());
        EXPECT_GT(*got[i], previous);
        // The bound is strict because each step closes only half of the distance to the limit.
        EXPECT_LT(*got[i], 2.0 * ONE_STEP);
        previous = *got[i];
    }
    // After the loop, previous holds the last of the values, so this checks that the climb really
    // gets to the limit and does not level off below it.
    EXPECT_NEAR(previous, 2.0 * ONE_STEP, 1e-9);
}

// Cfo is 100 x (price - end of the regression line) / price. In CfoZeroPriceRepeatsTheLastValue
// the window 2, 0, 6 has mean 8/3 and slope 2, so the line ends at 14/3 and the value is 100 x (6
// - 14/3) / 6 = 22.22. The window 6, 0, 10 ends at 22/3 and gives 26.67, which shows that the 0
// was kept. Negative zero counts as zero too, and with no earlier value to repeat the answer stays
// empty. TsfOscillator goes one slope further: the window 8, 0, 10 forecasts 8, so the price 10
// gives 20.
const Example FORECAST[] = {
    {.name = "CfoWorkedExample", .kind = "Cfo", .params = {5}, .inputs = wave(8),
     .values = {none, none, none, none, -1.6037735849056631, -1.6464891041162255, 1.5596330275229384, 0.0},
     .warmup = 5},
    // Prices on a line end on it.
    {.name = "CfoStraightLine", .kind = "Cfo", .params = {4}, .inputs = prices({1.5, 3, 4.5, 6, 7.5, 9}),
     .values = {none, none, none, 0.0, 0.0, 0.0}},
    // A price of 0 repeats the last value; the regression takes the 0 all the same.
    {.name = "CfoZeroPriceRepeatsTheLastValue", .kind = "Cfo", .params = {3}, .inputs = prices({2, 0, 6, 0, 10}),
     .values = {none, none, 22.222222222222218, 22.222222222222218, 26.666666666666668}},
    {.name = "CfoZeroPriceBeforeAnyValue", .kind = "Cfo", .params = {2}, .inputs = prices({3, 0, -0.0}),
     .values = {none, none, none}},
    {.name = "CfoPeriodOne", .kind = "Cfo", .params = {1}, .refusal = "Cfo: invalid period: linear regression needs period >= 2"},
    {.name = "CfoPeriodZero", .kind = "Cfo", .params = {0}, .refusal = "Cfo: period must be greater than zero"},
    {.name = "TsfOscillatorWorkedExample", .kind = "TsfOscillator", .params = {5}, .inputs = wave(8),
     .values = {none, none, none, none, -3.0188679245283048, -1.4527845036319613, 0.9633027522935754,
                0.18823529411764972},
     .warmup = 5},
    // The forecast is one slope ahead: 100 x (-slope) / price.
    {.name = "TsfOscillatorStraightLine", .kind = "TsfOscillator", .params = {4},
     .inputs = prices({1.5, 3, 4.5, 6, 7.5, 9}), .values = {none, none, none, -25.0, -20.0, -16.666666666666668}},
    {.name = "TsfOscillatorZeroPriceRepeatsTheLastValue", .kind = "TsfOscillator", .params = {3},
     .inputs = prices({2, 4, 6, 8, 0, 10}), .values = {none, none, -33.333333333333336, -25.0, -25.0, 20.0}},
    {.name = "TsfOscillatorPeriodOne", .kind = "TsfOscillator", .params = {1},
     .refusal = "TsfOscillator: invalid period: TSF oscillator needs period >= 2"},
    {.name = "TsfOscillatorPeriodZero", .kind = "TsfOscillator", .params = {0},
     .refusal = "TsfOscillator: invalid period: TSF oscillator needs period >= 2"},
    {.name = "ProjectionOscillatorFlatCandles", .kind = "ProjectionOscillator", .params = {3},
     .inputs = flat_candles({10, 10, 10, 10}), .values = {none, none, 50.0, 50.0}, .warmup = 3},
    // Bands 12 and 8: a close of 10 is half way, 11 three quarters. Inputs without a candle
    // neither move the windows nor count towards the warm-up.
    {.name = "ProjectionOscillatorBetweenTheBands", .kind = "ProjectionOscillator", .params = {3},
     .inputs = {candle(10, 12, 8, 9), price(10), candle(10, 12, 8, 9), price(NaN), candle(10, 12, 8, 10),
                candle(10, 12, 8, 11)},
     .values = {none, none, none, none, 50.0, 75.0}},
    {.name = "ProjectionOscillatorBandsMeetAtAnyClose", .kind = "ProjectionOscillator", .params = {2},
     .inputs = {candle(10, 10, 10, 10), candle(10, 10, 10, 13)}, .values = {none, 50.0}},
    {.name = "ProjectionOscillatorPeriodOne", .kind = "ProjectionOscillator", .params = {1},
     .refusal = "ProjectionOscillator: invalid period: projection bands need period >= 2"},
    {.name = "ProjectionOscillatorPeriodZero", .kind = "ProjectionOscillator", .params = {0},
     .refusal = "ProjectionOscillator: invalid period: projection bands need period >= 2"},
};

// This is a second instantiation of KindExample in the same source, so its prefix has to differ
// from FisherTransforms.
INSTANTIATE_TEST_SUITE_P(ForecastOscillators, KindExample, ::testing::ValuesIn(FORECAST), example_name);

}  // namespace cycle_fisher_forecast_test
}  // namespace tarvex::indicators::testing
