#include "tarvex/indicators/least_squares.hpp"

#include "tarvex/indicators/linear_solve.hpp"

namespace tarvex::indicators {

void LeastSquares::load(size_t j, std::span<const double> rhs) {
    for (size_t a = 0; a < j; ++a) {
        for (size_t b = 0; b < j; ++b) work_[a * j + b] = normal_[a * k_ + b];
        work_rhs_[a] = rhs[a];
    }
}

bool LeastSquares::solve(size_t j) {
    load(j, rhs_);
    solved_ = 0;
    if (!eliminate_without_pivoting(work_, work_rhs_, coefficients_, j)) return false;
    solved_ = j;
    return true;
}

std::optional<double> LeastSquares::first_inverse_diagonal(size_t j) {
    load(j, rhs_);
    for (size_t a = 0; a < j; ++a) work_rhs_[a] = a == 0 ? 1.0 : 0.0;
    // The coefficients of the last solve stay; the unit solve writes into the row scratch.
    if (!eliminate_without_pivoting(work_, work_rhs_, row_, j)) return std::nullopt;
    return row_[0];
}

}  // namespace tarvex::indicators
