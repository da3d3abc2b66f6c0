// Worked examples of the multi-stage and lag-reduced moving averages, one row per kind and case.
#include <algorithm>
#include <array>
#include <cmath>

#include "support/examples.hpp"
#include "tarvex/indicators/ema_chain.hpp"

namespace tarvex::indicators::testing {
namespace trend_multi_stage_test {

// Exponential stages of period 2 (factor 2/3) and 4 (factor 0.4), stepped by hand.
const double A2 = 2.0 / 3.0;
const double B2 = 1.0 - 2.0 / 3.0;
// Dema(2) over 1, 2, 3, 4: the first stage seeds at 1.5 with the 2nd price, the second stage
// seeds on (1.5, e1) with the 3rd.
const double DEMA_E1_3 = std::fma(A2, 3.0, B2 * 1.5);
const double DEMA_E2_3 = (1.5 + DEMA_E1_3) / 2;
const double DEMA_E1_4 = std::fma(A2, 4.0, B2 * DEMA_E1_3);
const double DEMA_E2_4 = std::fma(A2, DEMA_E1_4, B2 * DEMA_E2_3);
// Hma(2) over 1, 2, 4: lengths 1, 2 and 1, so the value is 2p - wma2(p).
const double HMA_2 = (2.0 + 2.0) - 5.0 / 3.0;
const double HMA_3 = (4.0 + 4.0) - 10.0 / 3.0;

// An exponential stage of period 2 over 1, 2, 4.
const double SLOW_3 = std::fma(A2, 4.0, B2 * 1.5);

// Zlema(4) over 1, 2, 4, 8, 16, 32: de-lagged prices 3, 6, 12, 24, 48.
const double ZLEMA_6 = std::fma(2.0 / 5.0, 48.0, (1.0 - 2.0 / 5.0) * 11.25);

const Example MULTI_STAGE[] = {
    {.name = "DemaTwo", .kind = "Dema", .params = {2}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, (DEMA_E1_3 + DEMA_E1_3) - DEMA_E2_3, (DEMA_E1_4 + DEMA_E1_4) - DEMA_E2_4}, .warmup = 3},
    {.name = "DemaOnePassesPrices", .kind = "Dema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "DemaZeroPeriod", .kind = "Dema", .params = {0}, .refusal = "Dema: period must be greater than zero"},
    {.name = "TemaThreeFirstValueAtSeventh", .kind = "Tema", .params = {3}, .inputs = prices({5, 5, 5, 5, 5, 5, 5, 5}),
     .values = {none, none, none, none, none, none, 5.0, 5.0}, .warmup = 7},
    {.name = "TemaOnePassesPrices", .kind = "Tema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "ZlemaFourHasLagOne", .kind = "Zlema", .params = {4}, .inputs = prices({1, 2, 4, 8, 16, 32}),
     .values = {none, none, none, none, 11.25, ZLEMA_6}, .warmup = 5},
    {.name = "ZlemaOnePassesPrices", .kind = "Zlema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    // 2 * 1e308 - 1e308 overflows before the subtraction when not fused.
    {.name = "ZlemaDelaggedPriceIsFused", .kind = "Zlema", .params = {1}, .inputs = prices({1e308, -1e308}),
     .values = {1e308, -1e308}},
    {.name = "ZlemaMissingPeriod", .kind = "Zlema", .refusal = "Zlema: missing parameter 0"},
    {.name = "T3OneWithoutVolumePassesPrices", .kind = "T3", .params = {1, 0}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "T3ExampleWarmup", .kind = "T3", .params = {5, 0.7}, .warmup = 25},
    {.name = "T3AcceptsNegativeZeroFactor", .kind = "T3", .params = {1, -0.0}, .inputs = prices({2.5}), .values = {2.5}},
    {.name = "T3FactorAboveOne", .kind = "T3", .params = {5, 1.2},
     .refusal = "T3: invalid period: T3 volume factor must be a finite value in [0.0, 1.0]"},
    {.name = "T3PeriodBeforeFactor", .kind = "T3", .params = {0, 1.2}, .refusal = "T3: period must be greater than zero"},
    {.name = "T3NaNFactor", .kind = "T3", .params = {5, NaN},
     .refusal = "T3: invalid period: T3 volume factor must be a finite value in [0.0, 1.0]"},
    // Both parameters are read before either is checked.
    {.name = "T3MissingFactor", .kind = "T3", .params = {0}, .refusal = "T3: missing parameter 1"},
    {.name = "GeneralizedDemaOneFactorIsDema", .kind = "GeneralizedDema", .params = {2, 1}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, (DEMA_E1_3 + DEMA_E1_3) - DEMA_E2_3, (DEMA_E1_4 + DEMA_E1_4) - DEMA_E2_4}, .warmup = 3},
    {.name = "GeneralizedDemaZeroFactorIsTheFirstStage", .kind = "GeneralizedDema", .params = {2, 0},
     .inputs = prices({1, 2, 3, 4}), .values = {none, none, DEMA_E1_3, DEMA_E1_4}},
    {.name = "GeneralizedDemaPeriodBeforeFactor", .kind = "GeneralizedDema", .params = {0, 2},
     .refusal = "GeneralizedDema: period must be greater than zero"},
    {.name = "GeneralizedDemaFactorAboveOne", .kind = "GeneralizedDema", .params = {5, 2},
     .refusal = "GeneralizedDema: invalid period: GD volume factor must be a finite value in [0.0, 1.0]"},
    {.name = "HmaTwo", .kind = "Hma", .params = {2}, .inputs = prices({1, 2, 4}), .values = {none, HMA_2, HMA_3},
     .warmup = 2},
    {.name = "HmaOnePassesPrices", .kind = "Hma", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    {.name = "HmaFourteenUsesLengthsSevenFourteenFour", .kind = "Hma", .params = {14}, .warmup = 17},
    {.name = "HmaZeroPeriod", .kind = "Hma", .params = {0}, .refusal = "Hma: period must be greater than zero"},
    {.name = "EhmaOnePassesPrices", .kind = "Ehma", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}, .warmup = 1},
    // Lengths 1, 2 and 1: the half-length stage is the price.
    {.name = "EhmaTwo", .kind = "Ehma", .params = {2}, .inputs = prices({1, 2, 4}),
     .values = {none, (2.0 + 2.0) - 1.5, (4.0 + 4.0) - SLOW_3}, .warmup = 2},
    {.name = "EhmaFourteen", .kind = "Ehma", .params = {14}, .warmup = 17},
    {.name = "EhmaZeroPeriod", .kind = "Ehma", .params = {0}, .refusal = "Ehma: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(MultiStageAverages, KindExample, ::testing::ValuesIn(MULTI_STAGE), example_name);

// With v = 0 the coefficients are -0, 0, -0 and 1, so T3 reads its third stage.
TEST(MultiStageAverages, T3WithoutVolumeReadsItsThirdStage) {
    const std::vector<Input> series = prices({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9});
    auto chain = EmaChain<3>::create(2);
    ASSERT_TRUE(chain.has_value());
    Results third;
    for (const Input& p : series) {
        std::array<double, 3> e;
        third.push_back(chain->step(p.price, e) ? std::optional<double>(e[2]) : none);
    }
    // The six-stage chain has its third stage's value from the 4th price, and its first value at the 7th.
    const Results got = run_inputs(*build_example({.kind = "T3", .params = {2, 0}}), series);
    for (size_t i = 6; i < series.size(); ++i) EXPECT_TRUE(same_value(got[i], third[i])) << i;
    EXPECT_EQ(std::count(got.begin(), got.end(), none), 6);
}

}  // namespace trend_multi_stage_test
}  // namespace tarvex::indicators::testing
