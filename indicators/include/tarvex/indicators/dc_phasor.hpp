#pragma once
// The dominant-cycle phase of the Hilbert-transform kinds: a discrete Fourier sum over the
// smoothed prices of one dominant cycle, with its sines and cosines read from SINCOS_TABLE, the
// one object that the indicator library shares across instances.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tarvex/indicators/hilbert_chain.hpp"
#include "tarvex/indicators/history.hpp"

namespace tarvex::indicators {

struct SinCos {
    double sin;
    double cos;
};

// Rows 0 to 50; row n holds the n pairs (sin t, cos t) with t = ((k + k) x pi) / n, k = 0 to
// n - 1. Row 0 is empty.
class SincosTable {
public:
    static constexpr size_t ROWS = 51;
    static constexpr size_t PAIRS = ROWS * (ROWS - 1) / 2;  // 1,275

    SincosTable();
    // A row above 50 is a violated invariant: phase rows are clamped to a 50-value history.
    std::span<const SinCos> row(size_t n) const;

private:
    std::array<SinCos, PAIRS> pairs_{};
};

// The process-wide table, built on first use under a run-once guard (concurrent first users wait
// for the one builder) and only read afterwards.
const SincosTable& init_sincos_table();

// How many times the table has been built in this process: 0 before first use, 1 after.
unsigned sincos_table_builds();

struct DcPhase {
    double degrees = 0.0;  // above -45, at most 315 once the period has settled
    size_t row = 0;        // the number of smoothed prices summed, from 1 to the history's length
};

// The phase from the smoothed period and the smoothed prices, newest first (at least one).
DcPhase dominant_cycle_phase(double smooth_period, std::span<const double> dft);

// HtDcPhase, also the state of SineWave.
struct HtDcPhaseState {
    HilbertChain chain;
    History<50> dft;  // the smoothed prices
    double smooth_period = 0.0;
    uint64_t count = 0;  // accepted prices
};

// One finite price: the phase in degrees from the 50th accepted price on.
std::optional<double> ht_dc_phase_update(HtDcPhaseState& s, double p);

}  // namespace tarvex::indicators
