#pragma once
// The two exponential averages of the McClellan kinds over the net advance ratio
// q = (A - D) / max(A + D, 1) * 1000: a fast one with weight 0.1 and a slow one with 0.05,
// both seeded with the first q.
#include "tarvex/indicators/breadth_counts.hpp"

namespace tarvex::indicators {

struct McClellanAverages {
    double fast = 0.0;
    double slow = 0.0;
    bool seeded = false;

    // Steps both averages; answers fast - slow (0.0 on the first cross-section).
    double update(const BreadthCounts& c) {
        const double q =
            count_difference(c.advancing, c.declining) / guarded_count(c.advancing + c.declining) * 1000.0;
        if (!seeded) {
            fast = slow = q;
            seeded = true;
        } else {
            fast = fast + 0.1 * (q - fast);
            slow = slow + 0.05 * (q - slow);
        }
        return fast - slow;
    }
};

}  // namespace tarvex::indicators
