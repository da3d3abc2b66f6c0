#pragma once
// A run of equal price steps, the shared core of the range and brick builders: from an anchor,
// the next anchor is anchor + step (rounded as doubles round), taken while the close lies at or
// beyond it (at or above for a positive step, at or below for a negative one).
//
// A step too small to move the anchor would repeat forever, and a step tiny against the move
// would take billions of iterations; so a run ends where the anchor stops moving, and the steps
// are counted arithmetically: between two powers of two the doubles are evenly spaced, the
// rounded step is the same at every anchor there, and a whole stretch is taken at once. The
// anchors reached are exactly those that single steps reach.
#include <cstdint>
#include <limits>

#include "tarvex/indicators/bar_builder.hpp"

namespace tarvex::indicators::bars {

inline constexpr uint64_t UNLIMITED_STEPS = std::numeric_limits<uint64_t>::max();

struct RunEnd {
    uint64_t steps = 0;    // steps taken
    double anchor = 0.0;   // the anchor after them
    bool stalled = false;  // ended because the next step would not move the anchor
};

// Takes at most `limit` steps of `step` (non-zero) from `anchor` towards `close`.
RunEnd advance_run(double anchor, double step, double close, uint64_t limit);

// The bars of a run already counted as `steps` steps: each step is one bar from the anchor to
// the next (open, close, high and low the larger and smaller of the two, `direction`, no
// volume). The first `skip` of them are passed over without being made; the rest are appended
// to `bars`.
void emit_run(double anchor, double step, double close, uint64_t steps, uint64_t skip, int8_t direction,
              Ring<Bar>& bars);

// A bar spanning `from` to `to`, without volume.
inline Bar span_bar(double from, double to, int8_t direction) {
    Bar bar;
    bar.open = from;
    bar.close = to;
    bar.high = from > to ? from : to;
    bar.low = from < to ? from : to;
    bar.direction = direction;
    return bar;
}

// Appends a bar unless the ring has no room at all.
inline void append_bar(Ring<Bar>& bars, const Bar& bar) {
    if (bars.capacity() != 0) bars.push_evicting(bar);
}

}  // namespace tarvex::indicators::bars
