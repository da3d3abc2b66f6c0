#pragma once
// The earlier name of only_finite (finite.hpp), kept for the kinds that still call it; new code
// calls only_finite.
#include <optional>

#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

inline std::optional<double> finite_value(double v) { return only_finite(v); }
inline std::optional<double> finite_value(std::optional<double> v) { return only_finite(v); }

}  // namespace tarvex::indicators
