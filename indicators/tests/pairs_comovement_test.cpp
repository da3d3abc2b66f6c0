// Worked examples of the co-movement kinds that compare two markets, built through the factory,
// one row per kind and case; every input names its reference market as the terminal writes it.
#include <cmath>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace pairs_comovement_test {

// Checks two-market indicators by feeding them short price pairs and comparing each answer with a
// value worked out by hand. Most cases are rows of one table, which the shared KindExample test
// runs; a row holds either inputs with their expected answers, a warm-up, or the text with which
// the factory refuses the parameters. Two further tests drive built indicators directly, because
// they look at the state left after an unusable input. REF has to stay above the table: objects in
// one source file are initialised from top to bottom, and the rows read it while they are built.
const std::string REF = "ETH/USDT";

// Each inner pair is the own price first and the reference price second. The order matters: {2,
// 1}, {4, 2}, {6, 3} has a beta of 2, and with the sides swapped it would be 0.5.
std::vector<Input> ref_pairs(std::initializer_list<std::pair<double, double>> own_and_reference) {
    return pairs(REF, own_and_reference);
}

// Inputs without a usable reference among valid ones: no key, the key in another form, a NaN or
// infinite price on either side.
std::vector<Input> with_unusable_inputs() {
    // Only the fifth, seventh and ninth inputs are usable: (1, 1), (2, 2) and (3, 3). A beta over
    // three pairs therefore stays silent for eight inputs and gives 1.0 on the ninth. The BTC/USDT
    // input covers a well-formed reference to some other market. Adding or removing an entry means
    // changing the row's expected values too, since they go by position.
    return {price(1),
            pair(1, "ETH-USDT", 1),
            pair(NaN, REF, 1),
            pair(1, REF, Inf),
            pair(1, REF, 1),
            price(2).with_reference("BTC/USDT", 2),
            pair(2, REF, 2),
            pair(3, REF, -Inf),
            pair(3, REF, 3)};
}

// The correlation that the paired sums read from their anchored sums over n pairs.
double correlation_of_sums(double n, double sx, double sy, double sxx, double syy, double sxy) {
    // The arguments are sums of differences from an anchor, not of raw prices; the shift changes
    // no correlation. For (1, 30), (2, 20), (3, 10) and the anchor (2, 20) the differences are -1,
    // 0, 1 and 10, 0, -10, which give the sums 0, 0, 2, 200 and -20.
    const double mx = sx / n;
    const double my = sy / n;
    // Both variances go under a single square root. A flat series makes this product zero and the
    // division below meaningless, so rows with a flat side expect a literal 0.0 instead of calling
    // this helper. When the window above slides to (2, 20), (3, 10), (3, 40), p is 2/9 * 1400/9
    // and the result about 0.189.
    const double p = (sxx / n - mx * mx) * (syy / n - my * my);
    const double r = (sxy / n - mx * my) / std::sqrt(p);
    // Rounding can push a perfect correlation slightly past 1 in size, hence the clamp. A NaN
    // fails both comparisons and is returned unchanged.
    return r < -1.0 ? -1.0 : r > 1.0 ? 1.0 : r;
}

// Differences 3, 4, 4 against the anchor 3 (set on the push that filled the window with 2, 3, 4):
// s1 = 2, s2 = 2, and the sample variance fused as (s2 - n * m1^2) / (n - 1).
double information_ratio_of_3_4_4() {
    // The mean offset from the anchor, s1 / n. The mean itself is 3 + 2/3, so the anchor has to be
    // added back for the numerator but not for the variance.
    const double m1 = 2.0 / 3.0;
    // The fused call rounds once where a separate product and subtraction would round twice, which
    // can change the last digit. In numbers: 2 - 3 * 4/9 is 2/3, halved it is 1/3, and 3.667 /
    // sqrt(1/3) is about 6.35.
    return (3.0 + m1) / std::sqrt(std::fma(3.0, -(m1 * m1), 2.0) / 2.0);
}

// Expected values go by position, one per input, with none where no answer may come. Kinds that
// work on changes need one price more than their period: own changes 1, 2 against 2, 1 give a
// covariance of -0.25, divided by n and not n - 1. RelativeStrengthAB waits for its longer part,
// so {2, 5} needs max(2, 5 + 1) = 6 inputs. EstimatedLeverageRatio answers 0 for a reference of
// zero or below, and nothing when the quotient overflows. Among the refusals, a missing parameter
// is reported ahead of a missing reference.
const Example COMOVEMENT[] = {
    {.name = "BetaOfIdenticalSeries", .kind = "Beta", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {2, 2}, {3, 3}}), .values = {none, none, 1.0}, .warmup = 3},
    {.name = "BetaWithAConstantReference", .kind = "Beta", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 5}, {2, 5}, {3, 5}}), .values = {none, none, 0.0}},
    // The unusable inputs answer nothing and leave the window as it was.
    {.name = "BetaSkipsUnusableInputs", .kind = "Beta", .params = {3}, .reference = REF,
     .inputs = with_unusable_inputs(), .values = {none, none, none, none, none, none, none, none, 1.0}},
    {.name = "BetaNeverFindsAReferenceInAnotherForm", .kind = "Beta", .params = {2}, .reference = "ETH-USDT",
     .inputs = ref_pairs({{1, 1}, {2, 3}, {4, 2}}), .values = {none, none, none}},
    {.name = "BetaWithAnEmptyReferenceText", .kind = "Beta", .params = {2}, .reference = "",
     .inputs = {pair(1, "", 1), pair(2, "", 3)}, .values = {none, 0.5}},
    {.name = "AlphaOfADoubledSeries", .kind = "Alpha", .params = {3, 0}, .reference = REF,
     .inputs = ref_pairs({{2, 1}, {4, 2}, {6, 3}}), .values = {none, none, 0.0}, .warmup = 3},
    // beta 2, own mean 4, reference mean 2: 4 - (1 + 2 * (2 - 1)).
    {.name = "AlphaAboveTheRiskFreeReturn", .kind = "Alpha", .params = {3, 1}, .reference = REF,
     .inputs = ref_pairs({{2, 1}, {4, 2}, {6, 3}}), .values = {none, none, 1.0}},
    {.name = "AlphaWithAConstantReference", .kind = "Alpha", .params = {2, 0.5}, .reference = REF,
     .inputs = ref_pairs({{2, 7}, {4, 7}}), .values = {none, 2.5}},
    {.name = "AlphaTakesANaNRiskFreeReturn", .kind = "Alpha", .params = {2, NaN}, .reference = REF,
     .inputs = ref_pairs({{2, 7}, {4, 7}}), .values = {none, none}},
    {.name = "TreynorRatioWithAConstantReference", .kind = "TreynorRatio", .params = {3, 0}, .reference = REF,
     .inputs = ref_pairs({{1, 5}, {2, 5}, {9, 5}}), .values = {none, none, 0.0}, .warmup = 3},
    // beta 2, own mean 4: (4 - 1) / 2.
    {.name = "TreynorRatioPerUnitOfBeta", .kind = "TreynorRatio", .params = {3, 1}, .reference = REF,
     .inputs = ref_pairs({{2, 1}, {4, 2}, {6, 3}}), .values = {none, none, 1.5}},
    // A flat own series has beta 0: 0 rather than an infinite ratio.
    {.name = "TreynorRatioWithAZeroBeta", .kind = "TreynorRatio", .params = {2, 0}, .reference = REF,
     .inputs = ref_pairs({{4, 1}, {4, 2}}), .values = {none, 0.0}},
    // own = 2 * ref + 1 exactly: the newest pair lies on the regression line.
    {.name = "BetaNeutralSpreadOnTheLine", .kind = "BetaNeutralSpread", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 0}, {3, 1}, {5, 2}}), .values = {none, none, 0.0}, .warmup = 3},
    {.name = "BetaNeutralSpreadWithAConstantReference", .kind = "BetaNeutralSpread", .params = {3},
     .reference = REF, .inputs = ref_pairs({{1, 5}, {2, 5}, {6, 5}}), .values = {none, none, 3.0}},
    // The window (1, 1), (2, 3), (6, 2): beta 0.5, own mean 3, reference mean 2.
    {.name = "BetaNeutralSpreadOffTheLine", .kind = "BetaNeutralSpread", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {2, 3}, {6, 2}}), .values = {none, none, 6.0 - (3.0 - 2.0 * 0.5 + 2.0 * 0.5)}},
    // Own returns ln 2, ln 2 (flat) against ln 2, ln 0.5: beta 0; then ln 2, ln 0.5 against ln 0.5, ln 2.
    {.name = "PairwiseBetaOfLogReturns", .kind = "PairwiseBeta", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{100, 10}, {200, 20}, {400, 10}, {200, 20}}), .values = {none, none, 0.0, -1.0},
     .warmup = 3, .ulps = 4},
    {.name = "RollingCovarianceOfChanges", .kind = "RollingCovariance", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{1, 10}, {2, 12}, {4, 13}, {3, 15}}), .values = {none, none, -0.25, -0.75},
     .warmup = 3},
    {.name = "RollingCorrelationOfChanges", .kind = "RollingCorrelation", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{1, 10}, {2, 12}, {4, 13}, {3, 15}}), .values = {none, none, -1.0, -1.0},
     .warmup = 3},
    {.name = "RollingCorrelationWithAFlatSeries", .kind = "RollingCorrelation", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{1, 10}, {2, 12}, {3, 13}, {4, 15}}), .values = {none, none, 0.0, 0.0}},
    {.name = "PearsonCorrelationOfLevels", .kind = "PearsonCorrelation", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 30}, {2, 20}, {3, 10}, {3, 40}}),
     .values = {none, none, correlation_of_sums(3, 0, 0, 2, 200, -20), correlation_of_sums(3, 2, 10, 2, 500, 10)},
     .warmup = 3},
    {.name = "PearsonCorrelationWithAFlatSeries", .kind = "PearsonCorrelation", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{1, 3}, {2, 3}, {0.1, 3}, {0.1, 1}}), .values = {none, 0.0, 0.0, 0.0}},
    // Differences 2, 3, 4: mean 3, sample deviation 1.
    {.name = "InformationRatioOfTheDifference", .kind = "InformationRatio", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{3, 1}, {5, 2}, {4, 0}, {5, 1}}), .values = {none, none, 3.0, information_ratio_of_3_4_4()},
     .warmup = 3},
    {.name = "InformationRatioOfAConstantDifference", .kind = "InformationRatio", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{3, 1}, {5, 3}, {2.1, 0.1}}), .values = {none, 0.0, 0.0}},
    // Ratios 2, 4, 3 (the zero reference feeds nothing): mean 3; relative strength of +2 and -1.
    {.name = "RelativeStrengthABFirstAnswersOnTheThirdRatio", .kind = "RelativeStrengthAB", .params = {3, 2},
     .reference = REF, .inputs = ref_pairs({{2, 1}, {5, 0}, {4, 1}, {-3, -1}}), .values = {none, none, none, 3.0},
     .fields = std::vector<IndicatorOutput>{{"ratio", 3.0}, {"ratio_ma", 3.0}, {"ratio_rsi", 100.0 * 1.0 / 1.5}},
     .warmup = 3},
    {.name = "RelativeStrengthABWarmupOfTheLongerPart", .kind = "RelativeStrengthAB", .params = {2, 5},
     .reference = REF, .warmup = 6},
    {.name = "EstimatedLeverageRatioOfPrices", .kind = "EstimatedLeverageRatio", .reference = REF,
     .inputs = ref_pairs({{50, 25}, {50, 0}, {50, -5}, {1e308, 1e-308}}), .values = {2.0, 0.0, 0.0, none},
     .warmup = 1},

    {.name = "BetaPeriodBelowTwo", .kind = "Beta", .params = {1},
     .refusal = "Beta: invalid period: beta needs period >= 2"},
    {.name = "BetaWithoutReference", .kind = "Beta", .params = {14},
     .refusal = "Beta compares two markets, so it needs a reference symbol"},
    {.name = "BetaWithoutParameterOrReference", .kind = "Beta", .refusal = "Beta: missing parameter 0"},
    {.name = "AlphaPeriodBelowTwo", .kind = "Alpha", .params = {1, 0}, .reference = REF,
     .refusal = "Alpha: invalid period: alpha needs period >= 2"},
    {.name = "AlphaMissingRiskFree", .kind = "Alpha", .params = {14}, .reference = REF,
     .refusal = "Alpha: missing parameter 1"},
    {.name = "TreynorRatioPeriodBelowTwo", .kind = "TreynorRatio", .params = {0, 0}, .reference = REF,
     .refusal = "TreynorRatio: invalid period: treynor ratio needs period >= 2"},
    {.name = "BetaNeutralSpreadPeriodBelowTwo", .kind = "BetaNeutralSpread", .params = {1}, .reference = REF,
     .refusal = "BetaNeutralSpread: invalid period: beta-neutral spread needs period >= 2"},
    {.name = "PairwiseBetaPeriodBelowTwo", .kind = "PairwiseBeta", .params = {1}, .reference = REF,
     .refusal = "PairwiseBeta: invalid period: pairwise beta needs period >= 2"},
    {.name = "RollingCovariancePeriodBelowTwo", .kind = "RollingCovariance", .params = {1}, .reference = REF,
     .refusal = "RollingCovariance: invalid period: rolling covariance needs period >= 2"},
    {.name = "RollingCorrelationPeriodBelowTwo", .kind = "RollingCorrelation", .params = {1}, .reference = REF,
     .refusal = "RollingCorrelation: invalid period: rolling correlation needs period >= 2"},
    {.name = "PearsonCorrelationPeriodBelowTwo", .kind = "PearsonCorrelation", .params = {1}, .reference = REF,
     .refusal = "PearsonCorrelation: invalid period: pearson correlation needs period >= 2"},
    {.name = "InformationRatioPeriodBelowTwo", .kind = "InformationRatio", .params = {1}, .reference = REF,
     .refusal = "InformationRatio: invalid period: information ratio needs period >= 2"},
    {.name = "RelativeStrengthABZeroMaPeriod", .kind = "RelativeStrengthAB", .params = {0, 14}, .reference = REF,
     .refusal = "RelativeStrengthAB: period must be greater than zero"},
    {.name = "RelativeStrengthABZeroRsiPeriod", .kind = "RelativeStrengthAB", .params = {14, 0}, .reference = REF,
     .refusal = "RelativeStrengthAB: period must be greater than zero"},
    {.name = "EstimatedLeverageRatioWithoutReference", .kind = "EstimatedLeverageRatio",
     .refusal = "EstimatedLeverageRatio compares two markets, so it needs a reference symbol"},
};

// GoogleTest requires the generated names to be unique and made of letters, digits and
// underscores. The prefix equals the suite name of the tests below, so one filter beginning with
// it selects both the rows and those tests.
INSTANTIATE_TEST_SUITE_P(PairedSeriesAndComovement, KindExample, ::testing::ValuesIn(COMOVEMENT), example_name);

// An input without a usable price leaves the stored prices of a change-pushing kind in place: the
// next usable input forms its change against the last usable one, as if the others had not come.
TEST(PairedSeriesAndComovement, ChangeKindsKeepTheLastUsablePrices) {
    // All prices are positive because PairwiseBeta takes logarithms of them. With a period of 2,
    // five pairs give four changes and so three answers, on the third, fourth and fifth pair.
    const std::vector<std::pair<double, double>> clean = {{100, 10}, {110, 11}, {99, 12}, {120, 11}, {125, 10.5}};
    struct Case {
        const char* kind;
        // Each entry has to be one that this kind rejects. An accepted one would enter the window
        // and alter the answers that follow.
        std::vector<Input> unusable;
    };
    const Case cases[] = {
        // Only PairwiseBeta refuses prices of 0 and below: the others take them as changes.
        {"PairwiseBeta", {pair(0, REF, 10), pair(-1, REF, 10), pair(100, REF, 0), pair(NaN, REF, 3), price(4)}},
        {"RollingCovariance", {pair(NaN, REF, 3), pair(4, REF, -Inf), price(4), pair(4, "ETH-USDT", 3)}},
        {"RollingCorrelation", {pair(NaN, REF, 3), pair(4, REF, -Inf), price(4), pair(4, "ETH-USDT", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<Input> plain;
        std::vector<Input> noisy;
        for (const auto& [own, ref] : clean) {
            plain.push_back(pair(own, REF, ref));
            // The whole unusable list goes in before each clean pair, the first included, so the
            // test covers an indicator with no stored price as well as one in mid-run.
            for (const Input& bad : c.unusable) noisy.push_back(bad);
            noisy.push_back(pair(own, REF, ref));
        }
        const Example row{.kind = c.kind, .params = {2}, .reference = REF};
        // Two separate instances from the same row: an indicator keeps its window between updates,
        // so sharing one would mix the two runs.
        IndicatorBox a = build_example(row);
        IndicatorBox b = build_example(row);
        const Results want = run_inputs(*a, plain);
        const Results got = run_inputs(*b, noisy);
        // One block is the unusable inputs plus the clean pair that closes it: 6 inputs for
        // PairwiseBeta, 5 for the other two.
        const size_t stride = c.unusable.size() + 1;
        for (size_t i = 0; i < got.size(); ++i) {
            // Only the last place in a block may answer. With a stride of 5, places 0 to 3 must be
            // empty and place 4 is compared with the first plain result, place 14 with the third.
            if (i % stride != stride - 1) {
                EXPECT_FALSE(got[i]) << i;
                continue;
            }
            // The first two clean pairs have no answer in either run, so here two empty results
            // must count as equal.
            EXPECT_TRUE(same_value(got[i], want[i / stride])) << i;
        }
        // Keeps the comparison from passing on nothing: if neither run ever answered, all the
        // checks above would still hold. Index 2 is the first place with two changes behind it.
        EXPECT_TRUE(want[2].has_value());
    }
}

// With both periods at 1 the second ratio is the first to answer, as the strength part needs one
// change. The outputs must follow the latest update: an input without an answer clears them, so a
// reader can't take the previous fields for current ones.
TEST(PairedSeriesAndComovement, MissingReferenceEmptiesTheOutputs) {
    IndicatorBox kind = build_example({.kind = "RelativeStrengthAB", .params = {1, 1}, .reference = REF});
    ASSERT_TRUE(kind->update(pair(2, REF, 1).record()) == std::nullopt);
    ASSERT_TRUE(kind->update(pair(3, REF, 1).record()));
    EXPECT_EQ(kind->outputs().size(), 3u);
    EXPECT_FALSE(kind->update(price(4).record()));
    EXPECT_TRUE(kind->outputs().empty());
    // The answer returns at once, without a second warm-up, which shows that the rejected input
    // cleared the outputs but not the stored ratios.
    EXPECT_TRUE(kind->update(pair(4, REF, 1).record()));
    // A zero reference carries the right symbol but gives no ratio, and it must empty the outputs
    // just as a missing reference does.
    EXPECT_FALSE(kind->update(pair(4, REF, 0).record()));
    EXPECT_TRUE(kind->outputs().empty());
}

}  // namespace pairs_comovement_test
}  // namespace tarvex::indicators::testing
