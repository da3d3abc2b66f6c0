#pragma once
// A kind answers a value only when it is finite; a non-finite result answers nothing for that
// input (the state may still keep it).
#include <cmath>
#include <optional>

namespace tarvex::indicators {

inline std::optional<double> only_finite(double value) {
    if (std::isfinite(value)) return value;
    return std::nullopt;
}

inline std::optional<double> only_finite(std::optional<double> value) {
    if (value && std::isfinite(*value)) return *value;  // a fresh optional keeps the value in registers
    return std::nullopt;
}

}  // namespace tarvex::indicators
