#pragma once
// The returns of the candle's close from one candle to the next, as the candle ratio kinds read
// them: every candle's close replaces the previous one, and a return counts only when there was
// a previous close, that close is a normal number (not zero, subnormal, infinite or NaN), and the
// return c / p - 1 is finite.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

struct CloseReturnSource {
    std::optional<double> previous_close;

    std::optional<double> next(const IndicatorInput& input) {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const std::optional<double> p = std::exchange(previous_close, c);
        if (!p || !std::isnormal(*p)) return std::nullopt;
        const double r = c / *p - 1.0;
        if (!std::isfinite(r)) return std::nullopt;
        return r;
    }
};

// The last n of those returns.
struct CloseReturnWindow {
    CloseReturnSource source;
    Ring<double> returns;

    // The period rule on n.
    static std::expected<CloseReturnWindow, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        return CloseReturnWindow{{}, Ring<double>(n)};
    }

    // Admits the input's return, when it has one, first dropping the oldest once n are held;
    // true when the input added a return and the window holds n.
    bool push(const IndicatorInput& input) {
        const auto r = source.next(input);
        if (!r) return false;
        returns.push_evicting(*r);
        return returns.full();
    }
    uint64_t period() const { return returns.capacity(); }
};

}  // namespace tarvex::indicators
