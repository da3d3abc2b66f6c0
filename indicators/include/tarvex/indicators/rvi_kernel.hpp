#pragma once
// The relative volatility step: Wilder-smoothed standard deviations of up and down moves,
// shared by RviVolatility and Inertia.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

struct RviVolatilityState {
    std::optional<double> previous;
    std::optional<double> up_average;
    std::optional<double> down_average;
    std::optional<double> last;
    // The last n inputs with the sums of their deviations from a shift, re-centred on the window
    // mean every n pushes (the same sums as DynamicMomentumIndex's deviation of five prices).
    ShiftedPowerSums<2> window;
    std::vector<double> up_seeds;
    std::vector<double> down_seeds;
    uint64_t n = 0;

    // 0 is ZeroPeriod, above MAX_PERIOD the MAX_PERIOD text, 1 "RVI period must be >= 2".
    static std::expected<RviVolatilityState, IndicatorError> create(uint64_t n);
};

// One input: the index (0 to 100) from the (2n - 1)-th finite input on.
std::optional<double> rvi_volatility_update(RviVolatilityState& s, double x);

}  // namespace tarvex::indicators
