// Worked examples of the moving-average kinds, built through the factory, one row per kind and case.
#include <cmath>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace moving_averages_test {

// Wma(2) over 1e17, 3, then ones: the sums drift upward by one per input until the 16th wrap of
// the ring (the 34th price) forms them anew from the ring.
std::vector<Input> wma_drift_prices() {
    // The first price is so large that neighbouring doubles near it lie 16 apart, so adding the
    // small price beside it is lost in rounding. That lost part is the residue the later values
    // show.
    std::vector<Input> out = prices({1e17, 3});
    // With the two prices above this makes 42 inputs, enough to pass the 34th and show eight more
    // settled values after it.
    for (int i = 0; i < 40; ++i) out.push_back(price(1));
    return out;
}
// These are the values the running sums really give, not the ideal averages. A window holding 3
// and 1 would average (1 x 3 + 2 x 1) / 3, about 1.67, yet the third entry is 0.67.
Results wma_drift_values() {
    Results out = {none, 3.3333333333333332e+16, 0.6666666666666666};
    // Here i is the count of prices taken so far, from one. The 4th price reads 1, the 5th reads 2
    // and the 33rd reads 30, although the window holds nothing but ones.
    for (int i = 4; i <= 33; ++i) out.push_back(i - 3.0);
    // Price 34 is two to fill the ring plus 16 wraps of two. From there the sums are exact and the
    // average of ones is 1, giving 3 + 30 + 9 = 42 entries to match the inputs.
    for (int i = 34; i <= 42; ++i) out.push_back(1.0);
    return out;
}

// Rows check the seeding as well as the later step. EmaThree starts from the plain mean of 1, 2, 3
// and then moves halfway to 4, giving 3; SmmaThree starts from the same 2 and gives (4 + 2 x 2) /
// 3. EmaFusedStep expects a single rounding in the multiply and add, so an unfused step may differ
// in the last bit. In SmaSkipsNonFinite the NaN answers none but takes no place in the window, so
// the next value is the mean of 1 and 3.
const Example MOVING_AVERAGES[] = {
    {.name = "SmaThree", .kind = "Sma", .params = {3}, .inputs = prices({1, 2, 3, 4, 8}),
     .values = {none, none, 2.0, 3.0, 5.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 3},
    {.name = "SmaOnePassesPrices", .kind = "Sma", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "SmaSkipsNonFinite", .kind = "Sma", .params = {2}, .inputs = prices({1, NaN, 3, Inf, 5}),
     .values = {none, none, 2.0, none, 4.0}},
    // The running sum stays infinite until its next exact re-sum.
    {.name = "SmaOverflowIsNotReported", .kind = "Sma", .params = {2}, .inputs = prices({1e308, 1e308, 1.0, 1.0}),
     .values = {none, none, none, none}},
    // A candle in the record changes nothing for a price kind.
    {.name = "SmaReadsOnlyThePrice", .kind = "Sma", .params = {2},
     .inputs = {price(2), price(4).with_candle(100, 100, 100, 100, 1)}, .values = {none, 3.0}},
    {.name = "SmaExtraParametersIgnored", .kind = "Sma", .params = {14, 99, 7}, .warmup = 14},
    {.name = "SmaZeroPeriod", .kind = "Sma", .params = {0}, .refusal = "Sma: period must be greater than zero"},
    {.name = "SmaFractionalPeriod", .kind = "Sma", .params = {2.5},
     .refusal = "Sma: parameter 0 must be a non-negative whole number, got 2.5"},
    {.name = "SmaMissingPeriod", .kind = "Sma", .refusal = "Sma: missing parameter 0"},
    {.name = "EmaThree", .kind = "Ema", .params = {3}, .inputs = prices({1, 2, 3, 4}), .values = {none, none, 2.0, 3.0},
     .warmup = 3},
    {.name = "EmaOnePassesPrices", .kind = "Ema", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "EmaSkipsNonFinite", .kind = "Ema", .params = {3}, .inputs = prices({1, NaN, 2, -Inf, 3, 4}),
     .values = {none, none, none, none, 2.0, 3.0}},
    {.name = "EmaFusedStep", .kind = "Ema", .params = {2}, .inputs = prices({1, 2, 4}),
     .values = {none, 1.5, std::fma(2.0 / 3.0, 4.0, (1.0 - 2.0 / 3.0) * 1.5)}},
    // The overflowed value stays in the state, so later updates go on from infinity.
    {.name = "EmaOverflowStaysInState", .kind = "Ema", .params = {2}, .inputs = prices({1.5e308, 1.5e308, 1.0}),
     .values = {none, none, none}},
    {.name = "EmaZeroPeriod", .kind = "Ema", .params = {0}, .refusal = "Ema: period must be greater than zero"},
    {.name = "EmaAboveMaximum", .kind = "Ema", .params = {1000001},
     .refusal = "Ema: parameter 0 is 1000001, larger than the 1000000 maximum"},
    {.name = "SmmaThree", .kind = "Smma", .params = {3}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, 2.0, (4 + 2.0 * (3 + -1.0)) / 3}, .warmup = 3},
    {.name = "SmmaOnePassesPrices", .kind = "Smma", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "SmmaZeroPeriod", .kind = "Smma", .params = {0}, .refusal = "Smma: period must be greater than zero"},
    {.name = "WmaThree", .kind = "Wma", .params = {3}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, 2.3333333333333335, 3.3333333333333335}, .warmup = 3},
    {.name = "WmaOnePassesPrices", .kind = "Wma", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    // The running sums keep the residue of 1e17 until the 16th wrap forms them anew.
    {.name = "WmaSumsFormedAnewEvery16Wraps", .kind = "Wma", .params = {2}, .inputs = wma_drift_prices(),
     .values = wma_drift_values()},
    {.name = "WmaMissingPeriod", .kind = "Wma", .refusal = "Wma: missing parameter 0"},
    {.name = "TrimaFourUsesLengthsTwoAndThree", .kind = "Trima", .params = {4}, .inputs = prices({1, 2, 3, 4, 5}),
     .values = {none, none, none, 2.5, 3.5}, .warmup = 4},
    {.name = "TrimaOnePassesPrices", .kind = "Trima", .params = {1}, .inputs = prices({0.1, -3, 7.5}),
     .values = {0.1, -3.0, 7.5}},
    {.name = "TrimaZeroPeriod", .kind = "Trima", .params = {0}, .refusal = "Trima: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(MovingAverages, KindExample, ::testing::ValuesIn(MOVING_AVERAGES), example_name);

// Runs each kind twice with period 3, once on the clean prices and once with a NaN after every
// price, and requires the same sequence of values.
TEST(MovingAverages, NonFinitePriceLeavesTheStateAsIfItHadNotCome) {
    for (const char* kind : {"Sma", "Ema", "Smma", "Wma", "Trima"}) {
        const std::vector<Input> clean = prices({3, 1, 4, 1, 5, 9, 2, 6});
        std::vector<Input> noisy;
        for (const Input& p : clean) {
            noisy.push_back(p);
            noisy.push_back(price(NaN));
        }
        // Only kind and period matter here, since the inputs are passed separately. The row is
        // built twice below so that the second run starts without state from the first.
        const Example row{.kind = kind, .params = {3}};
        Results kept;
        // Empty answers are dropped, both those of the warm-up and those given for a NaN. What
        // remains can be compared even though the noisy run has twice as many inputs; the
        // positions of the values are not compared.
        for (const auto& v : run_inputs(*build_example(row), noisy))
            if (v) kept.push_back(v);
        Results expected;
        for (const auto& v : run_inputs(*build_example(row), clean))
            if (v) expected.push_back(v);
        // This is exact equality of the doubles with no tolerance, so even a rounding change
        // caused by the skipped inputs would show.
        EXPECT_EQ(kept, expected) << kind;
    }
}

}  // namespace moving_averages_test
}  // namespace tarvex::indicators::testing
