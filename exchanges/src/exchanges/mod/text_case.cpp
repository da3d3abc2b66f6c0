/*
 * Changes the case of UTF-8 text and compares texts without regard to ASCII case. The Unicode
 * functions walk the text through map_case, which decodes one character at a time, maps it by the
 * included tables and encodes the result; bytes that are not well-formed UTF-8 are copied through.
 * Lowercasing a capital sigma also looks at the neighbouring characters. The ASCII functions work
 * byte by byte and leave everything outside A-Z and a-z alone.
 */
#include "tarvex/exchanges/text_case.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tarvex::exchanges {
namespace {

struct CaseMapping {
    uint32_t from;
    uint32_t to;
};
// Only the first `count` entries of `to` are used.
struct CaseExpansion {
    uint32_t from;
    uint32_t to[3];
    uint32_t count;
};
struct CaseRange {
    uint32_t first;
    uint32_t last;
};

#include "lowercase_tables.inc"
#include "uppercase_tables.inc"

constexpr uint32_t capital_sigma = 0x3A3;
constexpr uint32_t small_sigma = 0x3C3;
constexpr uint32_t final_sigma = 0x3C2;

// The ranges must be sorted and must not overlap, because only one of them is tested.
template <size_t N>
bool in_ranges(const CaseRange (&ranges)[N], uint32_t c) {
    // Finds the first range that starts after `c`; the one before it is then the only one that can
    // hold `c`. With ranges 10-20 and 30-40, 25 stops at the second, and the test against 20
    // fails.
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](uint32_t v, const CaseRange& r) { return v < r.first; });
    return it != std::begin(ranges) && c <= (it - 1)->last;
}

// An invalid result always has length 1, so a walk over damaged text moves on by a single byte and
// can pick up the next good character.
struct Decoded {
    uint32_t code;  // the character, or the byte itself when the sequence is not well formed
    size_t length;
    bool valid;
};

// The character that starts at `at`.
Decoded decode_at(std::string_view s, size_t at) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return {b0, 1, true};
    size_t length = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    // The lead byte gives the length and the top bits of the code; `minimum` is the smallest code
    // that needs that length. C3 89 starts as 3 and becomes 3 * 64 + 9 = 0xC9.
    if ((b0 & 0xE0) == 0xC0) length = 2, code = b0 & 0x1F, minimum = 0x80;
    else if ((b0 & 0xF0) == 0xE0) length = 3, code = b0 & 0x0F, minimum = 0x800;
    else if ((b0 & 0xF8) == 0xF0) length = 4, code = b0 & 0x07, minimum = 0x10000;
    else return {b0, 1, false};
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (at + length > s.size()) return {b0, 1, false};
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return {b0, 1, false};
        code = (code << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0 although two bytes must hold at
    // least 0x80, as well as surrogates and codes above the Unicode limit.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {b0, 1, false};
    return {code, length, true};
}

// The character that ends just before `end`, read backwards.
Decoded decode_before(std::string_view s, size_t end) {
    // `end` must be at least 1. Steps back over continuation bytes, at most to the fourth byte,
    // until a byte that can start a character.
    for (size_t length = 1; length <= 4 && length <= end; ++length) {
        const auto b = static_cast<unsigned char>(s[end - length]);
        if ((b & 0xC0) == 0x80) continue;
        const Decoded d = decode_at(s, end - length);
        // The decoded length must reach exactly to `end`. In C3 89 89 the lead byte is three back
        // but its character is two long, so the last byte is reported as invalid by itself.
        if (d.valid && d.length == length) return d;
        break;
    }
    return {static_cast<unsigned char>(s[end - 1]), 1, false};
}

// Past any case-ignorable characters, whether the next one is cased. `forward` walks from `at`
// to the end, otherwise from `at` back to the start.
bool case_ignorable_then_cased(std::string_view s, size_t at, bool forward) {
    while (forward ? at < s.size() : at > 0) {
        const Decoded d = forward ? decode_at(s, at) : decode_before(s, at);
        // A malformed byte ends the search as if no cased character were there, and so does
        // running out of text.
        if (!d.valid) return false;
        if (!in_ranges(case_ignorable_ranges, d.code)) return in_ranges(cased_ranges, d.code);
        at = forward ? at + d.length : at - d.length;
    }
    return false;
}

// Inverse of decode_at for valid codes: 0x3C3 is written as 0xC0 | 15 and 0x80 | 3, the bytes CF
// 83. The code is not checked, so it must come from decode_at or the tables.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The mapping of `c` by a case's tables: an expansion into several characters, else one other
// character, else `c` itself.
template <size_t M, size_t S>
void append_mapped(std::string& out, uint32_t c, const CaseExpansion (&multiples)[M], const CaseMapping (&singles)[S]) {
    // Both tables must be sorted by `from` for the binary searches. Expansions are tried first, so
    // a character found in both tables takes its expansion.
    const auto* multiple = std::lower_bound(std::begin(multiples), std::end(multiples), c,
                                            [](const CaseExpansion& m, uint32_t v) { return m.from < v; });
    if (multiple != std::end(multiples) && multiple->from == c) {
        for (uint32_t i = 0; i < multiple->count; ++i) append_utf8(out, multiple->to[i]);
        return;
    }
    const auto* single = std::lower_bound(std::begin(singles), std::end(singles), c,
                                          [](const CaseMapping& m, uint32_t v) { return m.from < v; });
    append_utf8(out, single != std::end(singles) && single->from == c ? single->to : c);
}

// Walks `text`: ASCII bytes by `ascii`, each well-formed non-ASCII character by `map` (given the
// character and where it stands), every other byte copied.
template <class Ascii, class Map>
std::string map_case(std::string_view text, Ascii ascii, Map map) {
    std::string out;
    // Only a starting size: a mapped character may take more or fewer bytes than the original.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += ascii(static_cast<char>(byte));
            ++at;
            continue;
        }
        // Decoded from the original text, and `at` is passed on as a position in it, so a mapping
        // that looks at the neighbours sees them before any change of case.
        const Decoded d = decode_at(text, at);
        if (d.valid) map(out, d, at);
        else out += static_cast<char>(byte);
        at += d.length;
    }
    return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string unicode_lowercase(std::string_view text) {
    return map_case(
        text, ascii_lower,
        [&](std::string& out, const Decoded& d, size_t at) {
            // Handled before the tables because they map a character without regard to its
            // neighbours. A sigma ending "ΟΔΟΣ" has a cased letter before it and none after, so it
            // becomes 0x3C2; a sigma by itself has none before and becomes 0x3C3.
            if (d.code == capital_sigma) {
                // The final form ends a word: a cased letter before it, none after it.
                const bool word_final = case_ignorable_then_cased(text, at, false) &&
                                        !case_ignorable_then_cased(text, at + d.length, true);
                append_utf8(out, word_final ? final_sigma : small_sigma);
            } else {
                append_mapped(out, d.code, lower_multiple, lower_single);
            }
        });
}

std::string unicode_uppercase(std::string_view text) {
    return map_case(
        text, ascii_upper,
        [](std::string& out, const Decoded& d, size_t) { append_mapped(out, d.code, upper_multiple, upper_single); });
}


// Bytes of non-ASCII characters lie outside A-Z and stay as they are, so the length never changes.
std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_uppercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Non-ASCII characters must match byte for byte: "É" and "é" differ here.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

}  // namespace tarvex::exchanges
