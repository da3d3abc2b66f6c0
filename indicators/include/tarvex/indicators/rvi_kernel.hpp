#pragma once
// The relative volatility step: Wilder-smoothed standard deviations of up and down moves,
// shared by RviVolatility and Inertia.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct RviVolatilityState {
    std::optional<double> previous;
    std::optional<double> up_average;
    std::optional<double> down_average;
    std::optional<double> last;
    Ring<double> window;  // the last n inputs
    std::vector<double> up_seeds;
    std::vector<double> down_seeds;
    // Sums of deviations from the shift K, re-centred on the window mean every n pushes.
    double shift = 0.0;
    double deviation_sum = 0.0;
    double squared_deviation_sum = 0.0;
    uint64_t pushes = 0;
    bool has_shift = false;
    uint64_t n = 0;

    // 0 is ZeroPeriod, above MAX_PERIOD the MAX_PERIOD text, 1 "RVI period must be >= 2".
    static std::expected<RviVolatilityState, IndicatorError> create(uint64_t n);
};

// One input: the index (0 to 100) from the (2n - 1)-th finite input on.
std::optional<double> rvi_volatility_update(RviVolatilityState& s, double x);

}  // namespace tarvex::indicators
