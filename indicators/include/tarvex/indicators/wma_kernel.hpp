#pragma once
// The linearly weighted rolling mean (weight 1 for the oldest of the last n values, n for the
// newest), kept in constant time by a weighted and a plain running sum. Wma runs it, as do the
// Hull average, MacdExt's weighted line and the Coppock curve. Both sums are formed anew from the
// ring every 16 wraps, which bounds their rounding drift.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct WmaState {
    std::vector<double> ring;  // n slots, 0.0 at construction
    uint64_t n = 0;
    uint64_t head = 0;         // the slot of the oldest value once full; the next write
    uint64_t count = 0;        // slots filled
    double weighted_sum = 0.0;
    double plain_sum = 0.0;
    double denominator = 0.0;  // ((n + 1) * n) * 0.5
    uint64_t wraps = 0;        // wraps of head since the sums were last formed anew

    // The period rule on n, then n zeroed slots.
    static std::expected<WmaState, IndicatorError> create(uint64_t n);
};

// Forms the weighted sum anew from the full ring, oldest first from head, from -0.0.
double wma_weighted_sum(const WmaState& s);
// Forms both sums anew (head is 0, so the ring is oldest first from slot 0) and restarts the
// wrap count.
void wma_resum(WmaState& s);

// One input: the weighted mean from the n-th finite input on. A value that is not finite
// changes nothing.
inline std::optional<double> wma_update(WmaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (s.count < s.n) {
        s.ring[s.head] = x;
        if (++s.head == s.n) s.head = 0;
        s.plain_sum = x + s.plain_sum;
        if (++s.count < s.n) return std::nullopt;
        s.weighted_sum = wma_weighted_sum(s);
        return s.weighted_sum / s.denominator;
    }
    const double oldest = s.ring[s.head];
    s.ring[s.head] = x;
    s.weighted_sum = (s.weighted_sum - s.plain_sum) + x * static_cast<double>(s.n);
    s.plain_sum = x + (s.plain_sum - oldest);
    if (++s.head == s.n) {
        s.head = 0;
        if (++s.wraps == 16) wma_resum(s);
    }
    return s.weighted_sum / s.denominator;
}

}  // namespace tarvex::indicators
