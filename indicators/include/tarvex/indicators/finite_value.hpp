#pragma once
// A kind reports a value only when it is finite; a value that overflowed is kept where the
// kind keeps it, but the update gives none.
#include <cmath>
#include <optional>

namespace tarvex::indicators {

inline std::optional<double> finite_value(double v) {
    if (std::isfinite(v)) return v;
    return std::nullopt;
}

inline std::optional<double> finite_value(std::optional<double> v) {
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

}  // namespace tarvex::indicators
