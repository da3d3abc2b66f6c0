#pragma once
// The calendar day of a candle at a fixed offset from UTC, as the day number of its shifted
// seconds: two candles fall on the same local date exactly when their keys are equal.
#include <cstdint>

#include "tarvex/indicators/calendar.hpp"

namespace tarvex::indicators {

constexpr int64_t calendar_day_key(int64_t timestamp_ms, int32_t utc_offset_minutes) {
    return day_number(local_seconds(timestamp_ms, utc_offset_minutes));
}

static_assert(calendar_day_key(-1, 0) == -1 && calendar_day_key(86'399'999, 0) == 0);
static_assert(calendar_day_key(84'600'000, 60) == 1);  // 23:30 UTC is the next day at +01:00

}  // namespace tarvex::indicators
