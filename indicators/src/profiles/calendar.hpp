#pragma once
// Where a candle falls in the calendar of the calendar profiles: its bucket start shifted by a
// fixed offset from UTC, then the slot of the day or the weekday.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarvex::indicators::profiles {

inline constexpr int64_t SECONDS_PER_DAY = 86'400;
inline constexpr uint64_t MINUTES_PER_DAY = 1'440;

// Division rounding toward negative infinity, so times before 1970 fall on the right day.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr int64_t local_seconds(int64_t timestamp_ms, int32_t utc_offset_minutes) {
    return floor_div(timestamp_ms, 1000) + int64_t{utc_offset_minutes} * 60;
}

// One of `buckets` equal slots of the day; with 24 buckets each is an hour.
constexpr size_t time_of_day_bucket(int64_t seconds, uint64_t buckets) {
    const int64_t second_of_day = seconds - floor_div(seconds, SECONDS_PER_DAY) * SECONDS_PER_DAY;
    const uint64_t minute_of_day = static_cast<uint64_t>(second_of_day) / 60;
    return static_cast<size_t>(std::min(buckets - 1, buckets * minute_of_day / MINUTES_PER_DAY));
}

// 0 is Monday, 6 Sunday; 1 January 1970 was a Thursday.
constexpr size_t weekday(int64_t seconds) {
    const int64_t day = floor_div(seconds, SECONDS_PER_DAY);
    return static_cast<size_t>(day + 3 - floor_div(day + 3, 7) * 7);
}

// The candle's return on the previous close; a previous close of 0 gives 0.
inline double candle_return(double previous_close, double close) {
    return previous_close == 0.0 ? 0.0 : close / previous_close - 1.0;
}

static_assert(weekday(345'600) == 0 && weekday(345'600 - 3'600) == 6);
static_assert(time_of_day_bucket(825 * 60, 24) == 13 && time_of_day_bucket(1439 * 60, 5) == 4);
static_assert(local_seconds(-1, 0) == -1);

}  // namespace tarvex::indicators::profiles
