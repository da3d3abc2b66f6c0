#pragma once
// The rolling least-squares line over the last n values, against the positions 0 (oldest) to
// n - 1. Sums run on deviations from a shift K that is re-centred on the window mean every n
// pushes, which keeps their rounding error bounded. A window of equal values reads exactly: the
// sums may keep residue from values that have left, so the window counts the trailing run of
// equal values, and while that run covers the window the line is flat through the value.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct RegressionWindow {
    Ring<double> window;
    double shift = 0.0;
    bool has_shift = false;
    double deviation_sum = 0.0;           // Sd = sum of (y - K)
    double weighted_deviation_sum = 0.0;  // Sid = sum of i * (y - K)
    uint64_t pushes = 0;
    EqualRun run;
    uint64_t n = 0;
    double sx = 0.0;           // n(n - 1) / 2
    double denominator = 0.0;  // n * Sxx - Sx^2

    // n < 2 is InvalidPeriod with the caller's own text (each kind words it its own way), then
    // above MAX_PERIOD the MAX_PERIOD text.
    static std::expected<RegressionWindow, IndicatorError> create(uint64_t n, std::string_view too_short_text);
};

// Adds a finite value: the oldest leaves first when the window is full, and the sums are
// re-centred once n pushes have been counted (then `pushes` reads 0). True once the window holds
// n values.
bool regression_push(RegressionWindow& w, double y);

struct RegressionLine {
    double slope;
    double intercept;  // the line's value at the oldest position
};

// True when the full window holds one value n times.
inline bool regression_flat(const RegressionWindow& w) { return w.run.covers(w.n); }

// The least-squares line of a full window; slope 0 through the value for a window of equal values.
RegressionLine regression_line(const RegressionWindow& w);

// The fitted line's value at the newest point, once n finite values have arrived.
std::optional<double> linreg_update(RegressionWindow& w, double y);

// The time-series forecast: the fitted line one step beyond the newest point.
std::optional<double> tsf_push(RegressionWindow& w, double y);

}  // namespace tarvex::indicators
