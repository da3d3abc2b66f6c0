#pragma once
// The skeleton of the Fibonacci tools: a swing tracker and the kind's named levels, recomputed
// from the pivots present on every candle, whether or not the candle confirmed a pivot.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/swing_tracker.hpp"

namespace tarvex::indicators {

template <size_t Outputs>
class SwingLevels {
public:
    SwingTracker tracker;
    NamedOutputs<Outputs> levels;
    size_t needed;  // pivots that the levels are drawn from

    SwingLevels(size_t max_pivots, size_t needed_pivots, const std::array<std::string_view, Outputs>& names)
        : tracker(max_pivots), levels(names), needed(needed_pivots) {}

    // `compute` reads the tracker (its pivots, oldest first, and the current candle's index) and
    // answers every level in output order.
    template <class Compute>
    std::optional<double> update(const IndicatorInput& input, Compute&& compute) {
        if (!input.candle) {
            levels.clear();
            return std::nullopt;
        }
        tracker.update(input.candle->high, input.candle->low);
        if (!tracker.holds(needed)) {
            levels.clear();
            return std::nullopt;
        }
        return publish_if_finite(levels, compute(tracker));
    }
};

// The retracement levels of a swing from `start` to `end`: end + k × (start − end) for k = 0,
// 0.236, 0.382, 0.5, 0.618, 0.786 and 1, so the first sits at the end and the last at the start.
inline std::array<double, 7> retracement_levels(double start, double end) {
    const double back = start - end;
    return {end + 0.0 * back,   end + 0.236 * back, end + 0.382 * back, end + 0.5 * back,
            end + 0.618 * back, end + 0.786 * back, end + back};
}

// Candles between two indexes (`later` never before `earlier`), as a float.
inline double bars_between(uint64_t earlier, uint64_t later) { return static_cast<double>(later - earlier); }

}  // namespace tarvex::indicators
