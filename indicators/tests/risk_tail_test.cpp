// Worked examples of the tail-risk kinds, built through the factory and fed per-step returns as
// prices.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace risk_tail_test {

// With period 5 the first window sorts to -0.02, -0.005, 0.01, 0.015, 0.03. The loss -0.04 arrives
// seventh, so the last two windows show how a new worst return replaces the old one, which left
// the window one step earlier.
std::vector<Input> returns() { return prices({0.01, -0.02, 0.03, 0.015, -0.005, 0.02, -0.04, 0.025}); }

// Value at risk reads the sorted window at rank h = (n - 1) * (1 - confidence). For five returns
// at 0.95 that is 0.2, so the first answer is -(-0.02 + 0.2 * 0.015) = 0.017. The conditional kind
// averages the worst k returns: at 0.6, k = 2 and (0.02 + 0.005) / 2 = 0.0125. The tail ratio
// divides the 95th percentile, 0.015 + 0.8 * 0.015 = 0.027, by the size of the 5th, 0.017, giving
// 1.588235; a 5th percentile of zero gives 0. The common sense ratio multiplies this by gains over
// losses, 0.055 / 0.025 = 2.2, giving 3.494118.
const Example TAIL_RISK[] = {
    // h = 1 exactly: the second worst return, no interpolation.
    {.name = "ValueAtRiskWholeRank", .kind = "ValueAtRisk", .params = {5, 0.75}, .inputs = prices({-0.04, -0.02, 0.0, 0.01, 0.03}),
     .values = {none, none, none, none, 0.02}, .warmup = 5},
    {.name = "ValueAtRiskRolling", .kind = "ValueAtRisk", .params = {5, 0.95}, .inputs = returns(),
     .values = {none, none, none, none, 0.016999999999999998, 0.016999999999999998, 0.032999999999999995,
                0.032999999999999995}},
    // Never negative, and never -0.0.
    {.name = "ValueAtRiskOnlyGains", .kind = "ValueAtRisk", .params = {3, 0.95}, .inputs = prices({0.01, 0.02, 0.03}),
     .values = {none, none, 0.0}},
    {.name = "ValueAtRiskZeroReturns", .kind = "ValueAtRisk", .params = {2, 0.5}, .inputs = prices({0, 0}),
     .values = {none, 0.0}},
    {.name = "ValueAtRiskPeriodOne", .kind = "ValueAtRisk", .params = {1, 0.95},
     .refusal = "ValueAtRisk: invalid period: value-at-risk needs period >= 2"},
    {.name = "ValueAtRiskConfidenceOne", .kind = "ValueAtRisk", .params = {20, 1},
     .refusal = "ValueAtRisk: invalid period: confidence must lie strictly between 0 and 1"},
    {.name = "ValueAtRiskConfidenceZero", .kind = "ValueAtRisk", .params = {20, 0},
     .refusal = "ValueAtRisk: invalid period: confidence must lie strictly between 0 and 1"},
    {.name = "ValueAtRiskConfidenceNaN", .kind = "ValueAtRisk", .params = {20, NaN},
     .refusal = "ValueAtRisk: invalid period: confidence must lie strictly between 0 and 1"},
    {.name = "ConditionalValueAtRiskRolling", .kind = "ConditionalValueAtRisk", .params = {5, 0.6}, .inputs = returns(),
     .values = {none, none, none, none, 0.0125, 0.0125, 0.0225, 0.0225}, .warmup = 5},
    // k = floor(0.5) = 0 is raised to 1: the negated worst return.
    {.name = "ConditionalValueAtRiskWorstReturn", .kind = "ConditionalValueAtRisk", .params = {10, 0.95},
     .inputs = prices({0.01, -0.02, 0.03, 0.015, -0.005, 0.02, -0.04, 0.025, 0.0, 0.01}),
     .values = {none, none, none, none, none, none, none, none, none, 0.04}},
    {.name = "ConditionalValueAtRiskOnlyGains", .kind = "ConditionalValueAtRisk", .params = {2, 0.5},
     .inputs = prices({0.01, 0.02}), .values = {none, 0.0}},
    {.name = "ConditionalValueAtRiskPeriodOne", .kind = "ConditionalValueAtRisk", .params = {1, 0.95},
     .refusal = "ConditionalValueAtRisk: invalid period: conditional value-at-risk needs period >= 2"},
    {.name = "ConditionalValueAtRiskConfidenceOne", .kind = "ConditionalValueAtRisk", .params = {20, 1},
     .refusal = "ConditionalValueAtRisk: invalid period: confidence must lie strictly between 0 and 1"},
    {.name = "TailRatioRolling", .kind = "TailRatio", .params = {5}, .inputs = returns(),
     .values = {none, none, none, none, 1.5882352941176467, 1.6470588235294115, 0.8484848484848484, 0.7272727272727273},
     .warmup = 5},
    {.name = "TailRatioZeroFifthPercentile", .kind = "TailRatio", .params = {3}, .inputs = prices({0, 0, 0.01}),
     .values = {none, none, 0.0}},
    {.name = "TailRatioPeriodOne", .kind = "TailRatio", .params = {1},
     .refusal = "TailRatio: invalid period: tail ratio needs period >= 2"},
    {.name = "CommonSenseRatioRolling", .kind = "CommonSenseRatio", .params = {5}, .inputs = returns(),
     .values = {none, none, none, none, 3.494117647058822, 4.28235294117647, 1.2255892255892256, 0.9696969696969698},
     .warmup = 5},
    // Without a loss the ratio is 0 and the order is dropped; the next loss sorts the window anew.
    {.name = "CommonSenseRatioLossReturns", .kind = "CommonSenseRatio", .params = {3},
     .inputs = prices({0.01, -0.02, 0.03, 0.015, 0.005, 0.02, -0.04, 0.025}),
     .values = {none, none, 3.294117647058823, 3.886363636363636, 0.0, 0.0, 0.32570422535211263, 0.8106617647058824}},
    {.name = "CommonSenseRatioPeriodOne", .kind = "CommonSenseRatio", .params = {1},
     .refusal = "CommonSenseRatio: invalid period: common sense ratio needs period >= 2"},
};

// The confidence rows cover both ends of the open interval and NaN, which fails every ordered
// comparison, so a check written as two rejections (at or below 0, at or above 1) would let it
// through. Their refusals read "invalid period" although the confidence is at fault; the text is
// compared as it stands, so changing the wording means changing these rows.
INSTANTIATE_TEST_SUITE_P(TailRisk, KindExample, ::testing::ValuesIn(TAIL_RISK), example_name);

}  // namespace risk_tail_test
}  // namespace tarvex::indicators::testing
