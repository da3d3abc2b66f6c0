#pragma once
// The regression of SpreadAr1Coefficient and OuHalfLife: over a window of spreads s_0 (oldest)
// .. s_(n-1), the least-squares slope of y on x for the n - 1 pairs x = s_t and y = s_(t+1) (or
// its change, s_(t+1) - s_t). The means and both deviation sums are formed from 0.0 in order of
// t and divided by the n - 1 pairs; the slope is 0.0 when the variance of x is 0.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarvex/indicators/spread_window.hpp"

namespace tarvex::indicators {

enum class SpreadResponse : bool { Next, Change };

// `spreads` holds the window oldest first; `responses` is scratch of the same length.
double spread_regression_slope(std::span<const double> spreads, std::span<double> responses, SpreadResponse kind);

// The window of spreads with the scratch its regression reuses, reserved at construction.
class SpreadRegression {
public:
    SpreadRegression() = default;
    // n at least 3; the owner's constructor has applied its checks.
    explicit SpreadRegression(uint64_t n) : spreads_(n), responses_(n) {}

    // After the pair read the spread enters; the slope once the window holds n spreads.
    std::optional<double> push(const IndicatorInput& input, std::string_view reference, SpreadResponse kind) {
        const auto levels = spreads_.push(input, reference);
        if (!levels) return std::nullopt;
        return spread_regression_slope(*levels, responses_, kind);
    }
    uint64_t period() const { return spreads_.period(); }

private:
    SpreadWindow spreads_;
    std::vector<double> responses_;
};

}  // namespace tarvex::indicators
