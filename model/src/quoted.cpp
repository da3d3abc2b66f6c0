/*
 * Renders arbitrary bytes as text for error messages. append_quoted decodes the input one UTF-8
 * sequence at a time, escapes quotes, backslashes and the code points listed in escaped_ranges,
 * and replaces malformed bytes. The short forms first cut the input with quoted_part and add an
 * ellipsis if something was cut off. The functions that return a string wrap the appending ones.
 */
#include "tarvex/model/quoted.hpp"

#include <algorithm>
#include <cstdint>

namespace tarvex::model {
namespace {

// Both ends belong to the range. The lookup below needs the table sorted by `first` and free of
// overlaps.
struct CodePointRange {
    uint32_t first;
    uint32_t last;
};
#include "unicode_tables.inc"

bool escaped_code_point(uint32_t cp) {
    const auto* end = std::end(escaped_ranges);
    // Finds the first range that starts after `cp`, so only the one before it can contain `cp`.
    // With ranges 10-20 and 30-40, 25 stops at the second and then fails against 20.
    const auto* it = std::upper_bound(std::begin(escaped_ranges), end, cp,
                                      [](uint32_t c, const CodePointRange& r) { return c < r.first; });
    // The check against the beginning comes first, since a `cp` below every range has no earlier
    // range to read.
    return it != std::begin(escaped_ranges) && cp <= (it - 1)->last;
}

// Decodes one UTF-8 sequence at `s[i]`; malformed bytes decode as themselves with length 1 and
// are reported as invalid so that the caller can escape them.
struct Decoded {
    uint32_t cp;
    size_t length;
    bool valid;
};
Decoded decode(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    // The lead byte sets the length; 0x80 to 0xBF only continue a character and get 0.
    size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || i + n > s.size()) return {b0, 1, false};
    // Keeps the payload bits of the lead byte. For E2 80 A6, n is 3 and E2 & 0x0F is 2; the loop
    // then makes 0x80 and finally 0x2026.
    uint32_t cp = b0 & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {b0, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects encodings longer than needed, such as C0 80 for zero, as well as surrogates and
    // values past U+10FFFF.
    if (cp < min_for_length[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {b0, 1, false};
    return {cp, n, true};
}

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

// The first bytes of `text` that an error quotes: at most `quote_limit_bytes`, ending before a
// byte that continues a character, so no character is split.
std::string_view quoted_part(std::string_view text) {
    if (text.size() <= quote_limit_bytes) return text;
    size_t cut = quote_limit_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

void append_unicode_escape(std::string& out, uint32_t cp) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u{";
    int shift = 28;
    while (shift > 0 && ((cp >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 0xF];
    out += '}';
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    // Room for the text and its two quotes; escapes can still make the string grow.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const Decoded d = decode(text, i);
        if (!d.valid) {
            // Not UTF-8: shown as the replacement character, as a lossy decoder would.
            out += "\xEF\xBF\xBD";
            i += d.length;
            continue;
        }
        switch (d.cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            default:
                if (escaped_code_point(d.cp)) append_unicode_escape(out, d.cp);
                else out.append(text.substr(i, d.length));
        }
        i += d.length;
    }
    out += '"';
}

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

void append_short_text(std::string& out, std::string_view text) {
    const std::string_view part = quoted_part(text);
    out.append(part);
    if (part.size() < text.size()) out.append(ellipsis);
}

std::string short_text(std::string_view text) {
    std::string out;
    append_short_text(out, text);
    return out;
}

// The ellipsis goes after the closing quote, which keeps it apart from the quoted text. The limit
// counts input bytes, before escapes lengthen them.
void append_quoted_short(std::string& out, std::string_view text) {
    const std::string_view part = quoted_part(text);
    append_quoted(out, part);
    if (part.size() < text.size()) out.append(ellipsis);
}

std::string quoted_short(std::string_view text) {
    std::string out;
    append_quoted_short(out, text);
    return out;
}

}  // namespace tarvex::model
