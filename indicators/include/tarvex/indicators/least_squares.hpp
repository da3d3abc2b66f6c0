#pragma once
// Ordinary least squares through its normal equations, with its working storage sized once for
// the largest fit it will make. The observations are not stored: the owner hands them row by row,
// in order, to `accumulate` and again to `residual_sum`, forming each row from its own window, so
// that no design matrix is ever kept.
//
// The normal matrix holds, for each pair of regressors, the sum of their products over the rows in
// order, from the zero the owner names; a fit of the first j regressors reads the leading j x j
// block and the first j sums of the right-hand side, which are the very sums a fit of those j
// regressors alone would form.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tarvex::indicators {

class LeastSquares {
public:
    LeastSquares() = default;
    explicit LeastSquares(size_t capacity)
        : capacity_(capacity), row_(capacity), normal_(capacity * capacity), rhs_(capacity),
          work_(capacity * capacity), work_rhs_(capacity), coefficients_(capacity) {}

    size_t capacity() const { return capacity_; }

    // Sums X'X and X'y over `count` rows of k regressors (k at most the capacity), each sum from
    // `zero`. rows(i, x) writes row i's k regressors into x and answers its response.
    template <class Rows>
    void accumulate(size_t k, size_t count, double zero, Rows&& rows) {
        k_ = k;
        double* m = normal_.data();
        for (size_t a = 0; a < k; ++a) {
            for (size_t b = a; b < k; ++b) m[a * k + b] = zero;
            rhs_[a] = zero;
        }
        double* x = row_.data();
        for (size_t i = 0; i < count; ++i) {
            const double y = rows(i, std::span<double>(x, k));
            // The matrix is symmetric: the upper triangle is summed, the lower one copied from it.
            for (size_t a = 0; a < k; ++a) {
                const double xa = x[a];
                double* line = m + a * k;
                for (size_t b = a; b < k; ++b) line[b] += xa * x[b];
                rhs_[a] += y * xa;
            }
        }
        for (size_t a = 0; a < k; ++a)
            for (size_t b = 0; b < a; ++b) m[a * k + b] = m[b * k + a];
    }

    // Solves the fit of the first j regressors by eliminate_without_pivoting on a copy; false when
    // a pivot fails. The coefficients stay until the next solve.
    bool solve(size_t j);
    std::span<const double> coefficients() const { return {coefficients_.data(), solved_}; }

    // The first diagonal element of the inverse of the leading j x j block: the first entry of
    // the solution of M z = (1, 0, ..., 0). None when a pivot fails.
    std::optional<double> first_inverse_diagonal(size_t j);

    // The sum of squared residuals of the last solve over the same rows: for each row the fitted
    // value is its dot product with the coefficients from -0.0 in regressor order, and the squares
    // are summed from 0.0 in row order.
    template <class Rows>
    double residual_sum(size_t count, Rows&& rows) {
        const size_t j = solved_;
        double* x = row_.data();
        double ssr = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double y = rows(i, std::span<double>(x, k_));
            double fitted = -0.0;
            for (size_t a = 0; a < j; ++a) fitted += x[a] * coefficients_[a];
            const double e = y - fitted;
            ssr += e * e;
        }
        return ssr;
    }

private:
    // Copies the leading j x j block and the chosen right-hand side into the work storage.
    void load(size_t j, std::span<const double> rhs);

    size_t capacity_ = 0;
    size_t k_ = 0;       // regressors of the last accumulation
    size_t solved_ = 0;  // regressors of the last successful solve
    std::vector<double> row_;
    std::vector<double> normal_;  // k x k, row-major
    std::vector<double> rhs_;
    std::vector<double> work_;    // the copy an elimination overwrites
    std::vector<double> work_rhs_;
    std::vector<double> coefficients_;
};

}  // namespace tarvex::indicators
