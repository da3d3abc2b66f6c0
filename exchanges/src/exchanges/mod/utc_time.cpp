#include "tarvex/exchanges/utc_time.hpp"

#include <charconv>

#include "tarvex/model/civil_date.hpp"

namespace tarvex::exchanges {
namespace {

constexpr int64_t ms_per_day = 86'400'000;

// `value` in `width` digits, zero-padded.
char* put_digits(char* out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

}  // namespace

UtcDateTime utc_date_time(int64_t unix_ms) {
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
    char buffer[48];
    char* p = buffer;
    // The year as a signed number padded to four characters, sign included.
    const uint64_t magnitude = t.year < 0 ? 0 - static_cast<uint64_t>(t.year) : static_cast<uint64_t>(t.year);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
    const auto length = static_cast<int>(written.ptr - digits);
    if (t.year < 0) *p++ = '-';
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

}  // namespace tarvex::exchanges
