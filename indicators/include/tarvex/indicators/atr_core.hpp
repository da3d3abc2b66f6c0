#pragma once
// The true range of a candle and Wilder's average of it, seeded with the plain mean of the first
// n true ranges. Atr and Natr are this state alone; the ATR bands and stops embed it.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

// The largest of high - low, |high - prev_close| and |low - prev_close|, a NaN operand ignored;
// high - low alone before the first close is known.
inline double true_range(std::optional<double> prev_close, double high, double low) {
    const double range = high - low;
    if (!prev_close) return range;
    const double from_close = max_ignoring_nan(range, std::fabs(high - *prev_close));
    return max_ignoring_nan(from_close, std::fabs(low - *prev_close));
}

struct AtrCore {
    std::optional<double> prev_close;
    uint64_t period = 0;
    double period_minus_one = 0.0;  // n - 1, converted once
    double inv_period = 0.0;        // 1 / n, computed once
    double seed_sum = -0.0;
    uint64_t seed_count = 0;
    double value = 0.0;
    bool seeded = false;

    // The period rule on n.
    static std::expected<AtrCore, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        AtrCore core;
        core.period = n;
        core.period_minus_one = static_cast<double>(n - 1);
        core.inv_period = 1.0 / static_cast<double>(n);
        return core;
    }
};

// One candle: the average from the n-th candle on, finite or not (a value that once became
// infinite or NaN stays so; callers report only finite values).
inline std::optional<double> atr_update(AtrCore& core, double high, double low, double close) {
    const double tr = true_range(core.prev_close, high, low);
    core.prev_close = close;
    if (core.seeded) {
        core.value = std::fma(core.value, core.period_minus_one, tr) * core.inv_period;
        return core.value;
    }
    core.seed_sum = core.seed_sum + tr;
    if (++core.seed_count < core.period) return std::nullopt;
    core.value = core.seed_sum / static_cast<double>(core.period);
    core.seeded = true;
    return core.value;
}

}  // namespace tarvex::indicators
