#pragma once
// What the range-based volatility estimators share: the Rogers-Satchell term of a candle, and the
// window of per-candle terms of the simple estimators with their annualised percent reading.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"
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

    // One candle: `term(candle)` enters the window; once n terms are held, the annualised percent
    // of (sum * scale) / n, the scale applied before the division.
    template <class Term>
    std::optional<double> update(const IndicatorInput& input, Term term, double scale = 1.0) {
        if (!input.candle) return std::nullopt;
        terms.push(term(*input.candle));
        if (!terms.full()) return std::nullopt;
        return only_finite(annualised_percent(terms.sum() * scale / static_cast<double>(terms.capacity()), annualisation));
    }
    size_t warmup() const { return static_cast<size_t>(terms.capacity()); }
};

}  // namespace tarvex::indicators
