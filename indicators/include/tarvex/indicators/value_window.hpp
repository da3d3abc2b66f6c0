#pragma once
// The last n values of a series, for the kinds that recompute from their whole window on every
// value, with the trailing run of equal values counted beside them. The mean formed anew (the
// values oldest first from -0.0, over n) of n equal values is often not the value (six prices of
// 0.1 give 0.09999999999999999), and every deviation from it would read a spread that the window
// does not have; while the run covers the window the mean reads the value itself. Every other
// window reads bit for bit from its sum.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class ValueWindow {
public:
    ValueWindow() = default;
    // n at least 1; the owner's constructor has applied its period checks.
    explicit ValueWindow(uint64_t n) : values_(n) {}

    // Adds a finite value, first dropping the oldest when the window is full; true once the
    // window holds n values.
    bool push(double x) {
        values_.push_evicting(x);
        run_.push(x);
        return values_.full();
    }

    bool full() const { return values_.full(); }
    uint64_t size() const { return values_.size(); }
    uint64_t capacity() const { return values_.capacity(); }
    const Ring<double>& values() const { return values_; }
    double operator[](size_t i) const { return values_[i]; }
    double oldest() const { return values_.front(); }
    double newest() const { return values_.back(); }

    // True when the window is full of one value.
    bool flat() const { return values_.full() && run_.covers(values_.size()); }
    // The mean of a full window: the sum oldest first from -0.0 over n, or the value of a flat
    // window.
    double mean() const {
        if (flat()) return run_.value();
        return sum_from_negative_zero(values_) / static_cast<double>(values_.size());
    }

private:
    Ring<double> values_;
    EqualRun run_;
};

}  // namespace tarvex::indicators
