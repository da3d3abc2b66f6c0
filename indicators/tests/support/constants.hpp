#pragma once
// Constants every indicator test uses, defined once so that test files compile together.
#include <limits>
#include <optional>

namespace tarvex::indicators::testing {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Inf = std::numeric_limits<double>::infinity();
inline constexpr double MAX = std::numeric_limits<double>::max();
inline constexpr double MIN_SUBNORMAL = std::numeric_limits<double>::denorm_min();
inline constexpr std::nullopt_t none = std::nullopt;

}  // namespace tarvex::indicators::testing
