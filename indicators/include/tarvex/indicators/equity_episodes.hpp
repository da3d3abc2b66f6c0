#pragma once
// The drawdown episodes of the equity curve that a window of per-step returns compounds, starting
// at 1.0 at the oldest return: an episode opens when the equity falls below its peak, deepens to
// its trough, and closes when the equity is back at or above the peak; one still open at the end
// of the window counts with its current depth (peak - trough) / peak.
#include <cstdint>

#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct EquityEpisodes {
    double return_sum = -0.0;
    double depth_sum = -0.0;
    double depth_square_sum = -0.0;
    uint64_t count = 0;
};

inline EquityEpisodes equity_episodes(const Ring<double>& returns) {
    EquityEpisodes out;
    double equity = 1.0;
    double peak = 1.0;
    double trough = 0.0;
    bool open = false;
    const auto close = [&] {
        const double depth = (peak - trough) / peak;
        out.depth_sum += depth;
        out.depth_square_sum += depth * depth;
        ++out.count;
    };
    returns.for_each([&](double r) {
        out.return_sum += r;
        equity = equity * (r + 1.0);
        if (equity >= peak) {
            if (open) close();
            open = false;
            peak = equity;
        } else if (!open) {
            open = true;
            trough = equity;
        } else if (equity < trough) {
            trough = equity;
        }
    });
    if (open) close();
    return out;
}

}  // namespace tarvex::indicators
