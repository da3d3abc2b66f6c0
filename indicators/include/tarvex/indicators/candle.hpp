#pragma once
// A candle of a market's timeframe: prices and volume as plain floating-point numbers and the
// start of its bucket.
#include <cstdint>
#include <expected>

#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators {

struct Candle {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    int64_t timestamp = 0;  // milliseconds since the Unix epoch, the start of the bucket

    // A well-formed candle, or InvalidCandle naming the first rule broken: finite prices,
    // finite volume, volume not negative, high >= low, high above open and close, low below them.
    static std::expected<Candle, IndicatorError> create(double open, double high, double low, double close,
                                                        double volume, int64_t timestamp);

    friend bool operator==(const Candle&, const Candle&) = default;
};

}  // namespace tarvex::indicators
