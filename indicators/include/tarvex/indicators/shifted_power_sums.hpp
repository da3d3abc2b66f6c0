#pragma once
// Running sums of powers of (value - anchor) over a window of `period` values. The anchor is the
// first value ever pushed until the window first fills, then the window mean, moved again every
// `period` pushes with the sums recomputed, so that values far from zero keep an accurate spread
// and the drift of the running sums stays bounded. The two-sum form keeps s1 and s2, the four-sum
// form also s3 and s4.
//
// A window of equal values reads exactly: the running sums may keep residue from values that have
// left, so the sums count the trailing run of equal values, and while that run covers the window
// the mean reads as the value itself and every variance as 0. Other windows read bit for bit from
// the sums.
#include <cmath>
#include <cstdint>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

template <unsigned HighestPower = 2>
class ShiftedPowerSums {
    static_assert(HighestPower == 2 || HighestPower == 4, "two sums or four");

public:
    ShiftedPowerSums() = default;
    // Period at least 1; the owner's constructor has applied its period checks.
    explicit ShiftedPowerSums(uint64_t period) : window_(period), period_(period) {}

    // Adds x: the oldest value's terms leave first when the window is full (with the current
    // anchor), x's terms enter, and the sums are re-anchored once `period` pushes have been
    // counted since the last re-anchoring (the first time on the push that fills the window).
    void push(double x) {
        if (window_.full()) leave(window_.pop());
        enter(x);
        if (pushes_since_reanchor_ >= period_) reanchor();
    }
    // Adds x to a window that is not yet full, counting the push but leaving the re-anchoring to
    // the next `push`: a window filled this way is first re-anchored on push `period` + 1.
    void fill(double x) { enter(x); }

    bool full() const { return window_.full(); }
    uint64_t size() const { return window_.size(); }
    uint64_t period() const { return period_; }
    const Ring<double>& window() const { return window_; }
    double newest() const { return window_.back(); }

    double anchor() const { return anchor_; }
    double s1() const { return s1_; }
    double s2() const { return s2_; }
    double s3() const requires(HighestPower == 4) { return s3_; }
    double s4() const requires(HighestPower == 4) { return s4_; }
    uint64_t pushes_since_reanchor() const { return pushes_since_reanchor_; }
    bool anchor_set() const { return anchor_set_; }

    // True when the window is full of one finite value.
    bool flat() const { return window_.full() && run_.covers(period_) && std::isfinite(run_.value()); }

    // The reads below take a full window; n is the period.
    // The window mean, anchor + s1 / n.
    double mean() const {
        if (flat()) return run_.value();
        return anchor_ + s1_ / static_cast<double>(period_);
    }
    // s2 / n - (s1 / n)^2 clamped below at +0.0 (a negative or NaN difference reads 0).
    double population_variance() const {
        if (flat()) return 0.0;
        const double n = static_cast<double>(period_);
        const double m1 = s1_ / n;
        return clamp_at_zero(s2_ / n - m1 * m1);
    }
    // (s2 - n * d^2) / (n - 1) with d = s1 / n, the product fused into the difference; a negative
    // difference reads 0, a NaN stays NaN so that a window holding a non-finite value answers
    // nothing. A period of at least 2.
    double sample_variance() const {
        if (flat()) return 0.0;
        const double n = static_cast<double>(period_);
        const double d = s1_ / n;
        const double v = std::fma(-n, d * d, s2_) / (n - 1.0);
        return v < 0.0 ? 0.0 : v;
    }

    // Below +0.0 or NaN reads +0.0.
    static double clamp_at_zero(double v) { return v > 0.0 ? v : 0.0; }

private:
    void leave(double oldest) {
        const double e = oldest - anchor_;
        const double e2 = e * e;
        s1_ -= e;
        s2_ -= e2;
        if constexpr (HighestPower == 4) {
            s3_ -= e * e2;
            s4_ -= e2 * e2;
        }
    }
    void enter(double x) {
        window_.push(x);
        run_.push(x);
        if (!anchor_set_) {
            anchor_ = x;
            anchor_set_ = true;
        }
        add_terms(x - anchor_);
        ++pushes_since_reanchor_;
    }
    void add_terms(double d) {
        const double d2 = d * d;
        s1_ += d;
        s2_ += d2;
        if constexpr (HighestPower == 4) {
            s3_ += d * d2;
            s4_ += d2 * d2;
        }
    }
    // The anchor moves to the window mean and the sums are formed anew, oldest value first.
    void reanchor();

    Ring<double> window_;
    double anchor_ = 0.0;
    double s1_ = 0.0;
    double s2_ = 0.0;
    double s3_ = 0.0;
    double s4_ = 0.0;
    uint64_t pushes_since_reanchor_ = 0;
    bool anchor_set_ = false;
    uint64_t period_ = 0;
    EqualRun run_;
};

extern template class ShiftedPowerSums<2>;
extern template class ShiftedPowerSums<4>;

}  // namespace tarvex::indicators
