#pragma once
// The commodity channel index step, shared by Cci and StochasticCci: the distance of the typical
// price from its mean over the last n candles, in units of 0.015 times their mean absolute
// deviation. The running sum of the window is formed anew every n candles.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// The scaling constant of the family.
inline constexpr double CCI_SCALE = 0.015;

struct CciState {
    WindowSum typical;  // the last n typical prices, re-summed every n pushes
    uint64_t n = 0;
    double scale = CCI_SCALE;

    // The period rule on n.
    static std::expected<CciState, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        return CciState{WindowSum(n, n), n, CCI_SCALE};
    }
};

// The mean absolute deviation of a window about `mean`, summed oldest first from -0.0.
inline double mean_deviation(const Ring<double>& window, double mean) {
    double sum = -0.0;
    window.for_each([&](double v) { sum += std::fabs(v - mean); });
    return sum / static_cast<double>(window.size());
}

// One candle: the index once n candles are in, finite or not; 0 when the deviation is 0.
inline std::optional<double> cci_update(CciState& s, const model::Candle& c) {
    const double tp = typical_price(c);
    s.typical.push(tp);
    if (!s.typical.full()) return std::nullopt;
    const Ring<double>& window = s.typical.terms();
    const double mean = s.typical.sum() / static_cast<double>(s.n);
    const double first = window.front();
    bool flat = std::isfinite(first);
    double deviations = -0.0;
    window.for_each([&](double v) {
        flat = flat && v == first;
        deviations += std::fabs(v - mean);
    });
    // A window of one value has that value as its mean, whatever the running sum kept, so every
    // deviation is 0.
    if (flat) return 0.0;
    const double md = deviations / static_cast<double>(s.n);
    if (md == 0.0) return 0.0;
    return (tp - mean) / (md * s.scale);
}

}  // namespace tarvex::indicators
