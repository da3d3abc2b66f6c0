/*
 * Converts between Unix milliseconds and UTC calendar text. Formatting splits the time into whole
 * days and milliseconds of the day; parsing checks the fixed 19-character date and time first,
 * then rfc3339_time_ms adds the fraction and applies the zone. Parsers return none for text that
 * is malformed or out of range, instead of adjusting it.
 */
#include "tarvex/exchanges/utc_time.hpp"

#include <charconv>

#include "tarvex/model/civil_date.hpp"

namespace tarvex::exchanges {
namespace {

constexpr int64_t ms_per_day = 86'400'000;

// `value` in `width` digits, zero-padded.
char* put_digits(char* out, uint32_t value, int width) {
    // Fills from the right, so 7 in width 2 becomes "07". Digits that do not fit the width are
    // lost.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// The number of `count` digits at `at` of `text`, which holds them; none when one is no digit.
std::optional<uint32_t> digits_at(std::string_view text, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return value;
}

// The 19 characters "YYYY-MM-DDTHH:MM:SS" that start `text`, with `t` accepted for the "T".
std::optional<int64_t> date_and_time_ms(std::string_view text, bool lower_t) {
    // The length test comes first because the fixed positions below are read without further
    // checks.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
    if (text[10] != 'T' && !(lower_t && text[10] == 't')) return std::nullopt;
    const auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    const auto hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // The month is checked before the day because days_in_month needs a real month. With the year
    // passed as well, February 29 is accepted only in leap years.
    if (*month < 1 || *month > 12 || *day < 1 || *day > model::days_in_month(*year, *month)) return std::nullopt;
    // A leap second, written as 60, is rejected.
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const int64_t days = model::days_from_civil({*year, *month, *day});
    // "1970-01-02T00:00:01" is day 1: 24 hours, 1,440 minutes, 86,400,000 ms, plus 1,000 for the
    // second.
    return ((days * 24 + *hour) * 60 + *minute) * 60'000 + int64_t{*second} * 1'000;
}

}  // namespace

UtcDateTime utc_date_time(int64_t unix_ms) {
    // Rounds down, not toward zero, so times before 1970 keep a non-negative part of the day: -1
    // ms is day -1 with 86,399,999 ms, the last millisecond of 1969.
    const int64_t days = model::floor_div(unix_ms, ms_per_day);
    const auto ms_of_day = static_cast<uint32_t>(unix_ms - days * ms_per_day);  // 0 to 86,399,999
    const model::CivilDate date = model::civil_from_days(days);

    UtcDateTime t;
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    t.hour = ms_of_day / 3'600'000;
    t.minute = ms_of_day / 60'000 % 60;
    t.second = ms_of_day / 1'000 % 60;
    t.millisecond = ms_of_day % 1'000;
    return t;
}

std::string utc_timestamp_text(int64_t unix_ms) {
    const UtcDateTime t = utc_date_time(unix_ms);
    // The part after the year takes 20 characters, and the years that int64_t milliseconds can
    // reach have at most nine digits and a sign.
    char buffer[48];
    char* p = buffer;
    // The year as a signed number padded to four characters, sign included.
    const uint64_t magnitude = t.year < 0 ? 0 - static_cast<uint64_t>(t.year) : static_cast<uint64_t>(t.year);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
    const auto length = static_cast<int>(written.ptr - digits);
    if (t.year < 0) *p++ = '-';
    // Year 33 gets two zeros and becomes "0033"; year -5 gets two after its sign and becomes
    // "-005". Longer years are written in full.
    for (int pad = (t.year < 0 ? 3 : 4) - length; pad > 0; --pad) *p++ = '0';
    for (const char* d = digits; d != written.ptr; ++d) *p++ = *d;
    *p++ = '-';
    p = put_digits(p, t.month, 2);
    *p++ = '-';
    p = put_digits(p, t.day, 2);
    *p++ = 'T';
    p = put_digits(p, t.hour, 2);
    *p++ = ':';
    p = put_digits(p, t.minute, 2);
    *p++ = ':';
    p = put_digits(p, t.second, 2);
    *p++ = '.';
    p = put_digits(p, t.millisecond, 3);
    *p++ = 'Z';
    return std::string(buffer, p);
}

// The text carries no zone and is taken as UTC. Any extra character, such as a trailing "Z", makes
// it none, and the "T" must be a capital.
std::optional<int64_t> utc_seconds_time_ms(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    return date_and_time_ms(text, false);
}

std::optional<int64_t> rfc3339_time_ms(std::string_view text) {
    std::optional<int64_t> ms = date_and_time_ms(text, true);
    if (!ms) return std::nullopt;
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // Digits past the millisecond are dropped: the time is truncated, never rounded.
        uint32_t millis = 0;
        // Counts every fraction digit, including those past the third that do not enter `millis`.
        size_t digits = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
            if (digits < 3) millis = millis * 10 + static_cast<uint32_t>(text[at] - '0');
        // A dot needs one to nine digits after it.
        if (digits == 0 || digits > 9) return std::nullopt;
        // Scales short fractions to milliseconds: ".5" is read as 5 and becomes 500. With ".1239"
        // the count is already 4 and 123 stays.
        for (; digits < 3; ++digits) millis *= 10;
        *ms += millis;
    }
    const std::string_view zone = text.substr(at);
    // A zone is required, so a text that ends after the seconds or the fraction falls through and
    // gives none.
    if (zone == "Z" || zone == "z") return ms;
    // Local time at an offset from UTC: the UTC time is the local one less the offset.
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    const auto hours = digits_at(zone, 1, 2), minutes = digits_at(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const int64_t offset = (int64_t{*hours} * 60 + *minutes) * 60'000;
    // "01:00:00+01:00" loses 3,600,000 ms and is 00:00:00 UTC. The result may fall on another day.
    return zone[0] == '+' ? *ms - offset : *ms + offset;
}

}  // namespace tarvex::exchanges
