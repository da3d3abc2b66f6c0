#pragma once
// The two-series form of ShiftedPowerSums: running sums of dx = x - anchor_x, dy = y - anchor_y and
// their squares and product over a window of `period` pairs. The anchors are the first pair ever
// pushed until the window first fills, then the window means, moved again every `period` pushes
// with the sums formed anew, so that prices far from zero keep an accurate spread.
//
// A series that is flat over the window reads exactly: its mean is its value, its variance and
// its covariance with the other series 0, whatever residue the running sums keep. Every other
// window reads bit for bit from the sums.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// The population moments of a full window (divisor n, the period).
struct PairMoments {
    double mean_x = 0.0;
    double mean_y = 0.0;
    double var_x = 0.0;  // clamped below at +0.0
    double var_y = 0.0;
    double cov = 0.0;

    // The regression slope of x on y, cov / var_y; none when y is flat over the window.
    std::optional<double> beta() const {
        if (var_y == 0.0) return std::nullopt;
        return cov / var_y;
    }
};

class PairedShiftedSums {
public:
    struct Pair {
        double x = 0.0;
        double y = 0.0;
    };

    PairedShiftedSums() = default;
    // Period at least 1; the owner's constructor has applied its period checks.
    explicit PairedShiftedSums(uint64_t period) : window_(period), period_(period) {}

    // Adds (x, y): the oldest pair's terms leave first when the window is full (with the current
    // anchors), the new pair's terms enter, and the sums are re-anchored once `period` pushes have
    // been counted since the last re-anchoring (the first time on the push that fills the window).
    void push(double x, double y) {
        if (window_.full()) leave(window_.pop());
        window_.push({x, y});
        run_x_.push(x);
        run_y_.push(y);
        if (!anchor_set_) {
            anchor_x_ = x;
            anchor_y_ = y;
            anchor_set_ = true;
        }
        add_terms(x - anchor_x_, y - anchor_y_);
        if (++pushes_since_reanchor_ >= period_) reanchor();
    }

    // Adds (x, y) and answers the moments of the window once it is full.
    std::optional<PairMoments> push_and_read(double x, double y) {
        push(x, y);
        if (!full()) return std::nullopt;
        return moments();
    }

    bool full() const { return window_.full(); }
    uint64_t period() const { return period_; }
    const Ring<Pair>& window() const { return window_; }

    // The moments of a full window: mx = anchor_x + sx / n, var_x = sxx / n - (sx / n)^2 clamped
    // below at +0.0 (a negative or NaN difference reads 0), cov = sxy / n - (sx / n) * (sy / n).
    PairMoments moments() const {
        const double n = static_cast<double>(period_);
        const double mx = sx_ / n;
        const double my = sy_ / n;
        PairMoments m{anchor_x_ + mx, anchor_y_ + my, clamp_at_zero(sxx_ / n - mx * mx),
                      clamp_at_zero(syy_ / n - my * my), sxy_ / n - mx * my};
        const bool flat_x = run_x_.covers(period_) && std::isfinite(run_x_.value());
        const bool flat_y = run_y_.covers(period_) && std::isfinite(run_y_.value());
        if (flat_x) {
            m.mean_x = run_x_.value();
            m.var_x = 0.0;
        }
        if (flat_y) {
            m.mean_y = run_y_.value();
            m.var_y = 0.0;
        }
        if (flat_x || flat_y) m.cov = 0.0;
        return m;
    }

    static double clamp_at_zero(double v) { return v > 0.0 ? v : 0.0; }

private:
    void leave(Pair oldest) {
        const double ex = oldest.x - anchor_x_;
        const double ey = oldest.y - anchor_y_;
        sx_ -= ex;
        sy_ -= ey;
        sxx_ -= ex * ex;
        syy_ -= ey * ey;
        sxy_ -= ex * ey;
    }
    void add_terms(double dx, double dy) {
        sx_ += dx;
        sy_ += dy;
        sxx_ += dx * dx;
        syy_ += dy * dy;
        sxy_ += dy * dx;
    }
    // The anchors move to the window means and the sums are formed anew, oldest pair first.
    void reanchor();

    Ring<Pair> window_;
    double anchor_x_ = 0.0;
    double anchor_y_ = 0.0;
    double sx_ = 0.0;
    double sy_ = 0.0;
    double sxx_ = 0.0;
    double syy_ = 0.0;
    double sxy_ = 0.0;
    uint64_t pushes_since_reanchor_ = 0;
    bool anchor_set_ = false;
    uint64_t period_ = 0;
    EqualRun run_x_;
    EqualRun run_y_;
};

// The newest usable pair and the moments of the full window it entered.
struct PairReading {
    PairPrices prices;
    PairMoments moments;
};

// The update of the kinds that push price levels: after the pair read, (own, reference) enters the
// window; the reading once the window is full.
inline std::optional<PairReading> push_levels(const IndicatorInput& input, std::string_view reference,
                                              PairedShiftedSums& sums) {
    const auto pair = read_pair(input, reference);
    if (!pair) return std::nullopt;
    const auto moments = sums.push_and_read(pair->own, pair->reference);
    if (!moments) return std::nullopt;
    return PairReading{*pair, *moments};
}

// The update of the kinds that push price changes: after the pair read, the first usable pair only
// primes `previous`; every later one pushes (own - previous own, reference - previous reference)
// and answers the moments once the window is full.
inline std::optional<PairMoments> push_changes(const IndicatorInput& input, std::string_view reference,
                                               PreviousPair& previous, PairedShiftedSums& sums) {
    const auto pair = read_pair(input, reference);
    if (!pair) return std::nullopt;
    const auto before = previous.exchange(*pair);
    if (!before) return std::nullopt;
    return sums.push_and_read(pair->own - before->own, pair->reference - before->reference);
}

}  // namespace tarvex::indicators
