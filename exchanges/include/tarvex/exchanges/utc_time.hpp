#pragma once
// The UTC calendar date and time of a millisecond time, the timestamp texts venues sign, and the
// time texts venues stamp their records with. The date is the model's proleptic Gregorian civil
// date: no time-zone data, no locale, no library.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// "2024-01-30T16:00:00", a UTC date and time of day without a zone, as milliseconds since the Unix
// epoch; none for any other text and for a date or time that does not exist.
std::optional<int64_t> utc_seconds_time_ms(std::string_view text);

// An RFC 3339 time, "2023-09-25T07:49:37.708706Z": that date and time, up to nine digits of a
// fraction of a second (truncated to the millisecond) and the zone, "Z" or an offset "+05:30";
// none for any other text and for a date, time or offset that does not exist.
std::optional<int64_t> rfc3339_time_ms(std::string_view text);

}  // namespace tarvex::exchanges
