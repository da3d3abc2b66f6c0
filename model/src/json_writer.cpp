/*
 * Appends JSON strings, integers and quoted decimals to a caller's buffer, keeping what the buffer
 * already holds. append_json_string puts the quotes around append_json_string_content, which can
 * also be called alone to build one string from several pieces. Integers go out as bare numbers,
 * decimals as JSON strings.
 */
#include "tarvex/model/json_writer.hpp"

#include <charconv>

namespace tarvex::model {
namespace {

// The escape of each byte below 0x20, or 0 for the \u00xx form.
constexpr char short_escape(unsigned char c) {
    switch (c) {
        case '\b': return 'b';
        case '\f': return 'f';
        case '\n': return 'n';
        case '\r': return 'r';
        case '\t': return 't';
        default: return 0;
    }
}

constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    append_json_string_content(out, text);
    out += '"';
}

void append_json_string_content(std::string& out, std::string_view text) {
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        // Copies the plain bytes before the escaped one in a single append; for ab"c the run is
        // ab, and the next run starts at c.
        out.append(text.data() + run, i - run);
        run = i + 1;
        out += '\\';
        if (c == '"' || c == '\\') {
            out += static_cast<char>(c);
        } else if (const char e = short_escape(c)) {
            out += e;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
}

void append_json_integer(std::string& out, int64_t value) {
    // An int64_t needs at most 20 characters, sign included, so to_chars cannot run out of room
    // and its error code is not looked at.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_json_integer(std::string& out, uint64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_json_decimal(std::string& out, const Decimal& value) {
    out += '"';
    value.append_to(out);
    out += '"';
}

}  // namespace tarvex::model
