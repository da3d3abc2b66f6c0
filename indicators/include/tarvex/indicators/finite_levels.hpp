#pragma once
// The DeMark level kinds answer exactly when they store their levels: only when every level is
// finite. An overflowed level clears them all rather than show a stale or partial set.
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Publishes `values` and answers the first when every one is finite; otherwise clears the
// outputs and answers nothing.
template <size_t N>
std::optional<double> publish_if_finite(NamedOutputs<N>& outputs, const std::array<double, N>& values) {
    for (const double v : values) {
        if (!std::isfinite(v)) {
            outputs.clear();
            return std::nullopt;
        }
    }
    outputs.publish(values);
    return values[0];
}

}  // namespace tarvex::indicators
