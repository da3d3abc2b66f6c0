#pragma once
// Where a time falls in the calendar: its seconds shifted by a fixed offset from UTC, the day
// number of those seconds (its civil date is the model's), and the slot of the day or the
// weekday. Shared by the calendar profiles and the session, day and calendar kinds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarvex/model/civil_date.hpp"

namespace tarvex::indicators {

inline constexpr int64_t SECONDS_PER_DAY = 86'400;
inline constexpr uint64_t MINUTES_PER_DAY = 1'440;

using model::CivilDate;
using model::civil_from_days;
using model::days_in_month;
using model::floor_div;

// The seconds of a millisecond time (floored) at a fixed offset from UTC; the offset is widened
// to 64 bits before it is scaled.
constexpr int64_t local_seconds(int64_t timestamp_ms, int32_t utc_offset_minutes) {
    return floor_div(timestamp_ms, 1000) + int64_t{utc_offset_minutes} * 60;
}

// The day of a local time, counted from 1970-01-01 (day 0); two times share a calendar day
// exactly when their day numbers are equal.
constexpr int64_t day_number(int64_t seconds) { return floor_div(seconds, SECONDS_PER_DAY); }

// One of `buckets` equal slots of the day; with 24 buckets each is an hour.
constexpr size_t time_of_day_bucket(int64_t seconds, uint64_t buckets) {
    const int64_t second_of_day = seconds - day_number(seconds) * SECONDS_PER_DAY;
    const uint64_t minute_of_day = static_cast<uint64_t>(second_of_day) / 60;
    return static_cast<size_t>(std::min(buckets - 1, buckets * minute_of_day / MINUTES_PER_DAY));
}

// 0 is Monday, 6 Sunday; 1 January 1970 was a Thursday.
constexpr size_t weekday(int64_t seconds) {
    const int64_t day = day_number(seconds);
    return static_cast<size_t>(day + 3 - floor_div(day + 3, 7) * 7);
}

static_assert(weekday(345'600) == 0 && weekday(345'600 - 3'600) == 6);
static_assert(time_of_day_bucket(825 * 60, 24) == 13 && time_of_day_bucket(1439 * 60, 5) == 4);
static_assert(local_seconds(-1, 0) == -1);

}  // namespace tarvex::indicators
