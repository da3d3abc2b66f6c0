#pragma once
// The log returns of a price series, as the return-based volatility kinds read it: a price counts
// only when it is finite and above zero (any other leaves the source as it was); the first one is
// only kept, and each later one gives ln(price / previous) and becomes the previous price.
#include <cmath>
#include <optional>

namespace tarvex::indicators {

struct LogReturnSource {
    std::optional<double> prev_price;

    std::optional<double> next(double price) {
        if (!(std::isfinite(price) && price > 0.0)) return std::nullopt;
        const std::optional<double> previous = prev_price;
        prev_price = price;
        if (!previous) return std::nullopt;
        return std::log(price / *previous);
    }
};

}  // namespace tarvex::indicators
