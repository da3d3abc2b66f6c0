#pragma once
// Wilder's relative strength step, shared by Rsi and the kinds that embed a relative strength.
#include <cmath>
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

// The seed phase: records one gain and loss; true once n of each have formed the averages.
bool rsi_seed(RsiState& s, double gain, double loss);

// One input: the index (0 to 100) from the (n + 1)-th finite input on. A value that is not
// finite changes nothing.
inline std::optional<double> rsi_update(RsiState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (!s.has_previous) {
        s.previous = x;
        s.has_previous = true;
        return std::nullopt;
    }
    const double change = x - s.previous;
    s.previous = x;
    const double gain = change > 0.0 ? change : 0.0;
    const double loss = change < 0.0 ? -change : 0.0;
    if (s.seeded) {
        s.average_gain = std::fma(s.average_gain, s.n_minus_one, gain) * s.inverse_n;
        s.average_loss = std::fma(s.average_loss, s.n_minus_one, loss) * s.inverse_n;
    } else if (!rsi_seed(s, gain, loss)) {
        return std::nullopt;
    }
    const double total = s.average_gain + s.average_loss;
    const double result = total == 0.0 ? 50.0 : 100.0 * s.average_gain / total;
    s.last = result;
    return result;
}

}  // namespace tarvex::indicators
