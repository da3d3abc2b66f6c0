// Worked examples of Cointegration, GrangerCausality and HasbrouckInformationShare, built through
// the factory, and their regressions against the textbook form that keeps the design matrices.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/linear_solve.hpp"

namespace tarvex::indicators::testing {
namespace pairs_cointegration_causality_test {

// Defined before the example table, whose rows copy it and call helpers that read it during
// initialisation.
const std::string REF = "ETH/USDT";

std::vector<Input> ref_pairs(std::initializer_list<std::pair<double, double>> own_and_reference) {
    return pairs(REF, own_and_reference);
}
// Builds the expected answers of a run: the empty ones of the warm-up, then the given values. A
// period of 10 that answers on its tenth pair takes nine nones.
Results none_then(size_t nones, std::initializer_list<double> values) {
    Results out(nones, std::nullopt);
    for (const double v : values) out.push_back(v);
    return out;
}

// Least squares as the textbook writes it: the design matrix X (rows of k regressors) and the
// response y are kept whole, X'X and X'y summed over the rows in order from `zero`.
struct Fit {
    // Stays false when elimination meets a pivot that is too small. The sums and coefficients are
    // then not to be used, so callers test this flag first.
    bool solved = false;
    std::vector<double> beta;
    double ssr = 0.0;
    double c00 = 0.0;  // first diagonal element of (X'X)^-1
};
// Needs at least one row, with the same number of regressors in each. The sign of `zero` matters
// only for bit-exact comparison, since it decides whether sums of negative zeros keep their sign.
Fit least_squares(const std::vector<std::vector<double>>& x, const std::vector<double>& y, double zero) {
    const size_t k = x.front().size();
    std::vector<double> m(k * k, zero);
    std::vector<double> r(k, zero);
    for (size_t t = 0; t < x.size(); ++t)
        for (size_t a = 0; a < k; ++a) {
            for (size_t b = 0; b < k; ++b) m[a * k + b] += x[t][a] * x[t][b];
            r[a] += y[t] * x[t][a];
        }
    Fit fit;
    fit.beta.resize(k);
    // Elimination overwrites its matrix, and m is needed a second time for c00, so it runs on a
    // copy.
    std::vector<double> work = m;
    if (!eliminate_without_pivoting(work, r, fit.beta, k)) return fit;
    fit.solved = true;
    // The residuals are taken in a second pass over the rows because they need the finished
    // coefficients.
    for (size_t t = 0; t < x.size(); ++t) {
        double fitted = -0.0;
        for (size_t a = 0; a < k; ++a) fitted += x[t][a] * fit.beta[a];
        fit.ssr += (y[t] - fitted) * (y[t] - fitted);
    }
    // Solving X'X z = (1, 0, ...) yields the first column of the inverse, whose first element is
    // the wanted diagonal. This avoids forming the whole inverse.
    std::vector<double> unit(k, 0.0);
    unit[0] = 1.0;
    std::vector<double> z(k);
    work = m;
    if (eliminate_without_pivoting(work, unit, z, k)) fit.c00 = z[0];
    return fit;
}

// The augmented Dickey-Fuller statistic of the residuals e with p lagged changes.
double adf_statistic(const std::vector<double>& e, size_t p) {
    const size_t n = e.size();
    // One regressor for the previous level and one for each lagged change.
    const size_t k = p + 1;
    std::vector<std::vector<double>> x;
    std::vector<double> y;
    // The furthest lag reads e[t - p - 1], so the first usable t is p + 1. Ten residuals with two
    // lags give the seven rows t = 3 to 9.
    for (size_t t = p + 1; t < n; ++t) {
        // The level must come first: the statistic below is formed from beta[0] and c00, which
        // both belong to the first column.
        std::vector<double> row = {e[t - 1]};
        for (size_t lag = 1; lag <= p; ++lag) row.push_back(e[t - lag] - e[t - lag - 1]);
        x.push_back(row);
        y.push_back(e[t] - e[t - 1]);
    }
    const Fit fit = least_squares(x, y, 0.0);
    // A singular regression, such as one on residuals that are all zero, reads as 0 rather than as
    // missing.
    if (!fit.solved) return 0.0;
    // The divisor is rows less regressors: (n - p - 1) - (p + 1) = n - 2k. For n = 10 and p = 2
    // that is 7 - 3 = 4. A window of at least 2p + 4 keeps it at 2 or more, so the unsigned
    // subtraction cannot wrap.
    const double variance = fit.ssr / static_cast<double>(n - 2 * k) * fit.c00;
    return variance > 0.0 ? fit.beta[0] / std::sqrt(variance) : 0.0;
}

// The Granger F-statistic over a window of (own, ref) pairs.
double granger_f(const std::vector<std::pair<double, double>>& w, size_t lag) {
    std::vector<std::vector<double>> restricted, unrestricted;
    std::vector<double> y;
    // The first `lag` pairs serve only as history, so a window of 8 with lag 2 leaves six rows.
    for (size_t t = lag; t < w.size(); ++t) {
        std::vector<double> row = {1.0};
        for (size_t l = 1; l <= lag; ++l) row.push_back(w[t - l].first);
        // The row is copied here before the reference lags are added to it, so the restricted
        // regressors are exactly the leading columns of the unrestricted ones.
        restricted.push_back(row);
        for (size_t l = 1; l <= lag; ++l) row.push_back(w[t - l].second);
        unrestricted.push_back(row);
        y.push_back(w[t].first);
    }
    // Both fits start from -0.0, unlike the Dickey-Fuller regression, which starts from 0.0.
    const Fit r = least_squares(restricted, y, -0.0);
    const Fit u = least_squares(unrestricted, y, -0.0);
    if (!r.solved || !u.solved) return 0.0;
    // Compares the squared error removed per added reference lag with the error left per degree of
    // freedom. With 8 pairs and lag 2 there are 6 rows and 5 regressors, so one degree remains;
    // period >= 3 x lag + 2 guarantees at least that one.
    const double f = ((r.ssr - u.ssr) / lag) / (u.ssr / static_cast<double>(y.size() - (2 * lag + 1)));
    // Rounding can make the larger fit look slightly worse, so negative results become 0, and a
    // -0.0 becomes +0.0. A NaN fails the comparison and is returned as it is.
    return f <= 0.0 ? 0.0 : f;
}

// Own prices with a whole mean (55 over ten), against a constant reference: the hedge ratio is 0
// and the residuals are own - 5.5 exactly.
const std::vector<double> OWN_TEN = {5, 7, 4, 6, 8, 3, 5, 9, 4, 4};
std::vector<Input> own_ten_against(double reference) {
    std::vector<Input> out;
    for (const double own : OWN_TEN) out.push_back(pair(own, REF, reference));
    return out;
}
// 5.5 and the whole prices are exact in binary, so these residuals carry no rounding. The last
// one, 4 - 5.5 = -1.5, is also the spread expected in the table.
std::vector<double> residuals_of_own_ten() {
    std::vector<double> e;
    for (const double own : OWN_TEN) e.push_back(own - 5.5);
    return e;
}

// own = 2 * ref + 1 exactly: zero residuals, a singular augmented regression.
std::vector<Input> exact_line() {
    std::vector<Input> out;
    // The references give own prices 7, 3, 9, 3, 11 and 19. Six pairs are the smallest window for
    // one lag, as 2 x 1 + 4 = 6.
    for (const double ref : {3.0, 1.0, 4.0, 1.0, 5.0, 9.0}) out.push_back(pair(2.0 * ref + 1.0, REF, ref));
    return out;
}

// Many rows sit on either side of a limit. With three lags a window of 10 is accepted and 9
// refused; with 101 lags, 205 fails the window rule (206 needed) and 206 reaches the lag cap.
// Granger follows the same order around 3 x lag + 2, where lag 101 needs 305.
// InformationShareOfAConstantGap has a gap of 2 in each pair, a multiple of the intercept column,
// and reads the neutral 0.5. Rows without inputs check only the building of the kind and its
// warm-up.
const Example COINTEGRATION_AND_CAUSALITY[] = {
    {.name = "CointegrationAgainstAConstantReference", .kind = "Cointegration", .params = {10, 2}, .reference = REF,
     .inputs = own_ten_against(7.0), .values = none_then(9, {0.0}),
     .fields = std::vector<IndicatorOutput>{{"hedge_ratio", 0.0}, {"spread", 4.0 - 5.5},
                                            {"adf_stat", adf_statistic(residuals_of_own_ten(), 2)}},
     .warmup = 10},
    // No lagged changes: the plain Dickey-Fuller statistic without a constant.
    {.name = "CointegrationWithoutLags", .kind = "Cointegration", .params = {10, 0}, .reference = REF,
     .inputs = own_ten_against(7.0), .values = none_then(9, {0.0}),
     .fields = std::vector<IndicatorOutput>{{"hedge_ratio", 0.0}, {"spread", 4.0 - 5.5},
                                            {"adf_stat", adf_statistic(residuals_of_own_ten(), 0)}}},
    {.name = "CointegrationOfAnExactLine", .kind = "Cointegration", .params = {6, 1}, .reference = REF,
     .inputs = exact_line(), .values = none_then(5, {2.0}),
     .fields = std::vector<IndicatorOutput>{{"hedge_ratio", 2.0}, {"spread", 0.0}, {"adf_stat", 0.0}}},
    {.name = "CointegrationSmallestWindow", .kind = "Cointegration", .params = {4, 0}, .reference = REF, .warmup = 4},
    {.name = "CointegrationTwiceTheLagsPlusFour", .kind = "Cointegration", .params = {10, 3}, .reference = REF,
     .warmup = 10},
    {.name = "CointegrationWindowBelowTwiceTheLagsPlusFour", .kind = "Cointegration", .params = {9, 3},
     .reference = REF, .refusal = "Cointegration: invalid period: cointegration needs period >= 2*adf_lags + 4"},
    {.name = "CointegrationFiveForOneLag", .kind = "Cointegration", .params = {5, 1}, .reference = REF,
     .refusal = "Cointegration: invalid period: cointegration needs period >= 2*adf_lags + 4"},
    {.name = "CointegrationSixForOneLag", .kind = "Cointegration", .params = {6, 1}, .reference = REF, .warmup = 6},
    {.name = "CointegrationHundredLags", .kind = "Cointegration", .params = {204, 100}, .reference = REF,
     .warmup = 204},
    // The window rule is tested before the cap on the lag count.
    {.name = "CointegrationShortWindowBeforeTheLagCap", .kind = "Cointegration", .params = {205, 101},
     .reference = REF, .refusal = "Cointegration: invalid period: cointegration needs period >= 2*adf_lags + 4"},
    {.name = "CointegrationLagsAboveTheCap", .kind = "Cointegration", .params = {1000000, 499998}, .reference = REF,
     .refusal = "Cointegration: invalid period: cointegration needs adf_lags <= 100"},
    {.name = "CointegrationAHundredAndOneLags", .kind = "Cointegration", .params = {206, 101}, .reference = REF,
     .refusal = "Cointegration: invalid period: cointegration needs adf_lags <= 100"},
    {.name = "CointegrationWithoutReference", .kind = "Cointegration", .params = {40, 1},
     .refusal = "Cointegration compares two markets, so it needs a reference symbol"},

    // A constant own price makes the restricted fit singular.
    {.name = "GrangerOfAConstantOwnPrice", .kind = "GrangerCausality", .params = {5, 1}, .reference = REF,
     .inputs = ref_pairs({{2, 1}, {2, 3}, {2, 2}, {2, 5}, {2, 4}}), .values = none_then(4, {0.0}), .warmup = 5},
    {.name = "GrangerEightForLagTwo", .kind = "GrangerCausality", .params = {8, 2}, .reference = REF, .warmup = 8},
    {.name = "GrangerSevenForLagTwo", .kind = "GrangerCausality", .params = {7, 2}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs period >= 3*lag + 2"},
    {.name = "GrangerFourForLagOne", .kind = "GrangerCausality", .params = {4, 1}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs period >= 3*lag + 2"},
    {.name = "GrangerZeroLag", .kind = "GrangerCausality", .params = {10, 0}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs lag >= 1"},
    {.name = "GrangerHundredLags", .kind = "GrangerCausality", .params = {302, 100}, .reference = REF, .warmup = 302},
    {.name = "GrangerShortWindowBeforeTheLagCap", .kind = "GrangerCausality", .params = {304, 101}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs period >= 3*lag + 2"},
    {.name = "GrangerLagAboveTheCap", .kind = "GrangerCausality", .params = {1000000, 333332}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs lag <= 100"},
    {.name = "GrangerAHundredAndOneLags", .kind = "GrangerCausality", .params = {305, 101}, .reference = REF,
     .refusal = "GrangerCausality: invalid period: granger causality needs lag <= 100"},
    {.name = "GrangerWithoutReference", .kind = "GrangerCausality", .params = {60, 1},
     .refusal = "GrangerCausality compares two markets, so it needs a reference symbol"},

    // Prices a constant apart: the gap is the same in every record, so the fit is singular.
    {.name = "InformationShareOfAConstantGap", .kind = "HasbrouckInformationShare", .params = {6}, .reference = REF,
     .inputs = ref_pairs({{3, 1}, {5, 3}, {4, 2}, {8, 6}, {6, 4}, {9, 7}, {7, 5}, {10, 8}, {12, 10}}),
     .values = none_then(7, {0.5, 0.5}), .warmup = 8},
    {.name = "InformationSharePeriodBelowSix", .kind = "HasbrouckInformationShare", .params = {5}, .reference = REF,
     .refusal = "HasbrouckInformationShare: invalid period: information share needs period >= 6"},
    {.name = "InformationShareWithoutReference", .kind = "HasbrouckInformationShare", .params = {14},
     .refusal = "HasbrouckInformationShare compares two markets, so it needs a reference symbol"},
};

// The prefix equals the suite name of the TEST cases below. GoogleTest joins it with KindExample
// for the parameterised tests, so the two suites remain distinct.
INSTANTIATE_TEST_SUITE_P(CointegrationAndCausality, KindExample, ::testing::ValuesIn(COINTEGRATION_AND_CAUSALITY),
                         example_name);

// Two random walks that share a common part, the own one a step behind.
std::vector<std::pair<double, double>> linked_walks(uint64_t seed, size_t count, double level) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<std::pair<double, double>> out;
    double common = 0.0, own = level, ref = level;
    for (size_t i = 0; i < count; ++i) {
        const double shock = step(random);
        // Uses the shock of the previous step, because `common` is replaced only on the next line.
        // Swapping the two would make both markets move together and remove the lead of the
        // reference that the Granger test relies on.
        own = own + 0.6 * common + 0.5 * step(random);
        common = shock;
        // The reference takes the current shock at once, with a little noise of its own so that
        // the two markets are not exact functions of each other.
        ref = ref + shock + 0.2 * step(random);
        out.push_back({own, ref});
    }
    return out;
}

// Row by row from the window gives the same F as the stored design matrices, bit for bit.
TEST(CointegrationAndCausality, GrangerMatchesTheStoredDesignMatrices) {
    // Period 8 with lag 2 is the smallest window allowed, leaving one degree of freedom; the
    // others give longer windows and another lag count.
    for (const auto& [period, lag] : {std::pair<size_t, size_t>{8, 2}, {30, 3}, {60, 1}}) {
        SCOPED_TRACE(period);
        IndicatorBox granger = build_example(
            {.kind = "GrangerCausality", .params = {double(period), double(lag)}, .reference = REF});
        const auto walks = linked_walks(period, 200, 100.0);
        std::vector<std::pair<double, double>> window;
        size_t answered = 0;
        for (const auto& [own, ref] : walks) {
            window.push_back({own, ref});
            // Drops the oldest pair so that the plain window holds the same pairs as the indicator
            // at the time of comparison.
            if (window.size() > period) window.erase(window.begin());
            const auto got = granger->update(pair(own, REF, ref).record());
            if (window.size() < period) {
                EXPECT_FALSE(got);
                continue;
            }
            const double want = granger_f(window, lag);
            EXPECT_TRUE(same_value(got, want)) << *got << " vs " << want;
            EXPECT_GE(*got, 0.0);
            // Counts the positive statistics. Without the check after the loop, the test would
            // also pass if both sides returned the fallback 0 throughout.
            answered += want > 0.0;
        }
        EXPECT_GT(answered, 0u);
    }
}

// The residuals of a window whose hedge ratio reads exactly: a reference that stays flat over the
// window while the own market wanders, so that the regression is the mean and the statistic can
// be formed from the textbook residuals.
TEST(CointegrationAndCausality, CointegrationStatisticMatchesTheStoredRegression) {
    // Three lags is the most a period of 10 permits, since 2 x 3 + 4 = 10.
    for (const size_t lags : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE(lags);
        IndicatorBox kind = build_example({.kind = "Cointegration", .params = {10, double(lags)}, .reference = REF});
        // The returned values are ignored; ten pairs fill the window exactly once, and the outputs
        // read afterwards belong to the last update.
        for (const Input& input : own_ten_against(7.0)) kind->update(input.record());
        const auto fields = kind->outputs();
        // Must come before the indexing below, as outputs can be empty. The statistic is the third
        // field.
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_TRUE(same_value(fields[2].value, adf_statistic(residuals_of_own_ten(), lags)));
        // Zero is the fallback for a singular regression or zero variance, so equality alone would
        // not show that a statistic was computed.
        EXPECT_NE(fields[2].value, 0.0);
    }
}

// Four pairs fill the window and give three fields. The infinite own price then yields no value,
// and the fields of the previous update must not remain readable.
TEST(CointegrationAndCausality, OutputsEmptyWithoutAValue) {
    IndicatorBox kind = build_example({.kind = "Cointegration", .params = {4, 0}, .reference = REF});
    for (const Input& input : ref_pairs({{1, 2}, {3, 1}, {2, 4}, {5, 3}})) kind->update(input.record());
    EXPECT_EQ(kind->outputs().size(), 3u);
    EXPECT_FALSE(kind->update(pair(Inf, REF, 3).record()));
    EXPECT_TRUE(kind->outputs().empty());
}

// A share computed from the records as written: both equations on one 4 x 4 matrix, the
// residual moments, and Hasbrouck's two bounds.
double information_share(const std::vector<std::pair<double, double>>& prices, size_t end, size_t n) {
    // `end` is one past the newest pair. The loop reads two pairs before its first record, so end
    // must be at least n + 2, which is why a period of 6 first answers on the eighth pair.
    std::array<double, 16> m;
    std::array<double, 4> r1, r2;
    m.fill(-0.0);
    r1.fill(-0.0);
    r2.fill(-0.0);
    std::vector<std::array<double, 6>> records;  // w0..w3, own change, ref change
    for (size_t t = end - n; t < end; ++t) {
        const auto [o, f] = prices[t];
        const auto [o1, f1] = prices[t - 1];
        const auto [o2, f2] = prices[t - 2];
        // The regressors are the intercept, the previous gap between the markets, and the previous
        // change of each; the two responses follow at indexes 4 and 5.
        records.push_back({1.0, o1 - f1, o1 - o2, f1 - f2, o - o1, f - f1});
    }
    for (const auto& rec : records)
        for (size_t a = 0; a < 4; ++a) {
            for (size_t b = 0; b < 4; ++b) m[a * 4 + b] += rec[a] * rec[b];
            // Both equations share their regressors, so one matrix serves two right-hand sides.
            r1[a] += rec[a] * rec[4];
            r2[a] += rec[a] * rec[5];
        }
    std::array<double, 4> b1, b2;
    // If either system is singular there is no evidence for one market over the other, and the
    // share is split evenly.
    if (!solve_4x4(m, r1, b1) || !solve_4x4(m, r2, b2)) return 0.5;
    double s11 = -0.0, s22 = -0.0, s12 = -0.0;
    for (const auto& rec : records) {
        double f1 = -0.0, f2 = -0.0;
        for (size_t a = 0; a < 4; ++a) {
            f1 += rec[a] * b1[a];
            f2 += rec[a] * b2[a];
        }
        s11 += (rec[4] - f1) * (rec[4] - f1);
        s22 += (rec[5] - f2) * (rec[5] - f2);
        s12 += (rec[4] - f1) * (rec[5] - f2);
    }
    // The moments are divided by the number of records, not by the degrees of freedom. The common
    // divisor cancels in the two bounds.
    const double v1 = s11 / n, v2 = s22 / n, c = s12 / n;
    // Written as a negation so that a NaN variance also takes this exit, which `v1 <= 0.0 || v2 <=
    // 0.0` would miss.
    if (!(v1 > 0.0 && v2 > 0.0)) return 0.5;
    // Index 1 is the coefficient of the gap: how strongly each market moves to close it.
    const double a1 = b1[1], a2 = b2[1];
    const double d = a2 * a2 * v1 + a1 * a1 * v2 - 2.0 * a2 * a1 * c;
    if (!(d > 0.0)) return 0.5;
    // Gives the own market the part of the shock common to both; the bound below gives it to the
    // reference. With v1 = v2 = 1, c = 0, a1 = -0.2 and a2 = 0.6, d is 0.4 and both bounds are
    // 0.9: the own market adjusts less to the gap and so has the larger share. A nonzero c can
    // move the bounds apart.
    const double up = std::pow(a2 * std::sqrt(v1) - a1 * c / std::sqrt(v1), 2) / d;
    const double low = 1.0 - std::pow(a2 * c / std::sqrt(v2) - a1 * std::sqrt(v2), 2) / d;
    // The upper bound is a square over a positive d and needs only a cap at 1. The lower one is a
    // difference and is held on both sides, so the midpoint stays between 0 and 1.
    const double value = (std::min(up, 1.0) + std::clamp(low, 0.0, 1.0)) / 2.0;
    return std::isnan(value) ? 0.5 : value;
}

TEST(CointegrationAndCausality, InformationShareMatchesItsRecordsAndStaysInTheUnitRange) {
    for (const size_t period : {size_t{6}, size_t{14}, size_t{40}}) {
        SCOPED_TRACE(period);
        IndicatorBox kind =
            build_example({.kind = "HasbrouckInformationShare", .params = {double(period)}, .reference = REF});
        EXPECT_EQ(kind->warmup(), period + 2);
        const auto walks = linked_walks(period + 1, 300, 50.0);
        for (size_t i = 0; i < walks.size(); ++i) {
            const auto got = kind->update(pair(walks[i].first, REF, walks[i].second).record());
            // i counts from zero, so i + 1 is the number of pairs given. For period 6 the first
            // seven answers must be empty.
            if (i + 1 < period + 2) {
                EXPECT_FALSE(got);
                continue;
            }
            // Ends the test if the answer is missing, since the range checks below dereference it.
            ASSERT_TRUE(got);
            EXPECT_GE(*got, 0.0);
            EXPECT_LE(*got, 1.0);
            // Passing i + 1 as the end includes the pair just given. The reference form rebuilds
            // its records from the full price list at every step, so errors carried over by the
            // indicator between updates would show late in the 300 pairs.
            EXPECT_TRUE(same_value(got, information_share(walks, i + 1, period), 2)) << i;
        }
    }
}

}  // namespace pairs_cointegration_causality_test
}  // namespace tarvex::indicators::testing
