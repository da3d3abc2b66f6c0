#pragma once
// The proleptic Gregorian date of a day number counted from 1970-01-01 (day 0), and back. Years
// are counted in eras of 400 years (146,097 days) that start on 1 March, so the leap day ends a
// year and every era has the same shape. No time-zone data, no locale, no library.
#include <cstdint>

namespace tarvex::model {

// Division rounding toward negative infinity, so times before 1970 fall on the right day.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CivilDate {
    int64_t year = 1970;
    uint32_t month = 1;  // 1 to 12
    uint32_t day = 1;    // 1 to 31
    friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr CivilDate civil_from_days(int64_t day) {
    const int64_t z = day + 719'468;  // days from 0000-03-01
    const int64_t era = floor_div(z, 146'097);
    const int64_t doe = z - era * 146'097;                                         // [0, 146096]
    const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                   // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                        // March = 0
    const auto d = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The day number of a date; the date is taken as valid (month 1 to 12, a day the month has).
constexpr int64_t days_from_civil(const CivilDate& date) {
    const int64_t month = date.month;
    const int64_t y = date.year - (month <= 2 ? 1 : 0);  // the year that starts in March
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;                                     // [0, 399]
    const int64_t mp = month > 2 ? month - 3 : month + 9;                  // March = 0
    const int64_t doy = (153 * mp + 2) / 5 + int64_t{date.day} - 1;        // [0, 365]
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;             // [0, 146096]
    return era * 146'097 + doe - 719'468;
}

constexpr bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr uint32_t days_in_month(int64_t year, uint32_t month) {
    constexpr uint32_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

static_assert(civil_from_days(0) == CivilDate{1970, 1, 1} && civil_from_days(-1) == CivilDate{1969, 12, 31});
static_assert(civil_from_days(47'540) == CivilDate{2100, 2, 28} && civil_from_days(47'541) == CivilDate{2100, 3, 1});
static_assert(civil_from_days(11'016) == CivilDate{2000, 2, 29} && days_in_month(2100, 2) == 28);
static_assert(days_from_civil({2000, 2, 29}) == 11'016 && days_from_civil({1969, 12, 31}) == -1);

}  // namespace tarvex::model
