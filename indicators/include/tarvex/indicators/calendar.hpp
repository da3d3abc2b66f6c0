#pragma once
// Where a time falls in the calendar: its seconds shifted by a fixed offset from UTC, the day
// number and civil date of those seconds, and the slot of the day or the weekday. Shared by the
// calendar profiles and the session, day and calendar kinds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarvex::indicators {

inline constexpr int64_t SECONDS_PER_DAY = 86'400;
inline constexpr uint64_t MINUTES_PER_DAY = 1'440;

// Division rounding toward negative infinity, so times before 1970 fall on the right day.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The seconds of a millisecond time (floored) at a fixed offset from UTC; the offset is widened
// to 64 bits before it is scaled.
constexpr int64_t local_seconds(int64_t timestamp_ms, int32_t utc_offset_minutes) {
    return floor_div(timestamp_ms, 1000) + int64_t{utc_offset_minutes} * 60;
}

// The day of a local time, counted from 1970-01-01 (day 0); two times share a calendar day
// exactly when their day numbers are equal.
constexpr int64_t day_number(int64_t seconds) { return floor_div(seconds, SECONDS_PER_DAY); }

struct CivilDate {
    int64_t year = 1970;
    uint32_t month = 1;  // 1 to 12
    uint32_t day = 1;    // 1 to 31
    friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The proleptic Gregorian date of a day number, in eras of 400 years (146,097 days).
constexpr CivilDate civil_date(int64_t day) {
    const int64_t z = day + 719'468;  // days from 0000-03-01
    const int64_t era = floor_div(z, 146'097);
    const int64_t doe = z - era * 146'097;                                     // [0, 146096]
    const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                      // March = 0
    const auto d = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr uint32_t days_in_month(int64_t year, uint32_t month) {
    constexpr uint32_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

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
static_assert(civil_date(0) == CivilDate{1970, 1, 1} && civil_date(-1) == CivilDate{1969, 12, 31});
static_assert(civil_date(47'540) == CivilDate{2100, 2, 28} && civil_date(47'541) == CivilDate{2100, 3, 1});
static_assert(civil_date(11'016) == CivilDate{2000, 2, 29} && days_in_month(2100, 2) == 28);

}  // namespace tarvex::indicators
