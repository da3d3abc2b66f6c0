#pragma once
// The three lines of a band around a middle line: middle + w, middle and middle - w, published
// and answered (the upper line) only when all three are finite.
#include <optional>

#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

inline std::optional<double> publish_band(NamedOutputs<3>& lines, double middle, double w) {
    return publish_if_finite(lines, {middle + w, middle, middle - w});
}

}  // namespace tarvex::indicators
