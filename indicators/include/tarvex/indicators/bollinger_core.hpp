#pragma once
// A window of `period` values with its mean, population deviation and bands at k deviations:
// the Bollinger kinds are this state and their own reading of it, and TtmSqueeze embeds it.
// The moments come from the shifted sums, so a window of equal values reads its own value as the
// middle and exactly 0 as the deviation, however much residue the running sums keep.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

struct BollingerBand {
    double upper;
    double middle;
    double lower;
    double stddev;
};

struct BollingerCore {
    ShiftedPowerSums<2> moments;
    double k = 0.0;  // the band multiplier, finite and above zero

    // The period rule on the window, then the multiplier.
    static std::expected<BollingerCore, IndicatorError> create(uint64_t period, double k) {
        if (auto ok = check_period(period); !ok) return std::unexpected(ok.error());
        if (auto ok = check_multiplier(k); !ok) return std::unexpected(ok.error());
        return BollingerCore{ShiftedPowerSums<2>(period), k};
    }
};

// A kind whose state is a `core` and otherwise its initial state.
template <class Kind>
std::expected<Kind, IndicatorError> with_bollinger_core(uint64_t period, double k) {
    auto core = BollingerCore::create(period, k);
    if (!core) return std::unexpected(core.error());
    Kind kind;
    kind.core = std::move(*core);
    return kind;
}

// Adds x; the bands once the window is full. A value that is not finite changes nothing.
inline std::optional<BollingerBand> bollinger_update(BollingerCore& core, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    core.moments.push(x);
    if (!core.moments.full()) return std::nullopt;
    const double middle = core.moments.mean();
    const double stddev = std::sqrt(core.moments.population_variance());
    const double w = core.k * stddev;
    return BollingerBand{middle + w, middle, middle - w, stddev};
}

}  // namespace tarvex::indicators
