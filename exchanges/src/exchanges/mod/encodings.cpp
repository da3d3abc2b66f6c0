/*
 * Converts bytes to base64, hex and percent-encoded text, and base64 back to bytes. Both base64
 * forms share one encoder and differ in alphabet and padding, while the decoder takes the standard
 * alphabet with padding. The encoders accept any bytes; the decoder returns nothing for text that
 * is not in canonical form.
 */
#include "tarvex/exchanges/encodings.hpp"

#include <array>
#include <cstdint>

namespace tarvex::exchanges {

namespace {

constexpr char standard_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char url_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups of four: 4 bytes reserve 8 characters, of which the unpadded form
    // uses 6.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The cast to uint8_t comes first, since a negative char would otherwise spread its sign
        // bits over the whole word.
        const uint32_t v = (uint32_t{static_cast<uint8_t>(bytes[i])} << 16) |
                           (uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8) | static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters, two give three. The byte 0x41 makes v 0x410000,
        // whose top two groups are 16 and 16, hence "QQ==".
        uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
        if (rest == 2) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

constexpr std::array<int8_t, 256> standard_values() {
    std::array<int8_t, 256> table{};
    // -1 marks a byte outside the alphabet. '=' is one of them, so the lookup refuses it anywhere
    // but in the padding places at the end.
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(standard_alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto decode_table = standard_values();

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, standard_alphabet, true); }

std::string base64url_encode(std::string_view bytes) { return encode(bytes, url_alphabet, false); }

std::optional<std::string> base64_decode(std::string_view text) {
    // Unpadded text such as "QQ" is refused here; empty text passes and decodes to an empty
    // string.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t pads = last ? padding : 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            // A padding place shifts in six zero bits, so the decoded bytes sit where they do in a
            // full group.
            if (k >= 4 - pads) {
                v <<= 6;
                continue;
            }
            const int8_t d = decode_table[static_cast<uint8_t>(text[i + k])];
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        // Canonical form: the bits under the padding are zero.
        if ((pads == 1 && (v & 0xFF) != 0) || (pads == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
        // For "QQ==" v is 0x410000 and the single byte 0x41 comes out. "QR==" makes v 0x411000 and
        // has already failed on the bit set under the padding.
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pads < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pads < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::string hex_encode(std::string_view bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 0xF];
    }
    return out;
}

void append_percent_encoded(std::string& out, std::string_view text) {
    constexpr char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + text.size());
    // Unsigned, so that c >> 4 stays a valid index for bytes above 0x7F; multi-byte UTF-8
    // characters are escaped byte by byte.
    for (unsigned char c : text) {
        if (is_unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
}

std::string percent_encode(std::string_view text) {
    std::string out;
    append_percent_encoded(out, text);
    return out;
}

std::string encoded_query(const std::vector<std::pair<std::string_view, std::string_view>>& params) {
    size_t room = 0;
    // Two more per pair for '=' and '&'. The extra quarter reserved below leaves room for escapes,
    // and the string grows if that falls short.
    for (const auto& [name, value] : params) room += name.size() + value.size() + 2;
    std::string query;
    query.reserve(room + room / 4);
    for (const auto& [name, value] : params) {
        // A written pair holds at least '=', so an empty query means the first pair even when
        // names and values are empty. Pairs keep the given order, duplicates included.
        if (!query.empty()) query += '&';
        append_percent_encoded(query, name);
        query += '=';
        append_percent_encoded(query, value);
    }
    return query;
}

}  // namespace tarvex::exchanges
