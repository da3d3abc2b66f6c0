#pragma once
// The sign of a trade by its aggressor: +1 for a buy, -1 for a sell.
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

inline double trade_sign(Side side) { return side == Side::Buy ? 1.0 : -1.0; }

}  // namespace tarvex::indicators
