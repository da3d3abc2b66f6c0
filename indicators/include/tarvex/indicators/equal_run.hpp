#pragma once
// Exact readings of flat windows. A running sum keeps rounding residue from values that have left
// its window, so a window of n equal values can read a mean a little off that value and a spread a
// little above 0. Windows that must read such a window exactly keep one of these counters beside
// their sums and ask it first; every other window reads its sums as they are.
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvex::indicators {

// The length of the trailing run of equal values (compared with ==) among the values pushed.
// While the run covers a window of n values, that window holds one value n times: its mean is
// `value()` and its variance exactly 0.
class EqualRun {
public:
    void push(double x) {
        if (run_ != 0 && x == value_) {
            // 0.0 and -0.0 compare equal; their exact sum is +0.0, so a run of mixed zeros reads +0.0.
            if (x == 0.0 && std::signbit(x) != std::signbit(value_)) value_ = 0.0;
            if (run_ != std::numeric_limits<uint64_t>::max()) ++run_;
        } else {
            value_ = x;
            run_ = 1;
        }
    }
    // Forgets every value, as a window that starts again.
    void clear() { run_ = 0; }

    uint64_t length() const { return run_; }
    // True when the newest n values (n >= 1) are all equal.
    bool covers(uint64_t n) const { return run_ >= n; }
    // The value of the run; meaningful once a value has been pushed.
    double value() const { return value_; }

private:
    double value_ = 0.0;
    uint64_t run_ = 0;
};

// How many terms of a windowed running sum are non-zero. A sum that a zero test guards reads as
// exactly 0 while no term in its window is non-zero, however much residue the running sum keeps.
class NonZeroTerms {
public:
    void enter(double term) { count_ += term != 0.0; }
    void leave(double term) { count_ -= term != 0.0; }
    void clear() { count_ = 0; }
    bool all_zero() const { return count_ == 0; }
    uint64_t count() const { return count_; }

private:
    uint64_t count_ = 0;
};

}  // namespace tarvex::indicators
