#pragma once
// The wins and losses of a window of per-step returns, counted and summed in one pass oldest
// first: a return above 0 is a win, one below 0 a loss (summed as -r), and a zero return neither.
// Both sums start from -0.0.
#include <cstdint>
#include <optional>

#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct WinLoss {
    uint64_t wins = 0;
    uint64_t losses = 0;
    double win_sum = -0.0;
    double loss_sum = -0.0;
};

inline WinLoss tally_wins_losses(const Ring<double>& returns) {
    WinLoss out;
    returns.for_each([&](double r) {
        if (r > 0.0) {
            ++out.wins;
            out.win_sum += r;
        } else if (r < 0.0) {
            ++out.losses;
            out.loss_sum += -r;
        }
    });
    return out;
}

// Summed gains over summed losses: a window with neither reads 1, and gains without any loss have
// no ratio.
inline std::optional<double> gains_over_losses(double gains, double losses) {
    if (losses == 0.0) return gains == 0.0 ? std::optional<double>(1.0) : std::nullopt;
    return only_finite(gains / losses);
}

}  // namespace tarvex::indicators
