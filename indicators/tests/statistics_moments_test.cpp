// Worked examples of the rolling moment kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace statistics_moments_test {

const Example MOMENTS[] = {
    // Population moments: divisor n, not n - 1.
    {.name = "VarianceOneToFour", .kind = "Variance", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 1.25}, .warmup = 4},
    {.name = "StdDevOneToFour", .kind = "StdDev", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, std::sqrt(1.25)}, .warmup = 4},
    // The anchor keeps the spread of values far from zero.
    {.name = "VarianceNearOneBillion", .kind = "Variance", .params = {4},
     .inputs = prices({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4}), .values = {none, none, none, 1.25}},
    // A NaN is skipped: the answers are those of the series without it.
    {.name = "VarianceSkipsNaN", .kind = "Variance", .params = {3}, .inputs = prices({1, 2, NaN, 3, 5}),
     .values = {none, none, none, 0.6666666666666666, 1.5555555555555558}},
    {.name = "VarianceZeroPeriod", .kind = "Variance", .params = {0},
     .refusal = "Variance: period must be greater than zero"},
    {.name = "ZScoreNewestOfOneToFour", .kind = "ZScore", .params = {4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, (4 - 2.5) / std::sqrt(1.25)}, .warmup = 4},
    {.name = "ZScoreRolling", .kind = "ZScore", .params = {3}, .inputs = prices({5, 1, 4, 2, 8}),
     .values = {none, none, 0.392232270276368, -0.26726124191242406, 1.3363062095621223}},
    // Read from the running sums alone, the flat window would score 5.587935447692871e-09.
    {.name = "ZScoreFlatWindow", .kind = "ZScore", .params = {3}, .inputs = prices({7, 0.3, 0.3, 0.3}),
     .values = {none, none, -0.7071067811865475, 0.0}},
    {.name = "ZScoreZeroPeriod", .kind = "ZScore", .params = {0}, .refusal = "ZScore: period must be greater than zero"},
    // The zero-mean rule comes before the spread; a flat window elsewhere is 0 over the mean.
    {.name = "CoefficientOfVariationZeros", .kind = "CoefficientOfVariation", .params = {3}, .inputs = prices({0, 0, 0}),
     .values = {none, none, 0.0}, .warmup = 3},
    {.name = "CoefficientOfVariationFlat", .kind = "CoefficientOfVariation", .params = {3},
     .inputs = prices({9, 0.1, 0.1, 0.1}), .values = {none, none, 1.368097902730494, 0.0}},
    {.name = "CoefficientOfVariationNegativeMean", .kind = "CoefficientOfVariation", .params = {3},
     .inputs = prices({-1, -2, -4}), .values = {none, none, -0.5345224838248487}},
    {.name = "SkewnessRolling", .kind = "Skewness", .params = {4}, .inputs = prices({1, 2, 3, 10, 4, 4.5}),
     .values = {none, none, none, 1.0182337649086284, 0.9794093752424018, 1.0171569169082169}, .warmup = 4},
    // Equal prices after large moves: the four running sums keep residue, the window reads 0.
    {.name = "SkewnessFlatAfterMoves", .kind = "Skewness", .params = {3}, .inputs = prices({100.3, 7.9, 0.1, 0.1, 0.1, 0.2}),
     .values = {none, none, 0.6915587348193936, 0.707106781186001, 0.0, 0.7071067811865472}},
    {.name = "SkewnessZeroPeriod", .kind = "Skewness", .params = {0},
     .refusal = "Skewness: invalid period: skewness needs period >= 3"},
    {.name = "SkewnessPeriodTwo", .kind = "Skewness", .params = {2},
     .refusal = "Skewness: invalid period: skewness needs period >= 3"},
    {.name = "KurtosisRolling", .kind = "Kurtosis", .params = {4}, .inputs = prices({1, 2, 3, 10, 4, 4.5}),
     .values = {none, none, none, -0.7696000000000001, -0.7980853277835589, -0.7600842105263159}, .warmup = 4},
    {.name = "KurtosisFlatAfterMoves", .kind = "Kurtosis", .params = {4}, .inputs = prices({3.7, 1e3, 0.1, 0.1, 0.1, 0.1}),
     .values = {none, none, none, -0.6666975400422639, -0.666666666666667, 0.0}},
    {.name = "KurtosisPeriodThree", .kind = "Kurtosis", .params = {3},
     .refusal = "Kurtosis: invalid period: kurtosis needs period >= 4"},
    {.name = "JarqueBeraRolling", .kind = "JarqueBera", .params = {5}, .inputs = prices({1, 2, 3, 10, 4, 4.5}),
     .values = {none, none, none, none, 1.0893633333333332, 1.1019148910534748}, .warmup = 5},
    // Six prices of 0.1 have the mean 0.09999999999999999 by their sum; read by the letter the
    // statistic would be 2.0.
    {.name = "JarqueBeraEqualPrices", .kind = "JarqueBera", .params = {6}, .inputs = prices({0.1, 0.1, 0.1, 0.1, 0.1, 0.1}),
     .values = {none, none, none, none, none, 0.0}},
    {.name = "JarqueBeraZeroPeriod", .kind = "JarqueBera", .params = {0},
     .refusal = "JarqueBera: period must be greater than zero"},
    {.name = "JarqueBeraPeriodThree", .kind = "JarqueBera", .params = {3},
     .refusal = "JarqueBera: invalid period: Jarque-Bera needs period >= 4"},
    {.name = "StandardErrorRolling", .kind = "StandardError", .params = {4}, .inputs = prices({1, 3, 2, 5, 4}),
     .values = {none, none, none, 1.161895003862225, 1.2649110640673518}, .warmup = 4},
    // On a line the error is 0; with period 3 the divisor is 1.
    {.name = "StandardErrorOnALine", .kind = "StandardError", .params = {3}, .inputs = prices({2, 4, 6, 8}),
     .values = {none, none, 0.0, 0.0}},
    {.name = "StandardErrorPeriodThreeDivisorOne", .kind = "StandardError", .params = {3}, .inputs = prices({1, 2, 4}),
     .values = {none, none, 0.408248290463863}},
    {.name = "StandardErrorPeriodTwo", .kind = "StandardError", .params = {2},
     .refusal = "StandardError: invalid period: standard error needs period >= 3"},
};

INSTANTIATE_TEST_SUITE_P(RollingMoments, KindExample, ::testing::ValuesIn(MOMENTS), example_name);

}  // namespace statistics_moments_test
}  // namespace tarvex::indicators::testing
