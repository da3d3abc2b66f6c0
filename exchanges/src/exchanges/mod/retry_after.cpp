#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "unicode_trim.hpp"

namespace tarvex::exchanges {

using net::Duration;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating-point literal: sign, digits with an optional point (digits on at least one
// side), optional exponent; or inf, infinity, nan in any case. None for anything else.
std::optional<double> parse_float(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (equals_ignoring_ascii_case(text, "nan")) return std::nan("");

    size_t i = 0;
    size_t int_digits = 0, frac_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++int_digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    const size_t mantissa_end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    // The grammar is settled; from_chars does the correctly rounded conversion.
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: tell them apart by the decimal exponent of the
        // first significant digit.
        const std::string_view mantissa = text.substr(0, mantissa_end);
        const size_t point = mantissa.find('.');
        const std::string_view whole = mantissa.substr(0, point);
        const size_t first = whole.find_first_not_of('0');
        long long magnitude;
        if (first != std::string_view::npos) {
            magnitude = static_cast<long long>(whole.size() - first);
        } else {
            const std::string_view fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
            magnitude = -static_cast<long long>(fraction.find_first_not_of('0'));
        }
        long long exponent = 0;
        if (mantissa_end < text.size()) {
            std::string_view e = text.substr(mantissa_end + 1);
            const bool minus = !e.empty() && e[0] == '-';
            if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
            for (char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 100'000'000);
            if (minus) exponent = -exponent;
        }
        value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Seconds as a duration rounded to the nearest nanosecond, ties to even. The fraction of a
// double below 2^64 is exact, and so is its product with 10^9 in 128-bit integers.
Duration from_secs_rounded(double seconds) {
    const double whole = std::floor(seconds);
    uint64_t secs = static_cast<uint64_t>(whole);
    const double fraction = seconds - whole;
    uint64_t nanos = 0;
    if (fraction > 0.0) {
        int exponent;
        const double mantissa = std::frexp(fraction, &exponent);  // fraction = mantissa * 2^exponent
        const auto m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
        const int shift = 53 - exponent;  // fraction = m / 2^shift
        if (shift < 120) {
            const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 1'000'000'000u;
            const unsigned __int128 quotient = scaled >> shift;
            const unsigned __int128 remainder = scaled - (quotient << shift);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            nanos = static_cast<uint64_t>(quotient);
            if (remainder > half || (remainder == half && (nanos & 1))) ++nanos;
        }
    }
    if (nanos == 1'000'000'000) {
        ++secs;
        nanos = 0;
    }
    return Duration{secs, static_cast<uint32_t>(nanos)};
}

}  // namespace

std::optional<Duration> retry_after(const net::HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (!equals_ignoring_ascii_case(name, "retry-after")) continue;
        auto seconds = parse_float(detail::trim_unicode_whitespace(value));
        if (!seconds || std::isnan(*seconds) || std::isinf(*seconds) || *seconds < 0.0) return std::nullopt;
        if (*seconds >= 18446744073709551616.0) return std::nullopt;
        return from_secs_rounded(*seconds == 0.0 ? 0.0 : *seconds);  // minus zero counts as zero
    }
    return std::nullopt;
}

}  // namespace tarvex::exchanges
