#pragma once
// The skeleton of the harmonic patterns and chart shapes: a swing tracker that keeps exactly the
// pattern's pivots, and a test of those pivots on each candle that confirms a new one. Nothing is
// answered until the list is full; from then on every candle answers a signal, 0 unless this
// candle completed the pattern.
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/swing_tracker.hpp"

namespace tarvex::indicators {

// The newest N pivots of a pattern, oldest first.
template <size_t N>
using PatternPivots = std::span<const SwingPivot, N>;

template <size_t N>
class SwingPattern {
public:
    SwingTracker tracker{N};

    // `signal` reads the newest N pivots and answers +1, -1 or 0.
    template <class Signal>
    std::optional<double> update(const IndicatorInput& input, Signal&& signal) {
        if (!input.candle) return std::nullopt;
        const bool confirmed = tracker.update(input.candle->high, input.candle->low);
        if (!tracker.holds(N)) return std::nullopt;
        if (!confirmed) return 0.0;
        return signal(tracker.pivots().template last<N>());
    }
};

// A ratio inside an inclusive window; NaN and infinite ratios (a zero leg divided by) fail.
inline bool in_window(double ratio, double low, double high) { return low <= ratio && ratio <= high; }

// A completed harmonic pattern is bullish when it ends on a swing low, bearish on a swing high.
inline double completion_signal(bool passes, const SwingPivot& newest) {
    if (!passes) return 0.0;
    return newest.direction < 0 ? 1.0 : -1.0;
}

// The four ratio windows of an XABCD pattern: |AB/XA|, |BC/AB|, |CD/BC| and |AD/XA|.
struct XabcdWindows {
    struct Window {
        double low, high;
    };
    Window ab_xa, bc_ab, cd_bc, ad_xa;
};

// X, A, B, C, D are the five pivots, oldest first; each ratio is the quotient of signed legs,
// then its absolute value.
inline bool xabcd_matches(PatternPivots<5> p, const XabcdWindows& w) {
    const double xa = p[1].price - p[0].price;
    const double ab = p[2].price - p[1].price;
    const double bc = p[3].price - p[2].price;
    const double cd = p[4].price - p[3].price;
    const double ad = p[4].price - p[1].price;
    return in_window(std::fabs(ab / xa), w.ab_xa.low, w.ab_xa.high) &&
           in_window(std::fabs(bc / ab), w.bc_ab.low, w.bc_ab.high) &&
           in_window(std::fabs(cd / bc), w.cd_bc.low, w.cd_bc.high) &&
           in_window(std::fabs(ad / xa), w.ad_xa.low, w.ad_xa.high);
}

inline double xabcd_signal(PatternPivots<5> p, const XabcdWindows& w) {
    return completion_signal(xabcd_matches(p, w), p[4]);
}

// The earlier and later swing highs and lows among four alternating pivots.
struct FourPivotSides {
    double high1, high2, low1, low2;
};

inline FourPivotSides four_pivot_sides(PatternPivots<4> p) {
    if (p[3].direction > 0) return {p[1].price, p[3].price, p[0].price, p[2].price};
    return {p[0].price, p[2].price, p[1].price, p[3].price};
}

// Chart levels are equal when within 3 % of the larger.
inline bool near_level(double a, double b) { return agree_within(a, b, 0.03); }

// Tops (the newest pivot a high) are bearish, bottoms bullish.
inline double top_or_bottom(const SwingPivot& newest) { return newest.direction > 0 ? -1.0 : 1.0; }

}  // namespace tarvex::indicators
