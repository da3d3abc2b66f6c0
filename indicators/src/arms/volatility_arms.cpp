// Factory arms of the volatility, volume, statistics and risk kinds,
// one row per kind in catalogue order.
// A kind listed in the catalogue without a row here is refused as not available in this build.
#include <span>

#include "arms/arm.hpp"

namespace tarvex::indicators::arms {

std::span<const ArmRow> volatility_arms() { return {}; }

}  // namespace tarvex::indicators::arms
