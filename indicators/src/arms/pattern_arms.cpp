// Factory arms of the candlestick, chart and DeMark pattern kinds,
// one row per kind in catalogue order.
// A kind listed in the catalogue without a row here is refused as not available in this build.
#include <span>

#include "arms/arm.hpp"

namespace tarvex::indicators::arms {

std::span<const ArmRow> pattern_arms() { return {}; }

}  // namespace tarvex::indicators::arms
