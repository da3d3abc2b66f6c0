/*
 * Turns a timeframe such as `5m` into a positive number of milliseconds, or into a configuration
 * error that quotes the input. The text is trimmed of Unicode white space, its last character
 * chooses the unit, and the rest is parsed as a count with overflow checks before the two are
 * multiplied.
 */
#include "tarvex/model/timeframe.hpp"

#include <limits>
#include <string>

#include "tarvex/model/quoted.hpp"

namespace tarvex::model {
namespace {

// Length in bytes of a Unicode White_Space character at the start of `s`, or 0.
size_t white_space_prefix(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
    // Reads past the end give 0, which matches none of the bytes tested, so a character cut short
    // is not taken for white space.
    auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    // U+0085 and U+00A0.
    if (b0 == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
    if (b0 == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;  // U+1680
    if (b0 == 0xE2 && at(1) == 0x80) {
        const auto b2 = at(2);
        // U+2000 to U+200A, U+2028, U+2029 and U+202F.
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
    }
    if (b0 == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length of a White_Space character that ends `s`, or 0.
size_t white_space_suffix(std::string_view s) {
    // Steps back over at most 3 bytes, the longest white space encoding, to find where the last
    // character starts.
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        const std::string_view tail = s.substr(s.size() - n);
        // Only a lead byte can start a character.
        if ((static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80) continue;
        // The match must cover the whole tail. A space followed by a stray 0x80 byte gives a tail
        // of 2 but a prefix of 1, so nothing is trimmed.
        return white_space_prefix(tail) == n ? n : 0;
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    while (size_t n = white_space_prefix(s)) s.remove_prefix(n);
    while (size_t n = white_space_suffix(s)) s.remove_suffix(n);
    return s;
}

std::unexpected<TerminalError> fail(std::string text) { return std::unexpected(TerminalError::config(std::move(text))); }

}  // namespace

std::expected<int64_t, TerminalError> parse_timeframe(std::string_view input) {
    const std::string_view trimmed = trim(input);
    // Empty text is refused together with non-ASCII text, so below there is a last character and
    // it is exactly one byte.
    bool ascii = !trimmed.empty();
    for (char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return fail("invalid timeframe: " + quoted(input));

    const char unit = trimmed.back();
    const std::string_view count_text = trimmed.substr(0, trimmed.size() - 1);
    int64_t unit_ms = 0;
    switch (unit) {
        case 's': unit_ms = 1000; break;
        case 'm': unit_ms = 60000; break;
        case 'h': unit_ms = 3600000; break;
        case 'd': unit_ms = 86400000; break;
        default:
            return fail("invalid timeframe unit " + quoted(std::string_view(&unit, 1)) + " in " + quoted(input) +
                        " (expected s, m, h or d)");
    }

    // A signed 64-bit decimal: one optional sign, then digits only.
    auto bad_count = [&] {
        return fail("invalid timeframe count " + quoted(count_text) + " in " + quoted(input) +
                    " (expected a positive integer)");
    };
    std::string_view digits = count_text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return bad_count();
    uint64_t magnitude = 0;
    // A negative count may reach 2^63, so the lowest int64_t still parses and gets the "must be
    // positive" message instead of the one for a bad count.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (char c : digits) {
        if (c < '0' || c > '9') return bad_count();
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, so the sum cannot wrap. For 9223372036854775808 the last
        // digit is 8, (limit - 8) / 10 is 922337203685477579, and the magnitude 922337203685477580
        // exceeds it.
        if (magnitude > (limit - d) / 10) return bad_count();
        magnitude = magnitude * 10 + d;
    }
    if (negative || magnitude == 0) return fail("invalid timeframe " + quoted(input) + ": the count must be positive");
    const int64_t count = static_cast<int64_t>(magnitude);
    // Dividing avoids the overflow being tested for: with `d` the largest count accepted is
    // 106751991167.
    if (count > std::numeric_limits<int64_t>::max() / unit_ms)
        return fail("invalid timeframe " + quoted(input) + ": duration overflows");
    return count * unit_ms;
}

}  // namespace tarvex::model
