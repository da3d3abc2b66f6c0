#pragma once
// The roofing filter that the cycle stochastics run with a smoother of length 10, its
// coefficients stored as the constants that the smoother and one-pole formulas give for length 10
// and, for EhlersStochastic, the high-pass period 48.
#include <cstdint>

#include "tarvex/indicators/roofing_stage.hpp"

namespace tarvex::indicators {

inline constexpr uint64_t ROOFING_SMOOTHER_LENGTH = 10;
inline constexpr double ROOFING_C1 = 0.2531948016118099;
inline constexpr double ROOFING_C2 = 1.1580458998309644;
inline constexpr double ROOFING_C3 = -0.4112407014427743;
inline constexpr uint64_t ROOFING_HIGHPASS_PERIOD = 48;
inline constexpr double ROOFING_ALPHA_48 = 0.1230235370072432;

// The stored smoother of length 10 before a one-pole high-pass of period hp with factor alpha.
inline RoofingStage stored_roofing_stage(uint64_t hp, double alpha) {
    return RoofingStage::with_parts(
        SuperSmootherStage::with_coefficients(ROOFING_SMOOTHER_LENGTH, ROOFING_C1, ROOFING_C2, ROOFING_C3),
        ROOFING_SMOOTHER_LENGTH, hp, alpha);
}

}  // namespace tarvex::indicators
