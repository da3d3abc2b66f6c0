#pragma once
// The projection-band step shared by ProjectionBands and ProjectionOscillator: the last n highs
// and lows, each carried forward along its window's least-squares slope to the newest bar.
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct ProjectionBandsState {
    Ring<double> highs;
    Ring<double> lows;
    uint64_t n = 0;
    double sx = 0.0;   // n(n - 1) / 2
    double sxx = 0.0;  // n(n - 1)(2n - 1) / 6

    // n < 2 (0 included) is InvalidPeriod "projection bands need period >= 2", then the
    // MAX_PERIOD text above MAX_PERIOD.
    static std::expected<ProjectionBandsState, IndicatorError> create(uint64_t n);
};

struct ProjectionBand {
    double upper;
    double middle;
    double lower;
};

// The least-squares slope of one of the state's windows against positions 0 (oldest) up.
double projection_slope(const ProjectionBandsState& s, const Ring<double>& window);

// One high and low, used as they come; the band once n pairs have arrived.
std::optional<ProjectionBand> projection_band_core(ProjectionBandsState& s, double high, double low);

}  // namespace tarvex::indicators
