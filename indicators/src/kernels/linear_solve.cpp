/*
 * Solves small systems of linear equations by Gaussian elimination. One template serves both entry
 * points and overwrites the matrix and right-hand side it works on. eliminate_without_pivoting
 * passes the caller's storage straight through, while solve_4x4 works on copies and swaps rows.
 */
#include "tarvex/indicators/linear_solve.hpp"

#include <cmath>
#include <utility>

namespace tarvex::indicators {
namespace linear_solve {

// Forward elimination and back substitution over row-major m x m storage; with `Pivoting` each
// column first brings the row of largest magnitude to the diagonal.
template <bool Pivoting>
bool eliminate(double* a, double* r, double* b, size_t m) {
    for (size_t i = 0; i < m; ++i) {
        if constexpr (Pivoting) {
            size_t best = i;
            for (size_t j = i + 1; j < m; ++j)
                if (std::fabs(a[j * m + i]) >= std::fabs(a[best * m + i])) best = j;
            if (best != i) {
                for (size_t c = 0; c < m; ++c) std::swap(a[i * m + c], a[best * m + c]);
                // The right-hand side must move with its row, or the equations would be mixed up.
                std::swap(r[i], r[best]);
            }
        }
        const double pivot = a[i * m + i];
        // Refused before back substitution, so the solution is left unwritten on failure.
        if (std::fabs(pivot) < PIVOT_FLOOR) return false;
        const double* row = a + i * m;
        for (size_t j = i + 1; j < m; ++j) {
            double* target = a + j * m;
            // For 2x + y = 5 and 6x + 4y = 17, f is 3 and the second row becomes y = 2; back
            // substitution then gives x = 1.5.
            const double f = target[i] / pivot;
            for (size_t c = i; c < m; ++c) target[c] -= f * row[c];
            r[j] -= f * r[i];
        }
    }
    // Runs from the last row up, since a row needs the unknowns to its right.
    for (size_t i = m; i-- > 0;) {
        const double* row = a + i * m;
        double sum = -0.0;
        for (size_t c = i + 1; c < m; ++c) sum += row[c] * b[c];
        b[i] = (r[i] - sum) / row[i];
    }
    return true;
}

}  // namespace linear_solve

bool eliminate_without_pivoting(std::span<double> matrix, std::span<double> rhs, std::span<double> solution, size_t m) {
    return linear_solve::eliminate<false>(matrix.data(), rhs.data(), solution.data(), m);
}

bool solve_4x4(const std::array<double, 16>& matrix, const std::array<double, 4>& rhs,
               std::array<double, 4>& solution) {
    std::array<double, 16> a = matrix;
    std::array<double, 4> r = rhs;
    return linear_solve::eliminate<true>(a.data(), r.data(), solution.data(), 4);
}

}  // namespace tarvex::indicators
