#pragma once
// A candle of a market's timeframe: prices and volume as plain floating-point numbers and the
// start of its bucket. The indicators fold candles, the venues build them from their replies and
// the live source checks those it backfills, all with the one set of checks below.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarvex::model {

// The rule a candle breaks, as a fixed text; shown as "invalid candle: {}", the indicator
// library's invalid-candle text, which venue replies report too.
struct InvalidCandle {
    std::string_view text;

    void append_display(std::string& out) const;
    std::string display() const;
    friend bool operator==(const InvalidCandle&, const InvalidCandle&) = default;
};

struct Candle {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    int64_t timestamp = 0;  // milliseconds since the Unix epoch, the start of the bucket

    // A well-formed candle, or the first rule broken, tested in this order: finite prices,
    // finite volume, volume not negative, high >= low, high above open and close, low below them.
    static std::expected<Candle, InvalidCandle> create(double open, double high, double low, double close,
                                                       double volume, int64_t timestamp);

    friend bool operator==(const Candle&, const Candle&) = default;
};

}  // namespace tarvex::model
