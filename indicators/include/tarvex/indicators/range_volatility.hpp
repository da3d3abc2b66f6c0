#pragma once
// What the range-based volatility estimators share: the Rogers-Satchell term of a candle, and the
// window of per-candle terms of the simple estimators with their annualised percent reading.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// ln(h/c) * ln(h/o) + ln(l/c) * ln(l/o), the first product fused into the sum.
inline double rogers_satchell_term(double open, double high, double low, double close) {
    return std::fma(std::log(high / close), std::log(high / open), std::log(low / close) * std::log(low / open));
}

// sqrt(max(mean, 0)) * sqrt(periods per year) * 100; a NaN mean stays NaN and is not reported.
inline double annualised_percent(double mean, uint64_t annualisation) {
    return std::sqrt(mean < 0.0 ? 0.0 : mean) * std::sqrt(static_cast<double>(annualisation)) * 100.0;
}

// The last n per-candle terms, their sum rebuilt every n candles. Garman-Klass, Parkinson and
// Rogers-Satchell share this state and its checks.
struct RangeTermWindow {
    WindowSum terms;
    uint64_t annualisation = 0;

    // 0 in either is refused; there is no upper test.
    static std::expected<RangeTermWindow, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        if (n == 0 || annualisation == 0) return std::unexpected(IndicatorError::zero_period());
        return RangeTermWindow{WindowSum(n, n), annualisation};
    }

    // The sum of the last n terms, once n are held.
    std::optional<double> push(double term) {
        terms.push(term);
        if (!terms.full()) return std::nullopt;
        return terms.sum();
    }
    double n() const { return static_cast<double>(terms.capacity()); }
};

}  // namespace tarvex::indicators
