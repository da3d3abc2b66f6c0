#pragma once
// The named levels of a multi-output kind: values kept beside their static names, shown only
// while the newest update gave a value. Shared by the Fibonacci, pivot, pitchfork and zig-zag
// kinds, whose update either refreshes every level or clears them all.
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "tarvex/indicators/indicator.hpp"

namespace tarvex::indicators {

template <size_t N>
class LevelSet {
public:
    explicit LevelSet(const std::array<std::string_view, N>& names) {
        for (size_t i = 0; i < N; ++i) levels_[i].name = names[i];
    }

    // Stores the values when every one is finite and answers the first; otherwise clears the
    // levels and answers nothing.
    std::optional<double> publish(const std::array<double, N>& values) {
        for (const double v : values) {
            if (!std::isfinite(v)) {
                clear();
                return std::nullopt;
            }
        }
        for (size_t i = 0; i < N; ++i) levels_[i].value = values[i];
        shown_ = true;
        return values[0];
    }

    // The levels of the input's candle; none and cleared levels for an input without one.
    template <class Compute>
    std::optional<double> publish_candle(const IndicatorInput& input, Compute&& compute) {
        if (!input.candle) {
            clear();
            return std::nullopt;
        }
        return publish(compute(*input.candle));
    }

    void clear() { shown_ = false; }
    bool shown() const { return shown_; }
    // The levels in their fixed order, or the empty list while none are shown.
    IndicatorOutputs view() const { return shown_ ? IndicatorOutputs(levels_) : IndicatorOutputs(); }

private:
    std::array<IndicatorOutput, N> levels_{};
    bool shown_ = false;
};

}  // namespace tarvex::indicators
