#include "tarvex/net/utf8.hpp"

#include <cstdint>

namespace tarvex::net {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
    int length;            // bytes of the whole sequence, 0 when the byte cannot start one
    unsigned char low;     // range of the second byte (overlongs, surrogates and values past
    unsigned char high;    // U+10FFFF are excluded there)
};

Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b >= 0xE1 && b <= 0xEC) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Length of the valid sequence at `i`, or the negated count of bytes forming the maximal
// invalid subpart there (at least 1).
int sequence_at(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    const Lead lead = lead_of(b);
    if (lead.length == 0) return -1;
    size_t j = i + 1;
    if (j >= s.size()) return -1;
    const auto second = static_cast<unsigned char>(s[j]);
    if (second < lead.low || second > lead.high) return -1;
    for (++j; j < i + static_cast<size_t>(lead.length); ++j) {
        if (j >= s.size()) return -static_cast<int>(j - i);
        const auto c = static_cast<unsigned char>(s[j]);
        if (c < 0x80 || c > 0xBF) return -static_cast<int>(j - i);
    }
    return lead.length;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        // Copy the longest valid run in one go.
        size_t run = i;
        int n;
        while (run < bytes.size() && (n = sequence_at(bytes, run)) > 0) run += static_cast<size_t>(n);
        out.append(bytes.substr(i, run - i));
        if (run >= bytes.size()) break;
        out.append(replacement);
        i = run + static_cast<size_t>(-sequence_at(bytes, run));
    }
    return out;
}

void make_utf8_lossy(std::string& bytes) {
    if (!is_valid_utf8(bytes)) bytes = decode_utf8_lossy(bytes);
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const int n = sequence_at(bytes, i);
        if (n < 0) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace tarvex::net
