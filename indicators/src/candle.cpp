/*
 * Builds a candle only from numbers that fit together: the checks run in order and the first that
 * fails decides the error text, while the timestamp is stored unchecked.
 */
#include "tarvex/indicators/candle.hpp"

#include <cmath>

namespace tarvex::indicators {

std::expected<Candle, IndicatorError> Candle::create(double open, double high, double low, double close,
                                                     double volume, int64_t timestamp) {
    const auto refuse = [](std::string_view text) { return std::unexpected(IndicatorError::invalid_candle(text)); };
    if (!(std::isfinite(open) && std::isfinite(high) && std::isfinite(low) && std::isfinite(close)))
        return refuse("open, high, low, close must all be finite");
    if (!std::isfinite(volume)) return refuse("volume must be finite");
    if (volume < 0.0) return refuse("volume must be non-negative");
    // Equality passes, so a flat candle with all four prices at 10 is valid, while high 12 with
    // close 12.5 fails at the next check.
    if (!(high >= low)) return refuse("high must be >= low");
    if (!(high >= open && high >= close)) return refuse("high must be >= open and >= close");
    if (!(low <= open && low <= close)) return refuse("low must be <= open and <= close");
    return Candle{open, high, low, close, volume, timestamp};
}

}  // namespace tarvex::indicators
