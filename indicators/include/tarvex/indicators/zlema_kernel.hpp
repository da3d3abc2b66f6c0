#pragma once
// The zero-lag exponential average: an exponential stage fed the de-lagged price 2x - p_lag,
// p_lag being the price lag = floor((n - 1) / 2) inputs back. Zlema runs it, and ZeroLagMacd
// runs three.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct ZlemaState {
    Ring<double> lags;  // the last lag + 1 prices
    EmaStage stage;
    uint64_t n = 0;
    uint64_t lag = 0;

    // The period rule on n.
    static std::expected<ZlemaState, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        ZlemaState s;
        s.lag = (n - 1) / 2;
        s.lags = Ring<double>(s.lag + 1);
        s.stage = EmaStage::with_period(n);
        s.n = n;
        return s;
    }

    // Inputs before the first value: the lag ring fills, then the stage seeds.
    uint64_t warmup() const { return n + lag; }
};

// One input: the stage's value, finite or not (callers apply their own test). A value that is
// not finite changes nothing.
inline std::optional<double> zlema_update(ZlemaState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    s.lags.push_evicting(x);
    if (!s.lags.full()) return std::nullopt;
    // x times 2 minus the lagged price, rounded once.
    const double delagged = std::fma(x, 2.0, -s.lags.front());
    if (!std::isfinite(delagged)) return std::nullopt;
    return ema_update(s.stage, delagged);
}

}  // namespace tarvex::indicators
