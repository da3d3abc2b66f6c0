// The blocks the two-market kinds share: the paired shifted sums, the two eliminations, the
// least-squares fit that keeps no design matrix, and the pair read.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/least_squares.hpp"
#include "tarvex/indicators/linear_solve.hpp"
#include "tarvex/indicators/list_mean.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators::testing {
namespace pairs_blocks_test {

// Compares representations, so 0.0 and -0.0 differ here although == calls them equal, and a NaN
// matches a NaN with the same bits.
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Follows a window of three from empty to full and then through one replacement. Exact comparison
// works because the chosen prices have small whole deviations.
TEST(PairedShiftedSums, ReadsTheWindowMomentsAndReanchorsOnFilling) {
    PairedShiftedSums sums(3);
    EXPECT_FALSE(sums.push_and_read(2, 1));
    EXPECT_FALSE(sums.push_and_read(4, 2));
    const auto m = sums.push_and_read(6, 3);  // re-anchored on the means 4 and 2
    // Stops the test before the dereferences below if the full window gave nothing.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mean_x, 4.0);
    EXPECT_EQ(m->mean_y, 2.0);
    // The deviations of x are -2, 0 and 2, so their squares sum to 8. The divisor is the window
    // length 3, not 2.
    EXPECT_EQ(m->var_x, 8.0 / 3.0);
    EXPECT_EQ(m->var_y, 2.0 / 3.0);
    EXPECT_EQ(m->cov, 4.0 / 3.0);
    // (8, 1) enters against the anchors 4 and 2 after (2, 1) left: x 4, 6, 8 and y 2, 3, 1.
    const auto next = sums.push_and_read(8, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->mean_x, 4.0 + 6.0 / 3.0);
    // The mean of the shifted products, (0 x 0 + 2 x 1 + 4 x -1) / 3, less the product of the
    // shifted means 2 and 0. The expression keeps the order of the calculation so the result can
    // match exactly.
    EXPECT_EQ(next->cov, -2.0 / 3.0 - (6.0 / 3.0) * (0.0 / 3.0));
}

// A series that turns flat after values far from it reads exactly, whatever residue the sums keep.
TEST(PairedShiftedSums, AFlatSeriesReadsItsValueAndNoSpread) {
    // By the last push the window holds only 0.1 in x, while y holds 1.2, 5 and 7. One series is
    // flat and the other is not, so the variance of x and the covariance must be exactly +0.0
    // while that of y stays positive.
    PairedShiftedSums sums(3);
    for (double x : {1e17, 3.0, 0.1, 0.1, 0.1}) sums.push(x, x * 2.0 + 1.0);
    sums.push(0.1, 5.0);
    const auto m = sums.push_and_read(0.1, 7.0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mean_x, 0.1);
    EXPECT_TRUE(same_bits(m->var_x, 0.0));
    EXPECT_TRUE(same_bits(m->cov, 0.0));
    EXPECT_GT(m->var_y, 0.0);
}

// Products of such prices are near 1e18, where doubles lie 128 apart, so sums of raw products
// could not hold a variance of 1.25. The deviations of d from its mean 1.5 are 1.5, -0.5, -1.5 and
// 0.5: their squares sum to 5, and 5 / 4 is 1.25. As y moves twice as far, the covariance is 2.5.
TEST(PairedShiftedSums, PricesNearABillionKeepAnAccurateCovariance) {
    PairedShiftedSums sums(4);
    const double base = 1e9;
    for (double d : {0.0, 1.0, 2.0, 3.0, 1.0, 0.0}) sums.push(base + d, base + 2.0 * d);
    const auto m = sums.push_and_read(base + 2.0, base + 4.0);  // d: 3, 1, 0, 2
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->var_x, 1.25);
    EXPECT_DOUBLE_EQ(m->cov, 2.5);
}

// A different separator, a different case or a trailing space is enough to miss the reference. A
// record without one gives no pair, and a NaN or infinity on either side rejects both prices.
TEST(PairRead, FindsTheReferenceByItsExactTextAndNeedsFinitePrices) {
    const Input ok = pair(10, "ETH/USDT", 5);
    const auto read = read_pair(ok.record(), "ETH/USDT");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->own, 10.0);
    EXPECT_EQ(read->reference, 5.0);
    EXPECT_FALSE(read_pair(ok.record(), "ETH-USDT"));
    EXPECT_FALSE(read_pair(ok.record(), "eth/usdt"));
    EXPECT_FALSE(read_pair(ok.record(), "ETH/USDT "));
    EXPECT_FALSE(read_pair(price(10).record(), "ETH/USDT"));
    EXPECT_FALSE(read_pair(pair(NaN, "ETH/USDT", 5).record(), "ETH/USDT"));
    EXPECT_FALSE(read_pair(pair(10, "ETH/USDT", Inf).record(), "ETH/USDT"));
    EXPECT_TRUE(read_pair(pair(10, "", 5).record(), ""));
}

// A zero second argument gives +0.0 rather than a division by zero, and ratios beyond one are cut
// to the nearer bound. NaN is passed on and not turned into a bound.
TEST(PairRead, ClampedCorrelation) {
    EXPECT_TRUE(same_bits(clamped_correlation(1.0, 0.0), 0.0));
    EXPECT_EQ(clamped_correlation(2.0, 1.0), 1.0);
    EXPECT_EQ(clamped_correlation(-2.0, 1.0), -1.0);
    EXPECT_EQ(clamped_correlation(0.5, 1.0), 0.5);
    EXPECT_TRUE(std::isnan(clamped_correlation(NaN, 1.0)));
}

// Adding 0.1 repeatedly gathers rounding error, so a list of equal values must be read without it.
// Negative zeros must also keep their sign, which a sum started from +0.0 would lose.
TEST(ListMean, ARepeatedValueReadsAsItself) {
    const std::vector<double> tenths(13, 0.1);
    EXPECT_EQ(list_mean(tenths, 0.0), 0.1);
    const std::vector<double> varied = {1, 2, 4};
    EXPECT_EQ(list_mean(varied, -0.0), 7.0 / 3.0);
    const std::vector<double> zeros = {-0.0, -0.0};
    EXPECT_TRUE(same_bits(list_mean(zeros, -0.0), -0.0));
}

TEST(EliminateWithoutPivoting, SolvesInOrderAndFailsOnASmallPivot) {
    // The matrix is stored row by row. Elimination works in the given storage, so the fixtures are
    // not const.
    std::vector<double> m = {2, 1, 1, 3};
    std::vector<double> r = {3, 5};
    std::vector<double> b(2);
    ASSERT_TRUE(eliminate_without_pivoting(m, r, b, 2));
    // f = 0.5: the second row becomes (0, 2.5 | 3.5); b1 = 1.4, b0 = (3 - 1.4) / 2.
    EXPECT_EQ(b[1], 3.5 / 2.5);
    EXPECT_EQ(b[0], (3.0 - (-0.0 + 1.0 * (3.5 / 2.5))) / 2.0);

    // A zero on the diagonal fails, though the system is regular: rows are never exchanged.
    std::vector<double> swapped = {0, 1, 1, 0};
    std::vector<double> rhs = {1, 2};
    EXPECT_FALSE(eliminate_without_pivoting(swapped, rhs, b, 2));
    // This pivot and the one below mark the limit: 9e-13 is refused and 1e-12 is accepted, so the
    // bound itself belongs to the accepted side.
    std::vector<double> tiny = {9e-13};
    std::vector<double> one = {1};
    EXPECT_FALSE(eliminate_without_pivoting(tiny, one, b, 1));
    std::vector<double> floor = {1e-12};
    ASSERT_TRUE(eliminate_without_pivoting(floor, one, b, 1));
    EXPECT_EQ(b[0], 1.0 / 1e-12);
}

TEST(Solve4x4, PivotsOnTheLargestMagnitudeAndTheLaterRowOnTies) {
    // A zero first pivot that partial pivoting steps around.
    const std::array<double, 16> m = {0, 1, 0, 0,  //
                                      1, 0, 0, 0,  //
                                      0, 0, 2, 0,  //
                                      0, 0, 0, 4};
    std::array<double, 4> b{};
    ASSERT_TRUE(solve_4x4(m, {1, 2, 3, 4}, b));
    // The first row states that the second unknown is 1 and the second row that the first is 2, so
    // the expected solution has them swapped against the right-hand side.
    EXPECT_EQ(b, (std::array<double, 4>{2, 1, 1.5, 1}));
    // Equal magnitudes take the later row: -1 is the pivot of column 0.
    const std::array<double, 16> tie = {1, 3, 0, 0,  //
                                        -1, 0.1, 0, 0,  //
                                        0, 0, 1, 0,  //
                                        0, 0, 0, 1};
    ASSERT_TRUE(solve_4x4(tie, {1, 0.3, 1, 1}, b));
    // With -1 as pivot the factor is -1, which leaves 3.1 and 1.3 in the other row and b1 near
    // 0.419. Taking the earlier row would solve the same system with other roundings, so the exact
    // checks below depend on the tie rule.
    const double f = 1.0 / -1.0;
    const double m11 = 3.0 - f * 0.1;
    const double r1 = 1.0 - f * 0.3;
    EXPECT_EQ(b[1], r1 / m11);
    EXPECT_EQ(b[0], (0.3 - (-0.0 + 0.1 * b[1] + 0.0 * 1.0 + 0.0 * 1.0)) / -1.0);
    // The second row is twice the first, so elimination leaves no usable pivot in column 1.
    const std::array<double, 16> singular = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(solve_4x4(singular, {1, 2, 3, 4}, b));
}

// Rows handed one by one give the fit that a stored design matrix gives, and a fit of the first
// regressors reads the leading block of the larger accumulation.
TEST(LeastSquares, FitsRowByRowAsAStoredDesignMatrixDoes) {
    // A fixed seed repeats the data on a given standard library. Both computations read the same
    // stored rows, so the comparison does not depend on the particular numbers.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    constexpr size_t K = 3;
    constexpr size_t ROWS = 20;
    std::vector<std::array<double, K>> x(ROWS);
    std::vector<double> y(ROWS);
    for (size_t i = 0; i < ROWS; ++i) {
        x[i] = {1.0, u(random), u(random)};
        y[i] = 0.5 + 2.0 * x[i][1] - x[i][2] + 0.1 * u(random);
    }
    // The callback fills as many regressors as the span asks for and returns the response. That
    // lets one function serve both the accumulation and the residual pass.
    const auto rows = [&](size_t i, std::span<double> out) {
        for (size_t a = 0; a < out.size(); ++a) out[a] = x[i][a];
        return y[i];
    };
    // Width 2 is solved from sums gathered for all K regressors, so it checks that the leading
    // block is picked out correctly; width K uses the whole matrix.
    for (const size_t j : {size_t{2}, K}) {
        SCOPED_TRACE(j);
        std::vector<double> m(j * j, 0.0);
        std::vector<double> r(j, 0.0);
        for (size_t i = 0; i < ROWS; ++i)
            for (size_t a = 0; a < j; ++a) {
                for (size_t b = 0; b < j; ++b) m[a * j + b] += x[i][a] * x[i][b];
                r[a] += y[i] * x[i][a];
            }
        std::vector<double> beta(j);
        ASSERT_TRUE(eliminate_without_pivoting(m, r, beta, j));
        double ssr = 0.0;
        for (size_t i = 0; i < ROWS; ++i) {
            // Starting at -0.0 changes no first term, not even its sign, whereas +0.0 would turn a
            // term of -0.0 into +0.0.
            double fit = -0.0;
            for (size_t a = 0; a < j; ++a) fit += x[i][a] * beta[a];
            ssr += (y[i] - fit) * (y[i] - fit);
        }

        LeastSquares fit(K);
        // The start value 0.0 and the row order match the stored form above. Floating-point
        // addition depends on order, so changing either side alone could break the bit comparison.
        fit.accumulate(K, ROWS, 0.0, rows);
        ASSERT_TRUE(fit.solve(j));
        for (size_t a = 0; a < j; ++a) EXPECT_TRUE(same_bits(fit.coefficients()[a], beta[a]));
        EXPECT_TRUE(same_bits(fit.residual_sum(ROWS, rows), ssr));
    }
}

TEST(LeastSquares, FirstInverseDiagonalAndSingularFits) {
    LeastSquares fit(2);
    const std::array<std::array<double, 2>, 3> x = {{{1, 0}, {0, 2}, {1, 1}}};
    const auto rows = [&](size_t i, std::span<double> out) {
        out[0] = x[i][0];
        out[1] = x[i][1];
        return 1.0;
    };
    fit.accumulate(2, 3, 0.0, rows);  // X'X = {{2, 1}, {1, 5}}: the inverse's first element is 5 / 9
    ASSERT_TRUE(fit.solve(2));
    const auto c00 = fit.first_inverse_diagonal(2);
    ASSERT_TRUE(c00);
    EXPECT_DOUBLE_EQ(*c00, 5.0 / 9.0);

    // The second column is twice the first, so X'X is {{5, 10}, {10, 20}} and the second pivot is
    // 20 - 2 x 10 = 0.
    const auto constant = [](size_t, std::span<double> out) {
        out[0] = 1.0;
        out[1] = 2.0;
        return 2.0;
    };
    // Reuses the same object, so the sums must begin afresh. If the earlier {{2, 1}, {1, 5}} were
    // still included, the matrix would be regular and the failure expected below would not occur.
    fit.accumulate(2, 5, -0.0, constant);
    EXPECT_FALSE(fit.solve(2));
    // One regressor still fits after the failed solve of two, so a failure must leave the
    // accumulated sums usable.
    EXPECT_TRUE(fit.solve(1));
}

}  // namespace pairs_blocks_test
}  // namespace tarvex::indicators::testing
