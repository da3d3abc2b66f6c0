/*
 * Trims Unicode white space from both ends of a UTF-8 text by removing one whole character at a
 * time until a length helper reports 0. The result is a view into the caller's storage, which must
 * outlive it.
 */
#include "unicode_trim.hpp"

#include <cstdint>

namespace tarvex::exchanges::detail {

namespace {

bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at `p`, or none.
bool decode(std::string_view s, size_t at, size_t length, uint32_t& out) {
    if (at + length > s.size()) return false;
    const auto b0 = static_cast<unsigned char>(s[at]);
    // Keeps the payload bits of the lead byte: C2 A0 gives 2 * 64 + 0x20 = 0xA0.
    uint32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    return true;
}

// White-space characters are one to three bytes long in UTF-8.
size_t leading_space_length(std::string_view s, size_t at) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    // Length 0 marks a continuation byte or the lead of a four-byte character, neither of which
    // can start white space.
    const size_t length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 0;
    uint32_t c;
    // `c` is set only when decode succeeds, so this return must come before its use.
    if (length == 0 || !decode(s, at, length, c)) return 0;
    return is_white_space(c) ? length : 0;
}

size_t trailing_space_length(std::string_view s) {
    for (size_t length = 1; length <= 3 && length <= s.size(); ++length) {
        const size_t at = s.size() - length;
        const auto b0 = static_cast<unsigned char>(s[at]);
        if ((b0 & 0xC0) == 0x80) continue;  // a continuation byte: the character starts earlier
        // The character must end exactly at the end of the text; a stray continuation byte after a
        // complete space gives a different length and stops the trimming.
        return leading_space_length(s, at) == length ? length : 0;
    }
    return 0;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
    while (!text.empty()) {
        const size_t n = leading_space_length(text, 0);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    while (!text.empty()) {
        const size_t n = trailing_space_length(text);
        if (n == 0) break;
        text.remove_suffix(n);
    }
    // A text of white space alone is used up by the first loop and comes back empty.
    return text;
}

}  // namespace tarvex::exchanges::detail
