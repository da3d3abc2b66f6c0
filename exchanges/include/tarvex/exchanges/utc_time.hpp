#pragma once
// The UTC calendar date and time of a millisecond time, and the timestamp texts venues sign.
// The date is the model's proleptic Gregorian civil date: no time-zone data, no locale, no library.
#include <cstdint>
#include <string>

namespace tarvex::exchanges {

struct UtcDateTime {
    int64_t year = 1970;
    uint32_t month = 1;  // 1 to 12
    uint32_t day = 1;    // 1 to 31
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
    uint32_t millisecond = 0;
    friend bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// Days are counted by floor division, so times before 1970 fall on their own day.
UtcDateTime utc_date_time(int64_t unix_ms);

// "2024-03-05T07:08:09.012Z": the year zero-padded to four digits (a negative one as "-005"),
// every other part to its width.
std::string utc_timestamp_text(int64_t unix_ms);

}  // namespace tarvex::exchanges
