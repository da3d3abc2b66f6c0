/*
 * Builds a Candle only when its numbers are consistent, and otherwise returns an InvalidCandle
 * holding the first rule broken, which display() puts behind a fixed prefix. Equal prices pass, so
 * a flat candle is valid, and the timestamp takes part in no rule.
 */
#include "tarvex/model/candle.hpp"

#include <cmath>

namespace tarvex::model {

void InvalidCandle::append_display(std::string& out) const { out.append("invalid candle: ").append(text); }

std::string InvalidCandle::display() const {
    std::string out;
    append_display(out);
    return out;
}

std::expected<Candle, InvalidCandle> Candle::create(double open, double high, double low, double close,
                                                    double volume, int64_t timestamp) {
    const auto refuse = [](std::string_view text) { return std::unexpected(InvalidCandle{text}); };
    if (!(std::isfinite(open) && std::isfinite(high) && std::isfinite(low) && std::isfinite(close)))
        return refuse("open, high, low, close must all be finite");
    // Has to precede the sign test: NaN < 0.0 is false, so a NaN volume would pass there.
    if (!std::isfinite(volume)) return refuse("volume must be finite");
    if (volume < 0.0) return refuse("volume must be non-negative");
    if (!(high >= low)) return refuse("high must be >= low");
    // With high 12, low 9 and close 13 the test above holds and this one refuses.
    if (!(high >= open && high >= close)) return refuse("high must be >= open and >= close");
    if (!(low <= open && low <= close)) return refuse("low must be <= open and <= close");
    return Candle{open, high, low, close, volume, timestamp};
}

}  // namespace tarvex::model
