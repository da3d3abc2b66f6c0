#pragma once
// Wilder's relative strength step, shared by Rsi and the kinds that embed a relative strength.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct RsiState {
    std::optional<double> last;       // the last value returned
    std::vector<double> gain_seeds;   // room for n, empty until seeded
    std::vector<double> loss_seeds;
    uint64_t n = 0;
    double n_minus_one = 0.0;
    double inverse_n = 0.0;           // 1 / n
    double previous = 0.0;
    double average_gain = 0.0;
    double average_loss = 0.0;
    bool has_previous = false;
    bool seeded = false;

    // The period rule on n; both seed lists reserved for n entries.
    static std::expected<RsiState, IndicatorError> create(uint64_t n);
};

// One input: the index (0 to 100) from the (n + 1)-th finite input on. A value that is not
// finite changes nothing.
std::optional<double> rsi_update(RsiState& s, double x);

}  // namespace tarvex::indicators
