/*
 * Converts a candle's start from seconds to milliseconds, refusing out-of-range values.
 */
#include "tarvex/exchanges/candle_time.hpp"

#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges {

std::expected<int64_t, std::string_view> candle_start_from_seconds(int64_t seconds) {
    constexpr int64_t ms_per_second = 1000;
    // Checked before multiplying, since signed overflow is undefined; 9223372036854775 seconds
    // still fits.
    if (seconds > INT64_MAX / ms_per_second) return std::unexpected(integer_too_large);
    if (seconds < INT64_MIN / ms_per_second) return std::unexpected(integer_too_small);
    return seconds * ms_per_second;
}

}  // namespace tarvex::exchanges
