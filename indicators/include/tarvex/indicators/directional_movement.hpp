#pragma once
// Directional movement: how far a candle's high pushes above the previous high against how far
// its low drops below the previous low, beside its true range, each smoothed by Wilder's running
// sum. PlusDm, MinusDm, PlusDi, MinusDi and Dx smooth the terms they need; Adx and Adxr run
// `adx_update`, which also averages the directional index.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

// The terms of one candle against the one before it.
struct DirectionalTerms {
    double plus_dm = 0.0;
    double minus_dm = 0.0;
    double true_range = 0.0;
};

// +DM is the up move when it beats the down move and is positive, -DM the down move likewise;
// equal moves give 0 to both, and a comparison with NaN counts as false.
inline DirectionalTerms directional_terms(const model::Candle& previous, const model::Candle& c) {
    const double up = c.high - previous.high;
    const double down = previous.low - c.low;
    return {(up > down && up > 0.0) ? up : 0.0, (down > up && down > 0.0) ? down : 0.0,
            true_range(previous.close, c.high, c.low)};
}

// The previous candle of a directional kind: the first candle only becomes it; every later
// candle gives its terms and then takes its place.
struct PreviousCandle {
    std::optional<model::Candle> candle;

    std::optional<DirectionalTerms> advance(const model::Candle& c) {
        const auto previous = std::exchange(candle, c);
        if (!previous) return std::nullopt;
        return directional_terms(*previous, c);
    }
};

// Wilder's sum smoothing of K quantities that start together: the first n terms of each are
// summed (from +0.0) and the sum itself is the first smoothed value; afterwards a term x gives
// x + (s - s / n), the quotient first.
template <size_t K>
struct WilderSums {
    std::array<double, K> values{};
    uint64_t n = 0;
    double period = 0.0;  // n as f64
    uint64_t seed_count = 0;
    bool ready = false;

    static WilderSums with_period(uint64_t n) {
        WilderSums s;
        s.n = n;
        s.period = static_cast<double>(n);
        return s;
    }

    // Folds one term of each quantity; true once the smoothed values exist.
    bool step(const std::array<double, K>& terms) {
        if (ready) {
            for (size_t i = 0; i < K; ++i) values[i] = terms[i] + (values[i] - values[i] / period);
            return true;
        }
        for (size_t i = 0; i < K; ++i) values[i] = values[i] + terms[i];
        ready = ++seed_count == n;
        return ready;
    }
};

// The previous candle and the smoothed terms that a kind picks from each candle's terms.
template <size_t K>
struct SmoothedDirectional {
    PreviousCandle previous;
    WilderSums<K> sums;

    // The period rule on n.
    static std::expected<SmoothedDirectional, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        return SmoothedDirectional{PreviousCandle{}, WilderSums<K>::with_period(n)};
    }

    // One candle: the smoothed values once the first n terms have been summed, finite or not.
    // `pick` maps the candle's DirectionalTerms to the K terms, in the order of the values.
    template <class Pick>
    const std::array<double, K>* step(const model::Candle& c, Pick pick) {
        const auto terms = previous.advance(c);
        if (!terms || !sums.step(pick(*terms))) return nullptr;
        return &sums.values;
    }
    uint64_t period() const { return sums.n; }
};

// The directional indicators from smoothed +DM, -DM and true range: both 0 when the smoothed
// range is 0, else (dm * 100) / range.
struct DirectionalIndicators {
    double plus_di = 0.0;
    double minus_di = 0.0;
};

inline DirectionalIndicators directional_indicators(double plus_dm, double minus_dm, double true_range) {
    if (true_range == 0.0) return {};
    return {(plus_dm * 100.0) / true_range, (minus_dm * 100.0) / true_range};
}

// The directional index: (|+DI - -DI| * 100) / (+DI + -DI), 0 when the sum is 0.
inline double directional_index(const DirectionalIndicators& di) {
    const double sum = di.plus_di + di.minus_di;
    if (sum == 0.0) return 0.0;
    return (std::fabs(di.plus_di - di.minus_di) * 100.0) / sum;
}

// The state of `adx_update`: smoothed true range, +DM and -DM, then the average of the
// directional index, seeded with the mean of its first n values.
struct AdxState {
    SmoothedDirectional<3> smoothed;  // true range, +DM, -DM
    std::optional<double> adx;
    std::vector<double> dx_seeds;  // room for n, filled once
    uint64_t n = 0;
    DirectionalIndicators latest;

    // The period rule on n; the seed buffer reserved for n values.
    static std::expected<AdxState, IndicatorError> create(uint64_t n);
};

struct AdxReading {
    double plus_di = 0.0;
    double minus_di = 0.0;
    double adx = 0.0;
};

// One candle: +DI, -DI and ADX from the (2n)-th candle on, finite or not.
std::optional<AdxReading> adx_update(AdxState& s, const model::Candle& c);

}  // namespace tarvex::indicators
