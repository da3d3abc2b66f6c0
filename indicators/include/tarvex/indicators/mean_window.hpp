#pragma once
// The last n terms of a series with their running sum (see window_sum.hpp) and the trailing run
// of equal terms beside it. The running sum keeps residue from terms that have left, so the mean
// of n equal terms read from it can sit a little off their value; while the run covers the window
// the mean reads the value itself. Every other window reads bit for bit from the sum.
#include <cstdint>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class MeanWindow {
public:
    MeanWindow() = default;
    // n at least 1; `rebuild_every` as for WindowSum (WindowSum::NEVER keeps the running sum).
    MeanWindow(uint64_t n, uint64_t rebuild_every) : sum_(n, rebuild_every) {}

    void push(double term) {
        sum_.push(term);
        run_.push(term);
    }

    bool full() const { return sum_.full(); }
    uint64_t capacity() const { return sum_.capacity(); }
    const Ring<double>& terms() const { return sum_.terms(); }
    double sum() const { return sum_.sum(); }
    // True when the window is full of one value.
    bool flat() const { return sum_.full() && run_.covers(sum_.capacity()); }
    double flat_value() const { return run_.value(); }
    // The mean of a full window: the running sum over n, or the value of a flat window.
    double mean() const { return flat() ? run_.value() : sum_.sum() / static_cast<double>(sum_.capacity()); }

private:
    WindowSum sum_;
    EqualRun run_;
};

}  // namespace tarvex::indicators
