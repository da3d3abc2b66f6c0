// Worked examples of the RSI-derived and wave momentum oscillators, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace momentum_rsi_derived_test {

const std::vector<Input> QQE_PRICES = prices({10, 11, 12, 11, 12, 13, 12, 11, 10, 11, 12, 13, 14, 13});
const std::vector<Input> FIRST_EIGHT(QQE_PRICES.begin(), QQE_PRICES.begin() + 8);

const Example RSI_DERIVED[] = {
    // The trend turns at the last price, where the index falls below the previous long band, so
    // the trailing line becomes the short band.
    {.name = "QqeTwoTwoOne", .kind = "Qqe", .params = {2, 2, 1.0}, .inputs = QQE_PRICES,
     .values = {none, none, none, none, none, none, none, none, 18.47993827160494, 43.13914609053498,
                66.20263203017832, 81.31233567672611, 90.0598410589087, 61.49781160296957},
     .fields = std::vector<IndicatorOutput>{{"rsi_ma", 61.49781160296957}, {"trailing_line", 80.21184976208848}},
     .warmup = 9},
    {.name = "QqeExampleWarmup", .kind = "Qqe", .params = {3, 7, 2}, .warmup = 19},
    {.name = "QqeZeroFactor", .kind = "Qqe", .params = {14, 5, 0},
     .refusal = "Qqe: invalid period: QQE factor must be a finite positive value"},
    {.name = "QqeNegativeFactor", .kind = "Qqe", .params = {14, 5, -1},
     .refusal = "Qqe: invalid period: QQE factor must be a finite positive value"},
    {.name = "QqeInfiniteFactor", .kind = "Qqe", .params = {14, 5, Inf},
     .refusal = "Qqe: invalid period: QQE factor must be a finite positive value"},
    {.name = "QqeNaNFactor", .kind = "Qqe", .params = {14, 5, NaN},
     .refusal = "Qqe: invalid period: QQE factor must be a finite positive value"},
    {.name = "QqeTinyFactorPasses", .kind = "Qqe", .params = {14, 5, MIN_SUBNORMAL}, .warmup = 72},
    // The period rule comes before the factor's.
    {.name = "QqePeriodBeforeFactor", .kind = "Qqe", .params = {0, 5, 0}, .refusal = "Qqe: period must be greater than zero"},
    {.name = "StochRsiTwoTwo", .kind = "StochRsi", .params = {2, 2}, .inputs = prices({1, 2, 3, 2, 3, 4}),
     .values = {none, none, none, 0.0, 100.0, 100.0}, .warmup = 4},
    {.name = "StochRsiFlatReadsFifty", .kind = "StochRsi", .params = {1, 3}, .inputs = prices({5, 5, 5, 5, 5}),
     .values = {none, none, none, 50.0, 50.0}},
    {.name = "StochRsiZeroPeriod", .kind = "StochRsi", .params = {3, 0}, .refusal = "StochRsi: period must be greater than zero"},
    {.name = "DerivativeOscillatorTwos", .kind = "DerivativeOscillator", .params = {2, 2, 2, 2}, .inputs = FIRST_EIGHT,
     .values = {none, none, none, none, none, 2.7777777777777857, -7.870370370370367, -10.416666666666657},
     .warmup = 6},
    {.name = "DerivativeOscillatorExampleWarmup", .kind = "DerivativeOscillator", .params = {3, 7, 14, 28}, .warmup = 50},
    {.name = "DerivativeOscillatorZeroSignal", .kind = "DerivativeOscillator", .params = {3, 7, 14, 0},
     .refusal = "DerivativeOscillator: period must be greater than zero"},
    // 100 x (1 - exp(-0.5)); then the momentum, and with it the average, is 0.
    {.name = "WavePmOneOne", .kind = "WavePm", .params = {1, 1}, .inputs = prices({1, 2, 4, 4}),
     .values = {none, 39.346934028736655, 39.346934028736655, 0.0}, .warmup = 2, .ulps = 2},
    {.name = "WavePmTwoOne", .kind = "WavePm", .params = {2, 1}, .inputs = prices({1, 2, 3, 5, 4}),
     .values = {none, none, none, 49.958007963943, 16.17765675770001}, .warmup = 4, .ulps = 2},
    {.name = "WavePmZeroSmoothing", .kind = "WavePm", .params = {3, 0}, .refusal = "WavePm: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(RsiDerivedAndWaveMomentum, KindExample, ::testing::ValuesIn(RSI_DERIVED), example_name);

// The trailing line at every input: the long band while the trend is up; at the price before
// the last the short band stays at 85.98117069615911 because the index stayed below it.
TEST(RsiDerivedAndWaveMomentum, QqeTrailingLineAtEveryInput) {
    auto qqe = create_indicator("Qqe", std::vector<double>{2, 2, 1.0}, std::nullopt);
    ASSERT_TRUE(qqe.has_value());
    std::vector<double> trailing;
    for (const Input& input : QQE_PRICES) {
        if ((*qqe)->update(input.record())) trailing.push_back((*qqe)->outputs()[1].value);
        else EXPECT_TRUE((*qqe)->outputs().empty());
    }
    EXPECT_EQ(trailing, (std::vector<double>{3.369341563786014, 25.34882973251029, 46.42409336419753, 62.20395018861454,
                                             73.70921389174669, 80.21184976208848}));
}

}  // namespace momentum_rsi_derived_test
}  // namespace tarvex::indicators::testing
