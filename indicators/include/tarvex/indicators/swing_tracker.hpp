#pragma once
// The percentage-reversal swing detector of the chart kinds. It follows the current leg of the
// market (an up-leg seeking a high, a down-leg seeking a low) and confirms the leg's extreme as a
// pivot once price comes back from it by a fixed fraction. The pattern, Fibonacci and zig-zag
// kinds embed one each; none of them repeats the rule.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tarvex::indicators {

// One confirmed swing point.
struct SwingPivot {
    double price = 0.0;      // the leg's highest high or lowest low
    double direction = 0.0;  // +1 for a swing high (end of an up-leg), -1 for a swing low
    uint64_t bar = 0;        // the candle that made the extreme, counted from 0
    friend bool operator==(const SwingPivot&, const SwingPivot&) = default;
};

// The leg in progress and the rule that ends it, without a list of pivots.
class SwingLegs {
public:
    struct Leg {
        double direction = 0.0;  // +1 up, -1 down
        double extreme = 0.0;    // highest high of an up-leg, lowest low of a down-leg
        uint64_t extreme_bar = 0;
    };

    explicit SwingLegs(double threshold) : threshold_(threshold) {}

    // Feeds one candle. The first candle opens an up-leg at its high. A candle that extends the
    // leg (strictly) is never tested for a reversal; a reversal bound is inclusive, and the next
    // leg starts on the confirming candle. Answers the pivot this candle confirmed, if any. A NaN
    // operand makes its comparison fail, so it neither extends nor reverses the leg.
    std::optional<SwingPivot> advance(double high, double low);

    const std::optional<Leg>& leg() const { return leg_; }
    // Candles fed so far; the newest candle's index is bars() - 1.
    uint64_t bars() const { return bars_; }

private:
    std::optional<Leg> leg_;
    double threshold_;
    uint64_t bars_ = 0;
};

// The legs and the newest confirmed pivots, at most `max_pivots`, oldest first.
class SwingTracker {
public:
    // The reversal fraction of every chart kind that embeds a tracker.
    static constexpr double THRESHOLD = 0.05;

    explicit SwingTracker(size_t max_pivots, double threshold = THRESHOLD);

    // Feeds one candle's high and low; true exactly when it confirmed a new pivot. Once the list
    // is full the oldest pivot leaves for the new one. Allocates nothing: the list's room is
    // reserved when the tracker is made.
    bool update(double high, double low);

    // Oldest first: with n pivots the newest is pivots()[n - 1].
    std::span<const SwingPivot> pivots() const { return pivots_; }
    bool holds(size_t n) const { return pivots_.size() >= n; }
    uint64_t bars() const { return legs_.bars(); }
    // The index of the newest candle fed; meaningful once a candle has been fed.
    uint64_t now() const { return legs_.bars() - 1; }
    const SwingLegs& legs() const { return legs_; }

private:
    SwingLegs legs_;
    std::vector<SwingPivot> pivots_;  // room for max_pivots + 1: the new pivot enters before the oldest leaves
    size_t max_pivots_;
};

// The smallest positive normal double: keeps a relative tolerance above zero.
inline constexpr double MIN_NORMAL = std::numeric_limits<double>::min();

// Two swing prices or levels agree when |a - b| is within `fraction` of the larger magnitude (a
// NaN magnitude is ignored, and the scale never drops below the smallest normal number).
inline bool agree_within(double a, double b, double fraction) {
    // The same as fmax(fmax(|a|, |b|), MIN_NORMAL), without the calls: a NaN fails its comparison
    // and is passed over, and magnitudes carry no signed zero whose choice could differ.
    const double magnitude_a = std::fabs(a), magnitude_b = std::fabs(b);
    double scale = MIN_NORMAL;
    if (magnitude_a > scale) scale = magnitude_a;
    if (magnitude_b > scale) scale = magnitude_b;
    return std::fabs(a - b) <= fraction * scale;
}

}  // namespace tarvex::indicators
