#pragma once
// The three lengths of the Hull averages Hma and Ehma: half = floor(n / 2) (1 below n = 2),
// n itself, and root = sqrt(n) rounded half away from zero (at least 1).
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvex::indicators {

struct HullLengths {
    uint64_t half = 1;
    uint64_t n = 1;
    uint64_t root = 1;

    static HullLengths of(uint64_t n) {
        const auto root = static_cast<uint64_t>(std::round(std::sqrt(static_cast<double>(n))));
        return HullLengths{n < 2 ? 1 : n / 2, n, std::max<uint64_t>(root, 1)};
    }

    // The full-length line's first value, then root values of the raw line.
    uint64_t warmup() const { return n + root - 1; }
};

}  // namespace tarvex::indicators
