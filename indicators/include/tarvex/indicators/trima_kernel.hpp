#pragma once
// The triangular average: a simple mean of length ceil(n / 2) fed into one of length
// floor(n / 2) + 1, so its first value comes with the n-th input. Trima runs it, and so does
// MacdExt's triangular line.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

struct TrimaState {
    SmaState first;   // length n - floor(n / 2)
    SmaState second;  // length floor(n / 2) + 1
    uint64_t n = 0;

    // The period rule on n.
    static std::expected<TrimaState, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        auto first = SmaState::create(n - n / 2);
        auto second = SmaState::create(n / 2 + 1);
        if (!first) return std::unexpected(first.error());
        if (!second) return std::unexpected(second.error());
        return TrimaState{std::move(*first), std::move(*second), n};
    }
};

// A first-stage none leaves the second stage untouched. A value that is not finite changes
// nothing.
inline std::optional<double> trima_update(TrimaState& s, double x) {
    const auto mean = sma_update(s.first, x);
    if (!mean) return std::nullopt;
    return sma_update(s.second, *mean);
}

}  // namespace tarvex::indicators
