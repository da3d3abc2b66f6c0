#pragma once
// The volume-weighted rolling mean of the last n (price, volume) pairs: sum of p * v over sum of
// v, or the plain mean of the prices while the window holds no volume. Vwma runs it, and so do
// VolumeWeightedMacd's two lines. The three running sums are formed anew every n pushes.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct VwmaState {
    std::optional<double> value;               // the last value
    Ring<std::pair<double, double>> window;    // (price, volume), room for n
    uint64_t n = 0;
    double sum_pv = 0.0;
    double sum_v = 0.0;
    double sum_p = 0.0;
    uint64_t pushes = 0;   // pairs added since the three sums were last formed anew
    NonZeroTerms volumes;  // so that a window of zero volumes reads as one, whatever sum_v kept

    // The period rule on n, then an empty window with room for n pairs.
    static std::expected<VwmaState, IndicatorError> create(uint64_t n);
};

// Forms the three sums anew from the window, oldest first from -0.0.
void vwma_resum(VwmaState& s);

// One pair, used as it comes; the mean from the n-th pair on, finite or not.
inline std::optional<double> vwma_update(VwmaState& s, double price, double volume) {
    if (s.window.full()) {
        const auto [old_price, old_volume] = s.window.pop();
        s.sum_pv = s.sum_pv - old_price * old_volume;
        s.sum_v = s.sum_v - old_volume;
        s.sum_p = s.sum_p - old_price;
        s.volumes.leave(old_volume);
    }
    s.window.push({price, volume});
    s.volumes.enter(volume);
    s.sum_pv = price * volume + s.sum_pv;
    s.sum_v = volume + s.sum_v;
    s.sum_p = price + s.sum_p;
    if (++s.pushes == s.n) vwma_resum(s);
    if (!s.window.full()) return std::nullopt;
    const bool has_volume = !s.volumes.all_zero() && s.sum_v > 0.0;
    const double value = has_volume ? s.sum_pv / s.sum_v : s.sum_p / static_cast<double>(s.n);
    s.value = value;
    return value;
}

}  // namespace tarvex::indicators
