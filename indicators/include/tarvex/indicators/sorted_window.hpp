#pragma once
// An ordered rolling window: the last `capacity` values held twice, in arrival order (so that the
// oldest is known) and ascending in IEEE 754 total order (so that order statistics are read
// without sorting). Owners push only finite values. Both buffers are reserved when the window is
// made; a push never allocates.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// The total-order key of a double: its bits as a signed integer, the low 63 bits inverted when
// the sign is set. Keys compare as integers: -0.0 sorts before +0.0, and two values have equal
// keys only when their bits are equal.
constexpr int64_t total_order_key(double x) {
    const auto bits = std::bit_cast<int64_t>(x);
    return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

// A float index to an unsigned one: negative values and NaN give 0, values past the range the
// largest index.
constexpr size_t saturating_index(double h) {
    if (!(h > 0.0)) return 0;
    if (h >= 18446744073709551616.0) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(h);
}

// The first position in ascending values whose key is not less than `key`.
size_t lower_bound_by_key(std::span<const double> ascending, int64_t key);

// The interpolated quantile of ascending values (at least one) for q in [0, 1]: linear
// interpolation between closest ranks, h = q * (n - 1).
double interpolated_quantile(std::span<const double> ascending, double q);

// The middle value of ascending values (at least one); for an even count the midpoint of the two
// middle ones.
double midpoint_median(std::span<const double> ascending);

// Fills `scratch` with |v - centre| over ascending values, itself ascending, in one pass outwards
// from the first value not less than centre. The scratch keeps its storage between calls; reserve
// it for the window's length.
void median_abs_deviation(std::span<const double> ascending, double centre, std::vector<double>& scratch);

class SortedWindow {
public:
    SortedWindow() = default;
    // Capacity at least 1; the owner's constructor has applied its period checks.
    explicit SortedWindow(size_t capacity);

    // Adds x, first evicting the oldest value when the window is full. A new value goes before
    // the values equal to it; an evicted one leaves whichever copy of its bits is found.
    void push(double x);
    // Adds x in arrival order only, for an owner that reads no order statistics for a while: the
    // ascending values are dropped until `restore_order` forms them anew.
    void push_unordered(double x);
    // Sorts the values anew from arrival order, in the storage reserved for them.
    void restore_order();

    bool is_full() const { return arrival_.full(); }
    size_t len() const { return arrival_.size(); }
    size_t capacity() const { return arrival_.capacity(); }
    // The values ascending by total order.
    std::span<const double> sorted() const { return sorted_; }
    // The values oldest first.
    const Ring<double>& arrival() const { return arrival_; }

    // The reads need a non-empty window.
    double quantile(double q) const { return interpolated_quantile(sorted_, q); }
    double median() const { return midpoint_median(sorted_); }
    double min() const { return sorted_.front(); }
    double max() const { return sorted_.back(); }

private:
    Ring<double> arrival_;
    std::vector<double> sorted_;
};

}  // namespace tarvex::indicators
