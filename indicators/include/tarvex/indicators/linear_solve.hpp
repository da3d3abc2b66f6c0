#pragma once
// Gaussian elimination of small dense systems, as the two-market regressions solve them. A pivot
// whose magnitude is below 1e-12 makes the solve fail: the regression is then taken as singular.
#include <array>
#include <cstddef>
#include <span>

namespace tarvex::indicators {

inline constexpr double PIVOT_FLOOR = 1e-12;

// Solves the m x m system `matrix` (row-major, m * m values) times b = `rhs` in place: each
// column's pivot is its diagonal element as it stands (rows are never exchanged), the rows below
// are reduced by f = M[j][i] / M[i][i] from column i on, then b is found from the last row up with
// each row's sum taken from -0.0 in column order. Both inputs are overwritten; false when a pivot
// fails, `solution` (m values) holding the answer otherwise.
bool eliminate_without_pivoting(std::span<double> matrix, std::span<double> rhs, std::span<double> solution, size_t m);

// Solves a 4 x 4 system on copies, with partial pivoting: each column takes as pivot the row at or
// below the diagonal with the largest magnitude in that column (the later row on equal
// magnitudes). Reduction and back substitution as above; false when the pivot chosen fails.
bool solve_4x4(const std::array<double, 16>& matrix, const std::array<double, 4>& rhs, std::array<double, 4>& solution);

}  // namespace tarvex::indicators
