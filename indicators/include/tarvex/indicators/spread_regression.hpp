#pragma once
// The regression of SpreadAr1Coefficient and OuHalfLife: over a window of spreads s_0 (oldest)
// .. s_(n-1), the least-squares slope of y on x for the n - 1 pairs x = s_t and y = s_(t+1) (or
// its change, s_(t+1) - s_t). The means and both deviation sums are formed from 0.0 in order of
// t and divided by the n - 1 pairs; the slope is 0.0 when the variance of x is 0.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

enum class SpreadResponse : bool { Next, Change };

// `spreads` holds the window oldest first; `responses` is scratch of the same length.
double spread_regression_slope(std::span<const double> spreads, std::span<double> responses, SpreadResponse kind);

// The last n spreads with the scratch their regression reuses, reserved at construction.
class SpreadRegression {
public:
    SpreadRegression() = default;
    // n at least 3; the owner's constructor has applied its checks.
    explicit SpreadRegression(uint64_t n) : spreads_(n), levels_(n), responses_(n) {}

    // Adds s; the slope once the window holds n spreads.
    std::optional<double> push(double s, SpreadResponse kind) {
        spreads_.push_evicting(s);
        if (!spreads_.full()) return std::nullopt;
        size_t at = 0;
        spreads_.for_each([&](double v) { levels_[at++] = v; });
        return spread_regression_slope(levels_, responses_, kind);
    }
    uint64_t period() const { return spreads_.capacity(); }

private:
    Ring<double> spreads_;
    std::vector<double> levels_;
    std::vector<double> responses_;
};

}  // namespace tarvex::indicators
