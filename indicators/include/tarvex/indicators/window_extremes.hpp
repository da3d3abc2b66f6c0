#pragma once
// The highest and lowest value of a window, formed anew by a scan on every read: a NaN entry is
// skipped, and a window without a number reads -infinity (highest) or +infinity (lowest). The
// channels and window stops keep their highs and lows in a HighLowWindow; the oscillators that
// read both extremes of one window find them in one scan, `window_extremes`.
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <utility>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// `part` picks the number read from each entry (a candle's high, say).
template <class T, class Part = std::identity>
double highest(const Ring<T>& window, Part part = {}) {
    double out = -std::numeric_limits<double>::infinity();
    window.for_each([&](const T& entry) {
        const double v = std::invoke(part, entry);
        out = v > out ? v : out;  // a NaN fails the comparison
    });
    return out;
}

template <class T, class Part = std::identity>
double lowest(const Ring<T>& window, Part part = {}) {
    double out = std::numeric_limits<double>::infinity();
    window.for_each([&](const T& entry) {
        const double v = std::invoke(part, entry);
        out = v < out ? v : out;
    });
    return out;
}

// Both extremes of one window, found in one scan that ignores a NaN as fmax and fmin do.
struct Extremes {
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
};

// Over entries that carry their own high and low (candles, pairs): `high(e)` and `low(e)`.
template <class T, class High, class Low>
Extremes window_extremes(const Ring<T>& window, High high, Low low) {
    Extremes out;
    window.for_each([&](const T& e) {
        out.highest = max_ignoring_nan(out.highest, high(e));
        out.lowest = min_ignoring_nan(out.lowest, low(e));
    });
    return out;
}

inline Extremes window_extremes(const Ring<double>& window) {
    const auto value = [](double v) { return v; };
    return window_extremes(window, value, value);
}

// Over (high, low) pairs.
inline Extremes window_extremes(const Ring<std::pair<double, double>>& window) {
    return window_extremes(window, [](const auto& bar) { return bar.first; }, [](const auto& bar) { return bar.second; });
}

// The last n highs and lows, pushed side by side.
struct HighLowWindow {
    Ring<double> highs;
    Ring<double> lows;

    // The period rule on n, then both windows with room for n.
    static std::expected<HighLowWindow, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        return HighLowWindow{Ring<double>(n), Ring<double>(n)};
    }

    // Adds one high and low, first dropping the oldest pair when the windows are full.
    void push(double high, double low) {
        highs.push_evicting(high);
        lows.push_evicting(low);
    }
    bool full() const { return highs.full(); }
    double highest_high() const { return highest(highs); }
    double lowest_low() const { return lowest(lows); }
};

}  // namespace tarvex::indicators
