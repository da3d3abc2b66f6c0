/*
 * Finds the phase, in degrees, of the dominant cycle in the smoothed prices. ht_dc_phase_update
 * runs a price through the Hilbert chain, keeps the smoothed value and the smoothed period, and
 * passes both to dominant_cycle_phase. There the newest values are correlated with one sine and
 * cosine cycle from a table that is built on first use and then shared.
 */
#include "tarvex/indicators/dc_phasor.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/sorted_window.hpp"
#include "tarvex/model/invariant_violation.hpp"

namespace tarvex::indicators {
namespace dc_phasor {

std::atomic<unsigned> builds{0};

// Row n holds n pairs and the rows lie end to end: rows 1, 2 and 3 start at 0, 1 and 3.
constexpr size_t row_start(size_t n) { return n * (n - 1) / 2; }

}  // namespace dc_phasor

SincosTable::SincosTable() {
    for (size_t n = 1; n < ROWS; ++n) {
        const double nf = static_cast<double>(n);
        for (size_t k = 0; k < n; ++k) {
            const double kf = static_cast<double>(k);
            const double t = ((kf + kf) * PI) / nf;
            pairs_[dc_phasor::row_start(n) + k] = SinCos{std::sin(t), std::cos(t)};
        }
    }
    dc_phasor::builds.fetch_add(1, std::memory_order_relaxed);
}

std::span<const SinCos> SincosTable::row(size_t n) const {
    if (n >= ROWS) throw model::InvariantViolation("sine and cosine table row above 50");
    if (n == 0) return {};
    return {pairs_.data() + dc_phasor::row_start(n), n};
}

const SincosTable& init_sincos_table() {
    static const SincosTable table;  // a function-local static is built once, other callers wait
    return table;
}

unsigned sincos_table_builds() { return dc_phasor::builds.load(std::memory_order_relaxed); }

DcPhase dominant_cycle_phase(double smooth_period, std::span<const double> dft) {
    // Adding 0.5 rounds to the nearest whole period, so 20.6 selects 21 values. dft must not be
    // empty, or the clamp bounds would cross.
    const size_t m = std::clamp<size_t>(saturating_index(smooth_period + 0.5), 1, dft.size());
    const std::span<const SinCos> row = init_sincos_table().row(m);
    double real = 0.0;
    double imag = 0.0;
    for (size_t k = 0; k < m; ++k) {
        real += row[k].sin * dft[k];
        imag += row[k].cos * dft[k];
    }
    double phase = 0.0;
    // The factor turns radians into degrees. Near imag = 0 the ratio blows up, so the limits for
    // imag falling to 0 from above are used: 0 for a negative real part, 180 otherwise.
    if (std::fabs(imag) > 0.001) phase = std::atan(real / imag) * 57.29577951308232 + 90.0;
    else phase = real < 0.0 ? 0.0 : 180.0;
    // Adds the share of the cycle that one step covers, 18 degrees for a period of 20.
    phase = 360.0 / smooth_period + phase;
    if (imag < 0.0) phase = phase + 180.0;
    // The scale breaks at 315 rather than 360: 330 becomes -30.
    if (phase > 315.0) phase = phase - 360.0;
    return {phase, m};
}

std::optional<double> ht_dc_phase_update(HtDcPhaseState& s, double p) {
    ++s.count;
    const HilbertStep step = hilbert_step(s.chain, p);
    if (step.smoothed) s.dft.push(step.smooth);
    if (!step.ready) return std::nullopt;
    s.smooth_period = smoothed_period(s.smooth_period, s.chain);
    // The period is already being smoothed and dft filled before the 50th price, so the first
    // answer rests on a settled state.
    if (s.count < 50) return std::nullopt;
    return dominant_cycle_phase(s.smooth_period, s.dft.newest_first()).degrees;
}

}  // namespace tarvex::indicators
