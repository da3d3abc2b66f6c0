// Worked examples of the rank-correlation and lead-lag kinds, built through the factory, one row
// per kind and case, and KendallTau's running counts against a count from scratch.
#include <cmath>
#include <random>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace pairs_rank_lead_lag_test {

// Checks rank correlation, Kendall's tau and the lead-lag search against answers that can be
// worked out by hand. A table of rows goes through the shared KindExample test, while separate
// tests compare the sliding tau with a plain recount of the same window and look at the sign, the
// ties and the cleared outputs of the lead-lag kind. The lag is positive when the reference
// follows the own series and negative when it leads. REF comes first because the table reads it
// during initialisation.
const std::string REF = "ETH/USDT";

// Own price first, reference price second. Tau and rank correlation would not notice a swap, but
// the lead-lag kind would change the sign of its lag.
std::vector<Input> ref_pairs(std::initializer_list<std::pair<double, double>> own_and_reference) {
    return pairs(REF, own_and_reference);
}

// Ranks 1.5, 1.5, 3, 4 against 1, 2, 3, 4: every sum is exact, so the correlation is
// 1.125 / sqrt(1.125 * 1.25).
const double TIED_RANKS = 1.125 / std::sqrt(1.125 * 1.25);

// A reference that repeats the own series two inputs later, after two inputs of its own.
std::vector<Input> reference_two_behind() {
    // Eleven values are enough for three answers: a window of 5 searched over lags -2 to 2 spans 5
    // + 2 * 2 = 9 inputs.
    const double own[] = {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
    std::vector<Input> out;
    // The test on t comes first because t - 2 would wrap around for the first two inputs. The 7.0
    // only fills places that have no earlier own price to repeat.
    for (size_t t = 0; t < std::size(own); ++t) out.push_back(pair(own[t], REF, t < 2 ? 7.0 : own[t - 2]));
    return out;
}
// The first answer is counted from 1, as a warm-up is: (11, 9) leaves eight entries empty and puts
// the lag 2.0 in the last three.
Results lead_lag_values(size_t inputs, size_t first) {
    Results out(inputs, std::nullopt);
    for (size_t i = first - 1; i < inputs; ++i) out[i] = 2.0;
    return out;
}

// Rank rows expect the ordinary correlation of the ranks. The last SpearmanSlides window has ranks
// 3, 2, 1 against 2, 1, 3: the mean product 11/3 less 4, over a variance of 2/3, is -0.5.
// KendallTauCountsPairs has two concordant pairs and one discordant out of three, hence 1/3. A
// constant side gives 0.0 rather than a division by zero. LeadLagWindowCheckedFirst breaks both
// limits at once and so fixes which message wins.
const Example RANK_AND_LEAD_LAG[] = {
    {.name = "SpearmanOfALinearReference", .kind = "SpearmanCorrelation", .params = {4}, .reference = REF,
     .inputs = ref_pairs({{1, 10}, {2, 20}, {3, 30}, {4, 40}}), .values = {none, none, none, 1.0}, .warmup = 4},
    {.name = "SpearmanOfAReversedReference", .kind = "SpearmanCorrelation", .params = {4}, .reference = REF,
     .inputs = ref_pairs({{1, 40}, {2, 30}, {3, 20}, {4, 10}}), .values = {none, none, none, -1.0}},
    {.name = "SpearmanOfAMonotoneReference", .kind = "SpearmanCorrelation", .params = {4}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {2, 4}, {3, 9}, {4, 16}}), .values = {none, none, none, 1.0}},
    {.name = "SpearmanSharesTiedRanks", .kind = "SpearmanCorrelation", .params = {4}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {1, 2}, {2, 3}, {3, 4}}), .values = {none, none, none, TIED_RANKS}},
    // -0.0 sorts before +0.0 but ties with it.
    {.name = "SpearmanTiesBothZeros", .kind = "SpearmanCorrelation", .params = {4}, .reference = REF,
     .inputs = ref_pairs({{0.0, 1}, {-0.0, 2}, {2, 3}, {3, 4}}), .values = {none, none, none, TIED_RANKS}},
    // The window slides: 2, 3, 1 against 20, 30, 10, then 3, 1, 0 against 30, 10, 40.
    {.name = "SpearmanSlides", .kind = "SpearmanCorrelation", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 10}, {2, 20}, {3, 30}, {1, 10}, {0, 40}}),
     .values = {none, none, 1.0, 1.0, (11.0 / 3.0 - 4.0) / std::sqrt((14.0 / 3.0 - 4.0) * (14.0 / 3.0 - 4.0))}},
    // A constant own window, then ranks 1.5, 1.5, 3 against 3, 2, 1, then 1, 2, 3 against 3, 1.5, 1.5.
    {.name = "SpearmanOfAConstantSeries", .kind = "SpearmanCorrelation", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{0.1, 1}, {0.1, 3}, {0.1, 2}, {5, 1}, {6, 1}, {7, 1}}),
     .values = {none, none, 0.0, -0.5 / std::sqrt(0.5 * (14.0 / 3.0 - 4.0)), -0.5 / std::sqrt((14.0 / 3.0 - 4.0) * 0.5),
                0.0}},
    {.name = "KendallTauCountsPairs", .kind = "KendallTau", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {2, 3}, {3, 2}}), .values = {none, none, 1.0 / 3.0}, .warmup = 3},
    // More discordant than concordant pairs: the difference is signed.
    {.name = "KendallTauOfAReversedReference", .kind = "KendallTau", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 3}, {2, 2}, {3, 1}, {4, 0}}), .values = {none, none, -1.0, -1.0}},
    // Ties leave both counts: own 1, 1, 2 against 1, 2, 2 has one concordant pair out of two
    // untied in each market.
    {.name = "KendallTauWithTies", .kind = "KendallTau", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {1, 2}, {2, 2}}), .values = {none, none, 1.0 / std::sqrt(4.0)}},
    {.name = "KendallTauOfAConstantSeries", .kind = "KendallTau", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{1, 1}, {1, 2}, {1, 3}, {1, 4}}), .values = {none, none, 0.0, 0.0}},
    {.name = "LeadLagOfAReferenceTwoBehind", .kind = "LeadLagCrossCorrelation", .params = {5, 2}, .reference = REF,
     .inputs = reference_two_behind(), .values = lead_lag_values(11, 9),
     .fields = std::vector<IndicatorOutput>{{"lag", 2.0}, {"correlation", 1.0}}, .warmup = 9},
    {.name = "LeadLagOfConstantSeries", .kind = "LeadLagCrossCorrelation", .params = {2, 1}, .reference = REF,
     .inputs = ref_pairs({{0.1, 0.3}, {0.1, 0.3}, {0.1, 0.3}, {0.1, 0.3}, {0.1, 0.3}}),
     .values = {none, none, none, 0.0, 0.0},
     .fields = std::vector<IndicatorOutput>{{"lag", 0.0}, {"correlation", 0.0}}, .warmup = 4},

    {.name = "SpearmanPeriodBelowTwo", .kind = "SpearmanCorrelation", .params = {1}, .reference = REF,
     .refusal = "SpearmanCorrelation: invalid period: spearman correlation needs period >= 2"},
    {.name = "KendallTauPeriodBelowTwo", .kind = "KendallTau", .params = {0}, .reference = REF,
     .refusal = "KendallTau: invalid period: Kendall tau needs period >= 2"},
    {.name = "LeadLagWindowBelowTwo", .kind = "LeadLagCrossCorrelation", .params = {1, 5}, .reference = REF,
     .refusal = "LeadLagCrossCorrelation: invalid period: lead-lag cross-correlation needs window >= 2"},
    {.name = "LeadLagZeroMaxLag", .kind = "LeadLagCrossCorrelation", .params = {20, 0}, .reference = REF,
     .refusal = "LeadLagCrossCorrelation: invalid period: lead-lag cross-correlation needs max_lag >= 1"},
    {.name = "LeadLagWindowCheckedFirst", .kind = "LeadLagCrossCorrelation", .params = {1, 0}, .reference = REF,
     .refusal = "LeadLagCrossCorrelation: invalid period: lead-lag cross-correlation needs window >= 2"},
    {.name = "LeadLagWithoutReference", .kind = "LeadLagCrossCorrelation", .params = {20, 10},
     .refusal = "LeadLagCrossCorrelation compares two markets, so it needs a reference symbol"},
};

// The row names must differ from one another, since GoogleTest refuses duplicate names within one
// instantiation.
INSTANTIATE_TEST_SUITE_P(RankCorrelationAndLeadLag, KindExample, ::testing::ValuesIn(RANK_AND_LEAD_LAG),
                         example_name);

// Tau-b of the pairs counted from scratch.
double kendall_from_scratch(const std::vector<std::pair<double, double>>& window) {
    // Signed, because the difference taken below is negative when discordant pairs prevail;
    // unsigned counts would wrap around before the conversion to double.
    int64_t concordant = 0, discordant = 0;
    uint64_t ties_own = 0, ties_ref = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        for (size_t j = i + 1; j < window.size(); ++j) {
            const auto [xi, yi] = window[i];
            const auto [xj, yj] = window[j];
            // A pair tied in both markets is counted in both totals, so these two lines must run
            // before the skip below.
            ties_own += xi == xj;
            ties_ref += yi == yj;
            if (xi == xj || yi == yj) continue;
            ((xi < xj) == (yi < yj) ? concordant : discordant) += 1;
        }
    }
    // The number of distinct pairs, 36 for a window of 9. Neither tie count can exceed it, so the
    // unsigned subtractions below can't wrap.
    const uint64_t m = window.size() * (window.size() - 1) / 2;
    const double d = static_cast<double>(m - ties_own) * static_cast<double>(m - ties_ref);
    // Zero when one market is tied in all its pairs, and also for a window of fewer than two
    // entries.
    if (d == 0.0) return 0.0;
    const double tau = static_cast<double>(concordant - discordant) / std::sqrt(d);
    // Rounding in the root could carry a full agreement just past 1, so the result is held to the
    // range.
    return std::fmax(-1.0, std::fmin(1.0, tau));
}

// The indicator and a plain vector take the same prices, and the two are compared after each
// slide. An error in removing the oldest entry from the running counts would persist, so 300
// inputs give it ample room to show.
TEST(RankCorrelationAndLeadLag, KendallTauAfterAnySlideEqualsACountFromScratch) {
    std::mt19937_64 random(22);
    // Few distinct prices, so that ties on either side and on both are common.
    std::uniform_int_distribution<int> level(0, 5);
    // The period is a double because the factory's parameters are; these small whole numbers
    // compare exactly with the window size. A period of 2 leaves a single pair, so tau can only be
    // -1, 0 or 1.
    for (const double period : {2.0, 5.0, 9.0}) {
        SCOPED_TRACE(period);
        IndicatorBox tau = build_example({.kind = "KendallTau", .params = {period}, .reference = REF});
        std::vector<std::pair<double, double>> window;
        for (int i = 0; i < 300; ++i) {
            // The reference runs from -2 to 3, so zero and negative prices are covered as well;
            // ranking needs only their order.
            const std::pair<double, double> p{level(random) * 0.5, level(random) - 2.0};
            window.push_back(p);
            // Drops the oldest entry once the window is over its period, so that the recount sees
            // the same prices as the indicator.
            if (window.size() > period) window.erase(window.begin());
            const auto got = tau->update(pair(p.first, REF, p.second).record());
            if (window.size() < period) {
                EXPECT_FALSE(got);
                continue;
            }
            ASSERT_TRUE(got);
            EXPECT_TRUE(same_value(got, kendall_from_scratch(window))) << i;
        }
    }
}

TEST(RankCorrelationAndLeadLag, LeadLagEmptiesItsOutputsWithoutAValue) {
    IndicatorBox lead_lag = build_example({.kind = "LeadLagCrossCorrelation", .params = {2, 1}, .reference = REF});
    // A window of 2 with a lag of 1 needs 2 + 2 * 1 = 4 inputs, so the fourth gives the first
    // value and fills the lag and the correlation.
    for (const Input& input : ref_pairs({{1, 2}, {2, 1}, {4, 3}, {3, 5}})) lead_lag->update(input.record());
    EXPECT_EQ(lead_lag->outputs().size(), 2u);
    EXPECT_FALSE(lead_lag->update(price(5).record()));
    EXPECT_TRUE(lead_lag->outputs().empty());
}

// The reference that leads by one input gives -1; ties between -k and +k go to -k.
TEST(RankCorrelationAndLeadLag, LeadLagSignsAndTies) {
    IndicatorBox lead_lag = build_example({.kind = "LeadLagCrossCorrelation", .params = {4, 2}, .reference = REF});
    const double ref[] = {5, 1, 4, 1, 5, 9, 2, 6, 5};
    std::optional<double> last;
    // Each own price repeats the reference of the input before; 3.0 only stands in for the first.
    // The ninth input is one past the warm-up of 4 + 2 * 2, so the value checked comes after a
    // slide.
    for (size_t t = 0; t < std::size(ref); ++t)
        last = lead_lag->update(pair(t == 0 ? 3.0 : ref[t - 1], REF, ref[t]).record());
    // An empty optional compares unequal to any number, so this also fails if no value came.
    EXPECT_EQ(last, -1.0);

    // The own window 0, 1, 0 correlates fully with the reference 0, 1, 0 one input earlier and
    // 0, 2, 0 one input later: the negative shift wins the tie.
    IndicatorBox tie = build_example({.kind = "LeadLagCrossCorrelation", .params = {3, 1}, .reference = REF});
    // Five inputs are exactly the warm-up of 3 + 2 * 1, so the answer left in last comes from the
    // final input. The 9s lie outside the own window, which is the middle three.
    for (const Input& input : ref_pairs({{9, 0}, {0, 1}, {1, 0}, {0, 2}, {9, 0}})) last = tie->update(input.record());
    EXPECT_EQ(last, -1.0);
    const auto fields = tie->outputs();
    // Stops the test here if a field is missing, as the next line indexes the second one.
    ASSERT_EQ(fields.size(), 2u);
    // The correlation of 1 shows that the shift of -1 was a full match; doubling a series, as in
    // 0, 2, 0, leaves its correlation unchanged, so both sides really tie.
    EXPECT_EQ(fields[1].value, 1.0);
}

}  // namespace pairs_rank_lead_lag_test
}  // namespace tarvex::indicators::testing
