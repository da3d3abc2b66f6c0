#pragma once
// The rolling least-squares line of the regression kernel with the sum of squared deviations
// beside it, so that the fit's coefficient of determination can be read as well. The squared
// sum follows the kernel's anchor: the oldest value's term leaves with the anchor in force, the
// new value's term enters, and the sum is formed anew whenever the kernel re-centres.
//
// A window of equal values reads exactly, as the kernel's line does: the slope reads 0, the line
// runs through the value and its spread is 0. Other windows read bit for bit from the sums.
#include <cstdint>
#include <expected>
#include <string_view>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/regression_kernel.hpp"

namespace tarvex::indicators {

class RegressionSums {
public:
    RegressionSums() = default;
    // n < 2 is InvalidPeriod with the kind's own text, then above MAX_PERIOD the MAX_PERIOD text.
    static std::expected<RegressionSums, IndicatorError> create(uint64_t n, std::string_view too_short_text);

    // Adds a finite value; true once the window holds n values.
    bool push(double x);

    uint64_t period() const { return line_.n; }
    // The reads below take a full window.
    RegressionLine line() const;
    // The share of the window's spread that the line explains, in [0, 1]; a flat window reads 1.
    double r_squared() const;

private:
    bool flat() const { return regression_flat(line_); }

    RegressionWindow line_;
    double sum_dd_ = 0.0;  // sum of (value - anchor)^2
};

}  // namespace tarvex::indicators
