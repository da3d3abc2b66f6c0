// Worked examples of the relative strength family, built through the factory, one row per kind
// and case.
#include "momentum_series.hpp"
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace momentum_rsi_family_test {

using momentum_series::line;

// Pins the relative strength kinds to readings worked out by hand, with rows for flat prices,
// warm-ups and refusals. Rsi seeds its averages with a plain mean, then smooths: for period 3 the
// first gain and loss are 2/3 and 1/3, reading 66.67, and a further loss of 1 makes them 4/9 and
// 5/9, reading 44.44. AnchoredRsi instead sums every move: gains of 5 against a loss of 1 read
// 83.33. Where nothing moves, Cmo reads 0 and the other kinds tested on constant prices read 50.
const Example RSI_FAMILY[] = {
    {.name = "RsiTwoRising", .kind = "Rsi", .params = {2}, .inputs = prices({1, 2, 3}), .values = {none, none, 100.0},
     .fields = std::vector<IndicatorOutput>{}, .warmup = 3},
    // avg_gain 0.75 and avg_loss 0.25 after one fused Wilder step.
    {.name = "RsiTwoWilderStep", .kind = "Rsi", .params = {2}, .inputs = prices({1, 2, 1, 2}),
     .values = {none, none, 50.0, 75.0}},
    {.name = "RsiThree", .kind = "Rsi", .params = {3}, .inputs = prices({1, 2, 3, 2, 1}),
     .values = {none, none, none, 66.66666666666666, 44.44444444444445}},
    {.name = "RsiConstantReadsFifty", .kind = "Rsi", .params = {3}, .inputs = line(7.5, 0, 5),
     .values = {none, none, none, 50.0, 50.0}},
    {.name = "RsiOne", .kind = "Rsi", .params = {1}, .inputs = prices({1, 2, 1, 1, 3}),
     .values = {none, 100.0, 0.0, 50.0, 100.0}, .warmup = 2},
    {.name = "RsiZeroPeriod", .kind = "Rsi", .params = {0}, .refusal = "Rsi: period must be greater than zero"},
    {.name = "RsxOne", .kind = "Rsx", .params = {1}, .inputs = prices({1, 2, 1, 1}), .values = {none, 100.0, 0.0, 50.0},
     .warmup = 2},
    {.name = "RsxConstantReadsFifty", .kind = "Rsx", .params = {3}, .inputs = line(7.5, 0, 5),
     .values = {none, none, none, 50.0, 50.0}, .warmup = 4},
    {.name = "RsxZeroPeriod", .kind = "Rsx", .params = {0}, .refusal = "Rsx: period must be greater than zero"},
    {.name = "AnchoredRsiEveryMoveSinceTheFirst", .kind = "AnchoredRsi", .inputs = prices({10, 12, 11, 11, 14}),
     .values = {none, 100.0, 66.66666666666666, 66.66666666666666, 83.33333333333333}, .warmup = 2},
    {.name = "AnchoredRsiTwoEqualPrices", .kind = "AnchoredRsi", .inputs = prices({4, 4}), .values = {none, 50.0}},
    {.name = "AnchoredRsiIgnoresParameters", .kind = "AnchoredRsi", .params = {-1, 2.5, NaN}, .warmup = 2},
    {.name = "AdaptiveRsiConstantReadsFifty", .kind = "AdaptiveRsi", .params = {2}, .inputs = line(3, 0, 5),
     .values = {none, none, 50.0, 50.0, 50.0}, .warmup = 3},
    {.name = "AdaptiveRsiOne", .kind = "AdaptiveRsi", .params = {1}, .inputs = prices({1, 2, 1, 1}),
     .values = {none, 100.0, 55.55555555555558, 55.55555555555557}},
    {.name = "AdaptiveRsiZeroPeriod", .kind = "AdaptiveRsi", .params = {0},
     .refusal = "AdaptiveRsi: period must be greater than zero"},
    {.name = "RmiOneOne", .kind = "Rmi", .params = {1, 1}, .inputs = prices({1, 2, 2, 1}),
     .values = {none, 100.0, 50.0, 0.0}, .warmup = 2},
    {.name = "RmiTwoOne", .kind = "Rmi", .params = {2, 1}, .inputs = prices({1, 2, 3, 2}),
     .values = {none, none, 100.0, 50.0}},
    {.name = "RmiExampleWarmup", .kind = "Rmi", .params = {3, 7}, .warmup = 10},
    {.name = "RmiZeroMomentum", .kind = "Rmi", .params = {14, 0}, .refusal = "Rmi: period must be greater than zero"},
    {.name = "ConnorsRsiTwoTwoTwo", .kind = "ConnorsRsi", .params = {2, 2, 2}, .inputs = prices({10, 11, 12, 11, 12, 13}),
     .values = {none, none, none, 25.0, 62.5, 54.166666666666664}, .warmup = 4},
    // The move away from a price of 0 adds no return, so the window first fills at the third price.
    {.name = "ConnorsRsiSkipsTheReturnFromZero", .kind = "ConnorsRsi", .params = {1, 1, 1}, .inputs = prices({0, 1, 2, 1}),
     .values = {none, none, 66.66666666666667, 0.0}},
    {.name = "ConnorsRsiExampleWarmup", .kind = "ConnorsRsi", .params = {3, 7, 14}, .warmup = 15},
    {.name = "ConnorsRsiZeroStreakPeriod", .kind = "ConnorsRsi", .params = {3, 0, 100},
     .refusal = "ConnorsRsi: period must be greater than zero"},
    {.name = "CmoTwo", .kind = "Cmo", .params = {2}, .inputs = prices({1, 2, 3, 2}), .values = {none, none, 100.0, 0.0},
     .warmup = 3},
    {.name = "CmoConstantReadsZero", .kind = "Cmo", .params = {2}, .inputs = line(9, 0, 4),
     .values = {none, none, 0.0, 0.0}},
    {.name = "CmoThree", .kind = "Cmo", .params = {3}, .inputs = prices({10, 11, 12, 11, 13}),
     .values = {none, none, none, 33.333333333333336, 50.0}},
    {.name = "CmoZeroPeriod", .kind = "Cmo", .params = {0}, .refusal = "Cmo: period must be greater than zero"},
};

// Rows without inputs state only parameters with a warm-up or a refusal. Designated initialisers
// must keep the member order of Example, so .values comes before .fields and .fields before
// .warmup, or the table does not compile. ConnorsRsiTwoTwoTwo is the hardest row to recompute: at
// the fourth price the price index is 50, the index of the streaks 0, 1, 2, -1 is 25 and the rank
// of the last return is 0, so the reading is (50 + 25 + 0) / 3 = 25. An equal return does not
// count as lower in that rank.
INSTANTIATE_TEST_SUITE_P(RelativeStrengthIndexFamily, KindExample, ::testing::ValuesIn(RSI_FAMILY), example_name);

}  // namespace momentum_rsi_family_test
}  // namespace tarvex::indicators::testing
