/*
 * Scans JSON text with one cursor, pos_, and reports failures as a line and column worked out from
 * it. The functions move the cursor past what they read, and on failure leave it where the error
 * is to be placed, so moving a cursor step also moves reported positions. String readers expect
 * the opening quote to be consumed already, and number readers expect the same of a minus sign.
 * The skip functions follow the same grammar as the parse functions but build nothing and check
 * less.
 */
#include "tarvex/model/text_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarvex::model {
namespace {

// These four bytes are the whole of JSON whitespace. std::isspace would also accept vertical tab
// and form feed, and it depends on the locale.
constexpr bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes one code point as one to four bytes, six bits in each continuation byte. For 0x20AC the
// third branch gives E2, 82 and AC. The code point must not be a surrogate or exceed 0x10FFFF;
// parse_string_body sees to that before it calls.
void push_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Position of byte offset p: line 1 + line feeds before p, column = bytes after the last one.
JsonError positioned(std::string_view text, size_t p, std::string message) {
    uint64_t line = 1;
    size_t line_start = 0;
    const char* data = text.data();
    const void* hit;
    size_t from = 0;
    while (from < p && (hit = std::memchr(data + from, '\n', p - from)) != nullptr) {
        const size_t at = static_cast<const char*>(hit) - data;
        ++line;
        line_start = at + 1;
        from = at + 1;
    }
    return JsonError{std::move(message), line, p - line_start};
}

}  // namespace

// Whitespace is consumed for good, but the token itself is not. After a result, pos_ stands on
// that byte, and callers depend on this when they record a start or call eat. An empty result
// means the end of the text.
std::optional<unsigned char> TextReader::peek_token() {
    while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (!is_ws(c)) return c;
        ++pos_;
    }
    return std::nullopt;
}

// Places the error after the bytes consumed so far, so it suits failures found by consuming a
// byte.
JsonError TextReader::error(std::string message) const { return positioned(text_, pos_, std::move(message)); }

// Counts the byte that was looked at but not consumed. With the cursor on the first byte of the
// text, this gives column 1 where error gives column 0. At the end there is no byte to count, so
// the position stays at the text's size.
JsonError TextReader::peek_error(std::string message) const {
    return positioned(text_, pos_ < text_.size() ? pos_ + 1 : text_.size(), std::move(message));
}

// Gives a position only to an error that lacks one, taken from where the cursor stands at the time
// of the call. It must therefore run before anything more is read.
JsonError TextReader::fix(JsonError e) const {
    if (e.has_position()) return e;
    return error(std::move(e.message));
}

JsonResult<void> TextReader::enter() {
    // depth_ holds the levels left plus one, so the opening that brings it to zero is refused. The
    // count is restored on that path, which means a failed enter has taken no level and needs no
    // matching release.
    if (--depth_ == 0) {
        ++depth_;
        return std::unexpected(peek_error("recursion limit exceeded"));
    }
    return {};
}

// The caller has consumed the first letter and passes the rest, such as "ull" for null. A wrong
// byte is consumed before the failure, so the position includes it. What follows the word is not
// looked at here.
JsonResult<void> TextReader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return std::unexpected(error("EOF while parsing a value"));
        const char c = text_[pos_++];
        if (c != expected) return std::unexpected(error("expected ident"));
    }
    return {};
}

// ---- texts ------------------------------------------------------------------------------

JsonResult<uint16_t> TextReader::hex_escape() {
    // Too few bytes left is an end-of-text error even if one of them is not a hex digit. The
    // cursor goes to the end so that the error is placed there.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return std::unexpected(error("EOF while parsing a string"));
    }
    uint16_t value = 0;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        const int h = hex_value(static_cast<unsigned char>(text_[pos_ + i]));
        // A bad digit is only noted, and all four bytes are consumed before the failure, so the
        // position falls after the whole group and not at the digit. The value built meanwhile is
        // discarded.
        if (h < 0) ok = false;
        value = static_cast<uint16_t>((value << 4) | (h & 0xF));
    }
    pos_ += 4;
    if (!ok) return std::unexpected(error("invalid escape"));
    return value;
}

JsonResult<void> TextReader::parse_string_body(std::string& out) {
    const char* data = text_.data();
    const size_t size = text_.size();
    // Marks the start of the plain bytes not yet copied. They are appended in one piece at the
    // next quote or backslash. The text is added to out without clearing it, and after a failure
    // out may hold a part of the string.
    size_t start = pos_;
    for (;;) {
        while (pos_ < size) {
            const auto c = static_cast<unsigned char>(data[pos_]);
            // The byte is unsigned here, so values from 0x80 up are not mistaken for control
            // characters where char is signed. They are copied unchanged.
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a string"));
        const auto c = static_cast<unsigned char>(data[pos_]);
        if (c == '"') {
            out.append(data + start, pos_ - start);
            ++pos_;
            return {};
        }
        if (c < 0x20) {
            ++pos_;
            return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        out.append(data + start, pos_ - start);
        ++pos_;  // the backslash
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a string"));
        const char e = data[pos_++];
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto first = hex_escape();
                if (!first) return std::unexpected(std::move(first.error()));
                const uint16_t n1 = *first;
                // A value from 0xDC00 to 0xDFFF can only be the second half of a pair, so it is
                // refused in first place.
                if (n1 >= 0xDC00 && n1 <= 0xDFFF)
                    return std::unexpected(error("lone leading surrogate in hex escape"));
                // Outside the surrogate range, the four digits are the code point itself.
                if (n1 < 0xD800 || n1 > 0xDBFF) {
                    push_utf8(out, n1);
                    break;
                }
                // A leading surrogate must be followed at once by an escaped trailing one.
                for (char expected : {'\\', 'u'}) {
                    if (pos_ >= size) return std::unexpected(error("EOF while parsing a string"));
                    const char next = data[pos_++];
                    if (next != expected) return std::unexpected(error("unexpected end of hex escape"));
                }
                auto second = hex_escape();
                if (!second) return std::unexpected(std::move(second.error()));
                const uint16_t n2 = *second;
                if (n2 < 0xDC00 || n2 > 0xDFFF)
                    return std::unexpected(error("lone leading surrogate in hex escape"));
                // Each half gives ten bits above 0x10000. For D83D and DE00 the parts are 0x3D and
                // 0x200, which join to 0xF600 and give the code point 0x1F600.
                push_utf8(out, ((static_cast<uint32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
                break;
            }
            default: return std::unexpected(error("invalid escape"));
        }
        // The escape has been appended in decoded form, so the next plain run starts after it.
        start = pos_;
    }
}

// Takes the same steps as parse_string_body without copying, so a change to the accepted escapes
// or to the cursor moves belongs in both.
JsonResult<void> TextReader::skip_string_body() {
    const size_t size = text_.size();
    for (;;) {
        while (pos_ < size) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a string"));
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return {};
        }
        if (c < 0x20) {
            ++pos_;
            return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        ++pos_;
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a string"));
        switch (text_[pos_++]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u': {
                // A skipped text only has to be well-formed; its code points are not judged.
                if (auto h = hex_escape(); !h) return std::unexpected(std::move(h.error()));
                break;
            }
            default: return std::unexpected(error("invalid escape"));
        }
    }
}

// ---- numbers ----------------------------------------------------------------------------

JsonResult<TextReader::Number> TextReader::parse_number(bool positive) {
    // Checks the grammar by hand while adding up an integer. Plain integers that fit are returned
    // from that sum, and the rest are converted from the same bytes as a double.
    const size_t size = text_.size();
    // The sign (if any) is already consumed; `start` includes it for the float conversion.
    const size_t start = positive ? pos_ : pos_ - 1;
    if (pos_ >= size) return std::unexpected(error("EOF while parsing a value"));
    const auto first = static_cast<unsigned char>(text_[pos_++]);
    if (!is_digit(first)) return std::unexpected(error("invalid number"));
    uint64_t significand = first - '0';
    bool overflow = false;  // beyond 64 bits: read as a float
    // A leading zero must stand alone before a point, an exponent or the end of the number, so 01
    // is refused.
    if (first == '0') {
        if (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_])))
            return std::unexpected(peek_error("invalid number"));
    } else {
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) {
            const unsigned digit = static_cast<unsigned char>(text_[pos_]) - '0';
            // Tests before multiplying, so the sum cannot wrap. With 1844674407370955161 so far, a
            // digit 5 still fits and gives the largest 64-bit value, while a digit 6 sets the
            // flag. Later digits are then scanned but not added.
            if (!overflow && (significand > (UINT64_MAX - digit) / 10)) overflow = true;
            if (!overflow) significand = significand * 10 + digit;
            ++pos_;
        }
    }
    bool is_float = overflow;
    const auto signed_zero = [positive] {
        Number z{};
        z.kind = Number::Kind::Float;
        z.f = positive ? 0.0 : -0.0;
        return z;
    };
    // Where the first non-zero digit stands relative to the point decides, for a float that
    // does not fit, whether it is too large (an error) or too small (a signed zero).
    int64_t magnitude_exponent = 0;
    bool nonzero_digits = false;
    if (first != '0') {
        nonzero_digits = true;
        // Counts the digits before the point, so 123 gives 3. Such a number is below ten to that
        // power.
        magnitude_exponent = static_cast<int64_t>(pos_ - (positive ? start : start + 1));
    }
    if (pos_ < size && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        const size_t digits_start = pos_;
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) {
            if (!nonzero_digits && text_[pos_] != '0') {
                nonzero_digits = true;
                // Counts the zeros between the point and the first non-zero digit, as a negative
                // number. For 0.005 this is -2, and the value is again below ten to that power.
                magnitude_exponent = -static_cast<int64_t>(pos_ - digits_start);
            }
            ++pos_;
        }
        // At least one digit must follow the point. A wrong byte is counted in the position, while
        // at the end of the text there is none to count.
        if (pos_ == digits_start) {
            if (pos_ < size) return std::unexpected(peek_error("invalid number"));
            return std::unexpected(peek_error("EOF while parsing a value"));
        }
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        bool exponent_negative = false;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) {
            exponent_negative = text_[pos_] == '-';
            ++pos_;
        }
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
            return std::unexpected(error("invalid number"));
        }
        int64_t exponent = 0;
        bool exponent_overflow = false;
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) {
            const int digit = text_[pos_++] - '0';
            // The same test as for the integer part, against the 32-bit limit, which also keeps
            // the later addition to magnitude_exponent far from overflow. 1e99999999999 is out of
            // range, while 1e-99999999999 and 0e99999999999 become zero, after their remaining
            // digits have been consumed.
            if (!exponent_overflow && exponent > (INT32_MAX - digit) / 10) {
                // An exponent beyond 32 bits: infinite for a non-zero positive power.
                if (nonzero_digits && !exponent_negative) return std::unexpected(error("number out of range"));
                exponent_overflow = true;
            }
            if (!exponent_overflow) exponent = exponent * 10 + digit;
        }
        if (exponent_overflow) return signed_zero();
        // Joins the place of the first digit with the written exponent. 0.005e400 gives -2 + 400 =
        // 398, so it is too large; 123e-400 gives 3 - 400 = -397, so it is too small.
        magnitude_exponent += exponent_negative ? -exponent : exponent;
    }
    Number n{};
    if (!is_float) {
        if (positive) {
            n.kind = Number::Kind::Unsigned;
            n.u = significand;
            return n;
        }
        // Negative integers reach down to -9223372036854775808. Its magnitude does not fit int64_t
        // and cannot be negated there, so the minimum is named directly. Zero is excluded because
        // an integer would lose the sign of -0.
        if (significand != 0 && significand <= uint64_t{1} << 63) {
            n.kind = Number::Kind::Negative;
            n.i = significand == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min()
                                                   : -static_cast<int64_t>(significand);
            return n;
        }
        // -0 and integers below the signed range are floats.
    }
    n.kind = Number::Kind::Float;
    double value = 0;
    // from_chars ignores the locale and needs no terminating zero, so it can work on a slice of
    // the text. It accepts the minus sign that start includes.
    const auto res = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    // This code covers both too large and too small and leaves value untouched, so
    // magnitude_exponent has to tell the two apart.
    if (res.ec == std::errc::result_out_of_range) {
        if (nonzero_digits && magnitude_exponent > 0) return std::unexpected(error("number out of range"));
        return signed_zero();
    }
    if (std::isinf(value)) return std::unexpected(error("number out of range"));
    n.f = value;
    return n;
}

// Checks the form only: 1e999 passes here but is out of range in parse_number. The byte tests and
// cursor moves match those there, so malformed numbers fail at the same positions.
JsonResult<void> TextReader::skip_number() {
    const size_t size = text_.size();
    if (pos_ >= size) return std::unexpected(error("EOF while parsing a value"));
    const auto first = static_cast<unsigned char>(text_[pos_++]);
    if (!is_digit(first)) return std::unexpected(error("invalid number"));
    if (first == '0') {
        if (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_])))
            return std::unexpected(peek_error("invalid number"));
    } else {
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    if (pos_ < size && text_[pos_] == '.') {
        ++pos_;
        const size_t digits_start = pos_;
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == digits_start) {
            if (pos_ < size) return std::unexpected(peek_error("invalid number"));
            return std::unexpected(peek_error("EOF while parsing a value"));
        }
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= size) return std::unexpected(error("EOF while parsing a value"));
        // The byte is consumed before it is judged, so the error position includes it.
        if (!is_digit(static_cast<unsigned char>(text_[pos_++]))) return std::unexpected(error("invalid number"));
        while (pos_ < size && is_digit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    return {};
}

}  // namespace tarvex::model
