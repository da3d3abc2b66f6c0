#pragma once
// The lookback step of the rate-of-change family: the price n accepted inputs back. Mom, Roc,
// Rocp, Rocr and Rocr100 are one stage each with their formula; Kst and Coppock sum Roc stages.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// The formulas, in evaluation order. A ratio over an old price of exactly 0 is 0.
inline double momentum_of(double price, double old) { return price - old; }
inline double roc_of(double price, double old) { return old == 0.0 ? 0.0 : ((price - old) / old) * 100.0; }
inline double rocp_of(double price, double old) { return old == 0.0 ? 0.0 : (price - old) / old; }
inline double rocr_of(double price, double old) { return old == 0.0 ? 0.0 : price / old; }
inline double rocr100_of(double price, double old) { return old == 0.0 ? 0.0 : (price / old) * 100.0; }

using LookbackFormula = double (*)(double price, double old);

struct LookbackState {
    Ring<double> prices;  // the last n + 1
    uint64_t n = 0;

    // The period rule on n.
    static std::expected<LookbackState, IndicatorError> create(uint64_t n) {
        auto prices = make_window<double>(n, 1);
        if (!prices) return std::unexpected(prices.error());
        return LookbackState{std::move(*prices), n};
    }

    // One finite price: the formula against the price n inputs back once there is one, finite or
    // not.
    std::optional<double> step(double price, LookbackFormula formula) {
        prices.push_evicting(price);
        if (!prices.full()) return std::nullopt;
        return formula(price, prices.front());
    }
};

}  // namespace tarvex::indicators
