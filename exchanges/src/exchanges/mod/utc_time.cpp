#include "tarvex/exchanges/utc_time.hpp"

#include <charconv>

namespace tarvex::exchanges {
namespace {

constexpr int64_t ms_per_day = 86'400'000;

int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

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
    const int64_t days = floor_div(unix_ms, ms_per_day);
    const auto ms_of_day = static_cast<uint32_t>(unix_ms - days * ms_per_day);  // 0 to 86,399,999

    // Days since 0000-03-01 in eras of 400 years (146,097 days), so the leap day ends each year.
    const int64_t z = days + 719'468;
    const int64_t era = floor_div(z, 146'097);
    const int64_t doe = z - era * 146'097;                                          // 0 to 146,096
    const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;   // 0 to 399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                     // 0 to 365
    const int64_t mp = (5 * doy + 2) / 153;                                          // March is 0
    const auto month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);

    UtcDateTime t;
    t.year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    t.month = month;
    t.day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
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
