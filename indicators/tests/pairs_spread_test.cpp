// Worked examples of the spread kinds that compare two markets, built through the factory, one
// row per kind and case. The windowed regressions are checked against the formulas written out
// over the window, in the order each one sums.
#include <cmath>
#include <random>
#include <vector>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace pairs_spread_test {

// Must stay above SPREAD_STATISTICS: both are built during static initialization, which runs in
// order of definition within a source file, so the table would otherwise read an unconstructed
// string. The same holds for SPREADS.
const std::string REF = "ETH/USDT";

std::vector<Input> ref_pairs(std::initializer_list<std::pair<double, double>> own_and_reference) {
    return pairs(REF, own_and_reference);
}
// Pairs whose spread own - ref is each of `spreads` in turn (exactly, for whole spreads).
std::vector<Input> spread_series(std::initializer_list<double> spreads) {
    // 100.0 + s is rounded before the reference is taken off again, so a spread of 0.1 becomes
    // 100.1 - 100.0, which is TENTH and not exactly 0.1.
    std::vector<Input> out;
    for (const double s : spreads) out.push_back(pair(100.0 + s, REF, 100.0));
    return out;
}
// The spread of the pair (100.1, 100).
const double TENTH = 100.1 - 100.0;
// Must hold the same numbers in the same order as varied_spreads: over_windows computes the
// expected results from this vector, while the indicator is fed from that list.
const std::vector<double> SPREADS = {1, 3, 2, 5, 4, 4, 7, 5, 6};
std::vector<Input> varied_spreads() {
    return spread_series({1, 3, 2, 5, 4, 4, 7, 5, 6});
}
// Results that stay none until the window of n is full, then follow `value` over the window ending
// at each input.
template <class F>
Results over_windows(size_t n, F value) {
    // Gives one result per spread. With n = 4 the first three are none, then come six values, from
    // elements 0 to 3 up to elements 5 to 8.
    Results out;
    for (size_t end = 1; end <= SPREADS.size(); ++end) {
        if (end < n) {
            out.push_back(none);
            continue;
        }
        out.push_back(value(std::vector<double>(SPREADS.begin() + (end - n), SPREADS.begin() + end)));
    }
    return out;
}

// The slope of s_(t+1) (or its change) on s_t, sums from 0.0.
double spread_slope(const std::vector<double>& s, bool change) {
    // A window of n spreads gives n - 1 pairs, so the last spread serves only as a response. For
    // 1, 3, 2, 5 without change, x is 1, 3, 2 and y is 3, 2, 5: mx is 2, my 10/3, sxy -1, sxx 2,
    // and the slope is -0.5.
    const size_t m = s.size() - 1;
    double sx = 0.0, sy = 0.0;
    for (size_t t = 0; t < m; ++t) {
        sx += s[t];
        sy += change ? s[t + 1] - s[t] : s[t + 1];
    }
    const double mx = sx / m, my = sy / m;
    double sxx = 0.0, sxy = 0.0;
    for (size_t t = 0; t < m; ++t) {
        sxx += (s[t] - mx) * (s[t] - mx);
        sxy += (s[t] - mx) * ((change ? s[t + 1] - s[t] : s[t + 1]) - my);
    }
    // Dividing both sums by m cancels on paper but takes part in the rounding. The spreads before
    // the last must not all be equal, or this is 0 / 0; the rows for constant spreads state their
    // values outright.
    return (sxy / m) / (sxx / m);
}
double half_life(const std::vector<double>& s) {
    // A negative b means that a high spread tends to fall back. For 1, 3, 2, 5, 4 the changes 2,
    // -1, 3, -1 give b = -8.25 / 8.75, about -0.943, and a half-life of about 0.735 inputs. A b of
    // exactly 0 returns 0 and never reaches the division.
    const double b = spread_slope(s, true);
    return b >= 0.0 ? 0.0 : -0.6931471805599453 / b;
}
double variance_ratio(const std::vector<double>& s, size_t q) {
    // Needs 1 <= q <= m, since m - q + 1 is unsigned, and changes that are not all equal, since
    // var1 is a divisor. For 1, 3, 2, 5, 4, 4 the changes are 2, -1, 3, -1, 0, so mu is 0.6 and
    // var1 is 2.64.
    const size_t m = s.size() - 1;
    std::vector<double> d(m);
    // Starting at -0.0 leaves any first term as it is, even a -0.0, which a start at 0.0 would
    // turn into +0.0. spread_slope starts at 0.0 instead.
    double sum = -0.0;
    for (size_t i = 0; i < m; ++i) sum += d[i] = s[i + 1] - s[i];
    const double mu = sum / m;
    double var1 = -0.0;
    for (const double x : d) var1 += (x - mu) * (x - mu);
    var1 /= m;
    double varq = -0.0;
    // The q-step sums overlap: with q = 3 the changes above give 4, 1 and 2, each set against mu *
    // q = 1.8, so varq ends at 5.52.
    for (size_t i = 0; i + q <= m; ++i) {
        double window = -0.0;
        for (size_t j = i; j < i + q; ++j) window += d[j];
        varq += (window - mu * q) * (window - mu * q);
    }
    // Compares the mean squared deviation of the q-step sums with q times that of single steps:
    // 5.52 / 3 = 1.84 over 2.64 * 3 = 7.92, about 0.232.
    return varq / (m - q + 1) / (var1 * q);
}
double hurst(const std::vector<double>& s) {
    std::vector<double> xs, ys;
    for (size_t tau = 1; tau <= s.size() / 4; ++tau) {
        double sum = 0.0;
        for (size_t i = 0; i + tau < s.size(); ++i) sum += (s[i + tau] - s[i]) * (s[i + tau] - s[i]);
        // A lag of tau leaves size - tau differences. For 1, 3, 2, 5, 4, 4, 7, 5 lag 1 gives 28 /
        // 7 = 4 and lag 2 gives 20 / 6, about 3.33.
        const double v = sum / (s.size() - tau);
        // A lag without any change is dropped, because log(0) is minus infinity and would spoil
        // the means and the slope.
        if (v > 0.0) {
            xs.push_back(std::log(static_cast<double>(tau)));
            ys.push_back(std::log(v));
        }
    }
    // One point has no variation in x, so the slope would be 0 / 0. A constant window keeps no lag
    // at all and ends here too.
    if (xs.size() < 2) return 0.5;
    double sx = -0.0, sy = -0.0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sx += xs[i];
        sy += ys[i];
    }
    const double mx = sx / xs.size(), my = sy / ys.size();
    double sxy = -0.0, sxx = -0.0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    // The mean squared change scales as tau to the power 2H, so H is half the slope of the log-log
    // line. In the window traced above lag 2 has the smaller value, so the slope is negative and
    // the result is held at 0.
    const double h = sxy / sxx * 0.5;
    return h < 0.0 ? 0.0 : h > 1.0 ? 1.0 : h;
}

// Two Kalman steps: (own 10, ref 5) leaves the estimate at 0; (own 12, ref 6) moves it with the
// process noise 0.01 / 0.99 added to the zero covariance.
struct KalmanSecondStep {
    // spread is the own price minus what the estimate before the step predicts, not the residual
    // left after the update.
    double beta, alpha, spread;
};
KalmanSecondStep kalman_second_step() {
    const double noise = 0.01 / (1.0 - 0.01);
    const double x = 6.0;
    // The variance of the innovation. With noise on the diagonal of the covariance and 0 elsewhere
    // it comes to 37 * noise + 0.001, about 0.3747, where 0.001 is the observation variance.
    const double q = x * x * noise + x * (0.0 + 0.0) + noise + 0.001;
    // The gains for slope and intercept are about 0.1617 and 0.0270. Times the innovation of 12
    // they give a hedge ratio near 1.941 and an intercept near 0.323.
    const double k0 = (x * noise + 0.0) / q;
    const double k1 = (x * 0.0 + noise) / q;
    const double e = 12.0 - (x * 0.0 + 0.0);
    return {0.0 + k0 * e, 0.0 + k1 * e, e};
}

// Rows with values list one result per input, and their fields are the named outputs after the
// last one; rows with a refusal expect that text instead of a result. Bands of zero width read
// percent_b 0.5, where the formula would be 0 / 0. DistanceSsd divides each path by its first
// price in the window: from (8, 6) to (4, 0) the paths end at 0.5 and 0, so 0.25, and a window
// that starts at a zero price on either side gives 0. VarianceRatioSmallestPeriod sits exactly on
// the bound q + 2 = 4.
const Example SPREAD_STATISTICS[] = {
    // A valid spread of constant value for every kind.
    {.name = "Ar1OfAConstantSpread", .kind = "SpreadAr1Coefficient", .params = {3}, .reference = REF,
     .inputs = spread_series({0.1, 0.1, 0.1, 0.1}), .values = {none, none, 0.0, 0.0}, .warmup = 3},
    {.name = "Ar1OfAVariedSpread", .kind = "SpreadAr1Coefficient", .params = {4}, .reference = REF,
     .inputs = varied_spreads(), .values = over_windows(4, [](const auto& s) { return spread_slope(s, false); })},
    {.name = "OuHalfLifeOfAConstantSpread", .kind = "OuHalfLife", .params = {3}, .reference = REF,
     .inputs = spread_series({0.1, 0.1, 0.1}), .values = {none, none, 0.0}, .warmup = 3},
    // Changes that grow with the spread: no reversion, 0 rather than a negative half-life.
    {.name = "OuHalfLifeOfATrendingSpread", .kind = "OuHalfLife", .params = {4}, .reference = REF,
     .inputs = spread_series({1, 2, 4, 8}), .values = {none, none, none, 0.0}},
    // A spread that moves by the same step every input: its change does not depend on it.
    {.name = "OuHalfLifeOfALinearSpread", .kind = "OuHalfLife", .params = {4}, .reference = REF,
     .inputs = spread_series({0.5, 1.5, 2.5, 3.5}), .values = {none, none, none, 0.0}},
    {.name = "OuHalfLifeOfAVariedSpread", .kind = "OuHalfLife", .params = {5}, .reference = REF,
     .inputs = varied_spreads(), .values = over_windows(5, half_life)},
    {.name = "SpreadHurstOfAConstantSpread", .kind = "SpreadHurst", .params = {8}, .reference = REF,
     .inputs = spread_series({3, 3, 3, 3, 3, 3, 3, 3}), .values = {none, none, none, none, none, none, none, 0.5},
     .warmup = 8},
    {.name = "SpreadHurstOfAVariedSpread", .kind = "SpreadHurst", .params = {8}, .reference = REF,
     .inputs = varied_spreads(), .values = over_windows(8, hurst)},
    // Of the lags 1 and 2 only the first sees changes: a single point reads 0.5.
    {.name = "SpreadHurstOfOnePoint", .kind = "SpreadHurst", .params = {8}, .reference = REF,
     .inputs = spread_series({0, 1, 0, 1, 0, 1, 0, 1}), .values = {none, none, none, none, none, none, none, 0.5}},
    {.name = "VarianceRatioOfAConstantSpread", .kind = "VarianceRatio", .params = {4, 2}, .reference = REF,
     .inputs = spread_series({2, 2, 2, 2}), .values = {none, none, none, 1.0}, .warmup = 4},
    {.name = "VarianceRatioOfALinearSpread", .kind = "VarianceRatio", .params = {4, 2}, .reference = REF,
     .inputs = spread_series({0.5, 1.5, 2.5, 3.5}), .values = {none, none, none, 1.0}},
    {.name = "VarianceRatioOfAVariedSpread", .kind = "VarianceRatio", .params = {6, 3}, .reference = REF,
     .inputs = varied_spreads(), .values = over_windows(6, [](const auto& s) { return variance_ratio(s, 3); })},
    {.name = "DistanceSsdOfProportionalPrices", .kind = "DistanceSsd", .params = {3}, .reference = REF,
     .inputs = ref_pairs({{2, 1}, {6, 3}, {5, 2.5}, {14, 7}}), .values = {none, none, 0.0, 0.0}, .warmup = 3},
    // Paths 1, 2 and 1, 3: one unit apart at the end.
    {.name = "DistanceSsdOfTwoPaths", .kind = "DistanceSsd", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{4, 2}, {8, 6}}), .values = {none, 1.0}},
    {.name = "DistanceSsdFromAZeroPrice", .kind = "DistanceSsd", .params = {2}, .reference = REF,
     .inputs = ref_pairs({{0, 2}, {8, 6}, {4, 0}, {3, 1}}), .values = {none, 0.0, 0.25, 0.0}},
    {.name = "SpreadBollingerBandsOfAConstantSpread", .kind = "SpreadBollingerBands", .params = {3, 2},
     .reference = REF, .inputs = spread_series({0.1, 0.1, 0.1}), .values = {none, none, TENTH},
     .fields = std::vector<IndicatorOutput>{{"middle", TENTH}, {"upper", TENTH}, {"lower", TENTH}, {"percent_b", 0.5}},
     .warmup = 3},
    // Spreads 1, 2, 3: mean 2, population deviation sqrt(2 / 3), bands two deviations away.
    {.name = "SpreadBollingerBandsOfThreeSpreads", .kind = "SpreadBollingerBands", .params = {3, 2},
     .reference = REF, .inputs = spread_series({1, 2, 3}), .values = {none, none, 2.0},
     .fields = std::vector<IndicatorOutput>{{"middle", 2.0},
                                            {"upper", 2.0 + std::sqrt(2.0 / 3.0) * 2.0},
                                            {"lower", 2.0 - std::sqrt(2.0 / 3.0) * 2.0},
                                            {"percent_b", (3.0 - (2.0 - std::sqrt(2.0 / 3.0) * 2.0)) /
                                                              ((2.0 + std::sqrt(2.0 / 3.0) * 2.0) -
                                                               (2.0 - std::sqrt(2.0 / 3.0) * 2.0))}}},
    {.name = "KalmanHedgeRatioFirstStep", .kind = "KalmanHedgeRatio", .params = {0.01, 0.001}, .reference = REF,
     .inputs = ref_pairs({{10, 5}}), .values = {0.0},
     .fields = std::vector<IndicatorOutput>{{"hedge_ratio", 0.0}, {"intercept", 0.0}, {"spread", 10.0}},
     .warmup = 1},
    {.name = "KalmanHedgeRatioSecondStep", .kind = "KalmanHedgeRatio", .params = {0.01, 0.001}, .reference = REF,
     .inputs = ref_pairs({{10, 5}, {12, 6}}), .values = {0.0, kalman_second_step().beta},
     .fields = std::vector<IndicatorOutput>{{"hedge_ratio", kalman_second_step().beta},
                                            {"intercept", kalman_second_step().alpha},
                                            {"spread", kalman_second_step().spread}}},
    // With delta 0.5 the process noise is 1: the second step moves the estimate a third of the way,
    // the third's innovation overflows, and the overflowed estimate is kept: nothing is answered
    // from then on.
    {.name = "KalmanHedgeRatioKeepsAnOverflowedEstimate", .kind = "KalmanHedgeRatio", .params = {0.5, 1.0},
     .reference = REF, .inputs = ref_pairs({{1.7e308, 1}, {1.7e308, 1}, {-1.7e308, 1}, {1, 1}}),
     .values = {0.0, 0.0 + (1.0 / 3.0) * 1.7e308, none, none}},

    {.name = "PairSpreadZScoreBetaPeriodBelowTwo", .kind = "PairSpreadZScore", .params = {1, 1}, .reference = REF,
     .refusal = "PairSpreadZScore: invalid period: pair spread z-score needs beta_period >= 2"},
    {.name = "PairSpreadZScoreZPeriodBelowTwo", .kind = "PairSpreadZScore", .params = {2, 1}, .reference = REF,
     .refusal = "PairSpreadZScore: invalid period: pair spread z-score needs z_period >= 2"},
    {.name = "SpreadBollingerBandsPeriodBelowTwo", .kind = "SpreadBollingerBands", .params = {1, 0},
     .reference = REF, .refusal = "SpreadBollingerBands: invalid period: spread bollinger bands needs period >= 2"},
    {.name = "SpreadBollingerBandsZeroWidth", .kind = "SpreadBollingerBands", .params = {14, 0}, .reference = REF,
     .refusal = "SpreadBollingerBands: invalid parameter: spread bollinger bands needs num_std > 0"},
    {.name = "SpreadBollingerBandsNegativeWidth", .kind = "SpreadBollingerBands", .params = {14, -2},
     .reference = REF, .refusal = "SpreadBollingerBands: invalid parameter: spread bollinger bands needs num_std > 0"},
    {.name = "SpreadBollingerBandsNaNWidth", .kind = "SpreadBollingerBands", .params = {14, NaN}, .reference = REF,
     .refusal = "SpreadBollingerBands: invalid parameter: spread bollinger bands needs num_std > 0"},
    {.name = "Ar1PeriodBelowThree", .kind = "SpreadAr1Coefficient", .params = {2}, .reference = REF,
     .refusal = "SpreadAr1Coefficient: invalid period: AR(1) spread coefficient needs period >= 3"},
    {.name = "OuHalfLifePeriodBelowThree", .kind = "OuHalfLife", .params = {2}, .reference = REF,
     .refusal = "OuHalfLife: invalid period: OU half-life needs period >= 3"},
    {.name = "SpreadHurstPeriodBelowEight", .kind = "SpreadHurst", .params = {7}, .reference = REF,
     .refusal = "SpreadHurst: invalid period: spread Hurst needs period >= 8"},
    {.name = "VarianceRatioQBelowTwo", .kind = "VarianceRatio", .params = {10, 1}, .reference = REF,
     .refusal = "VarianceRatio: invalid period: variance ratio needs q >= 2"},
    {.name = "VarianceRatioPeriodBelowQPlusTwo", .kind = "VarianceRatio", .params = {3, 2}, .reference = REF,
     .refusal = "VarianceRatio: invalid period: variance ratio needs period >= q + 2"},
    {.name = "VarianceRatioSmallestPeriod", .kind = "VarianceRatio", .params = {4, 2}, .reference = REF, .warmup = 4},
    {.name = "DistanceSsdPeriodBelowTwo", .kind = "DistanceSsd", .params = {1}, .reference = REF,
     .refusal = "DistanceSsd: invalid period: distance SSD needs period >= 2"},
    {.name = "KalmanHedgeRatioDeltaOne", .kind = "KalmanHedgeRatio", .params = {1.0, 0.001}, .reference = REF,
     .refusal = "KalmanHedgeRatio: invalid parameter: kalman hedge ratio needs delta in (0, 1)"},
    {.name = "KalmanHedgeRatioDeltaNaN", .kind = "KalmanHedgeRatio", .params = {NaN, 0.001}, .reference = REF,
     .refusal = "KalmanHedgeRatio: invalid parameter: kalman hedge ratio needs delta in (0, 1)"},
    {.name = "KalmanHedgeRatioZeroObservationVariance", .kind = "KalmanHedgeRatio", .params = {0.01, 0.0},
     .reference = REF, .refusal = "KalmanHedgeRatio: invalid parameter: kalman hedge ratio needs observation_var > 0"},
    {.name = "KalmanHedgeRatioWithoutReference", .kind = "KalmanHedgeRatio", .params = {0.01, 0.001},
     .refusal = "KalmanHedgeRatio compares two markets, so it needs a reference symbol"},
};

// The prefix makes the suite SpreadStatistics/KindExample, apart from the plain SpreadStatistics
// suite below. The names example_name returns must be unique within it.
INSTANTIATE_TEST_SUITE_P(SpreadStatistics, KindExample, ::testing::ValuesIn(SPREAD_STATISTICS), example_name);

// A price of 0 or below is refused and does not advance the windows: with beta_period 3 and
// z_period 2 the first value comes on the fourth valid input, the z-score of two spreads (+-1).
TEST(SpreadStatistics, PairSpreadZScoreNeedsPositivePrices) {
    const Example row{.kind = "PairSpreadZScore", .params = {3, 2}, .reference = REF};
    IndicatorBox clean = build_example(row);
    IndicatorBox noisy = build_example(row);
    const Results want = run_inputs(*clean, ref_pairs({{10, 5}, {11, 6}, {13, 6.5}, {12, 6}, {12.5, 6.2}}));
    // The same five valid pairs, with a bad one after each of the first three: a zero own price, a
    // negative reference and a negative own price.
    const Results got =
        run_inputs(*noisy, ref_pairs({{10, 5}, {0, 5}, {11, 6}, {12, -1}, {13, 6.5}, {-2, 6}, {12, 6}, {12.5, 6.2}}));
    EXPECT_EQ(clean->warmup(), 4u);
    ASSERT_EQ(want.size(), 5u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(want[i]);
    ASSERT_TRUE(want[3]);
    // Two values lie equally far from their mean, and the population deviation equals that
    // distance. The sign depends on which spread is larger, hence the absolute value.
    EXPECT_NEAR(std::fabs(*want[3]), 1.0, 1e-12);
    // The fourth and fifth valid pairs sit at positions 6 and 7. Had a refused pair counted
    // towards the warm-up, a value would come sooner.
    const Results expected = {none, none, none, none, none, none, want[3], want[4]};
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_value(got[i], expected[i])) << i;
}

// Longer windows sum their lags in blocks; every lag still sums alone and in order.
TEST(SpreadStatistics, SpreadHurstOfLongWindowsMatchesItsFormula) {
    // The fixed seed repeats the walk from run to run. Another standard library may draw other
    // steps, but the expected values follow the same spreads.
    std::mt19937_64 random(8103);
    std::uniform_int_distribution<int> step(-4, 4);
    std::vector<double> spreads;
    double s = 0;
    // Steps are multiples of 0.25 and at most 1 in size, so 80 of them keep 100.0 + s at 20 or
    // more, and adding and subtracting 100.0 is exact.
    for (int i = 0; i < 80; ++i) spreads.push_back(s += step(random) * 0.25);
    for (const size_t period : {size_t{20}, size_t{33}, size_t{64}}) {
        SCOPED_TRACE(period);
        IndicatorBox kind = build_example({.kind = "SpreadHurst", .params = {double(period)}, .reference = REF});
        for (size_t end = 1; end <= spreads.size(); ++end) {
            const auto got = kind->update(pair(100.0 + spreads[end - 1], REF, 100.0).record());
            if (end < period) continue;
            std::vector<double> window;
            for (size_t i = end - period; i < end; ++i) window.push_back(100.0 + spreads[i] - 100.0);
            EXPECT_TRUE(same_value(got, hurst(window))) << end;
        }
    }
}

TEST(SpreadStatistics, NamedOutputsEmptyWithoutAValue) {
    for (const Example& row : {Example{.kind = "SpreadBollingerBands", .params = {2, 2}, .reference = REF},
                               Example{.kind = "KalmanHedgeRatio", .params = {0.01, 0.001}, .reference = REF}}) {
        SCOPED_TRACE(row.kind);
        IndicatorBox kind = build_example(row);
        for (const Input& input : ref_pairs({{3, 1}, {5, 2}})) kind->update(input.record());
        EXPECT_FALSE(kind->outputs().empty());
        // An input without a value must clear the named outputs, or a caller would read those of
        // the previous input.
        EXPECT_FALSE(kind->update(pair(NaN, REF, 1).record()));
        EXPECT_TRUE(kind->outputs().empty());
        // A value at once after the bad input shows that the state was kept: bands of period 2
        // that had started over would need a second valid pair.
        EXPECT_TRUE(kind->update(pair(4, REF, 2).record()));
        EXPECT_FALSE(kind->outputs().empty());
        EXPECT_FALSE(kind->update(price(4).record()));
        EXPECT_TRUE(kind->outputs().empty());
    }
}

}  // namespace pairs_spread_test
}  // namespace tarvex::indicators::testing
