#pragma once
// A cursor for reading a venue's hot stream messages (trades, book updates) in one pass, without
// building a JSON value. It takes the common form only: texts of plain ASCII without escapes,
// integers of at most 18 digits, the texts of other numbers, scalars passed over, book levels as
// arrays of two texts. Every step answers false where the text leaves that form, and the venue's
// decoder then hands the text to its general reader, which gives the same events and the exact
// failure texts.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/utc_time.hpp"
#include "tarvex/model/order_book.hpp"

namespace tarvex::exchanges {

// The decimal json_decimal gives for a JSON number whose text is `token` (`fraction`: it has a
// fraction or an exponent): integers as their digits, floats through their shortest round-trip
// text. None where the general reader would take the number otherwise (-0, integers beyond 18
// digits) or it does not read.
std::optional<model::Decimal> scan_json_decimal(std::string_view token, bool fraction);

// A member read once: a repeated key stops the scan, since the general reader takes its last
// value.
struct ScanOnce {
    bool seen = false;
    bool first() { return !seen && (seen = true); }
};

class HotCursor {
public:
    explicit HotCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool at(char c) const { return p_ < end_ && *p_ == c; }
    // The character `c`, with the white space after it.
    bool take(char c) {
        if (!at(c)) return false;
        ++p_;
        skip_space();
        return true;
    }
    // Only white space is left.
    bool finished() {
        skip_space();
        return p_ == end_;
    }

    // A text of plain ASCII without escapes or control characters, without its quotes.
    bool text(std::string_view& out) {
        if (!at('"')) return false;
        const char* start = ++p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, static_cast<size_t>(p_ - start));
                ++p_;
                skip_space();
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++p_;
        }
        return false;
    }

    // A text holding an RFC 3339 time, read to the millisecond; false for any other value, which
    // the general reader refuses.
    bool rfc3339_time(int64_t& out) {
        std::string_view time_text;
        if (!text(time_text)) return false;
        const std::optional<int64_t> time = rfc3339_time_ms(time_text);
        if (!time) return false;
        out = *time;
        return true;
    }

    // An integer of at most 18 digits, no fraction or exponent, no leading zero.
    bool integer(int64_t& out) {
        const bool negative = at('-');
        if (negative) ++p_;
        const char* start = p_;
        // Unsigned, so a run of digits longer than any accepted number cannot overflow.
        uint64_t magnitude = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') magnitude = magnitude * 10 + static_cast<uint64_t>(*p_++ - '0');
        const auto digits = p_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && *start == '0')) return false;
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        skip_space();
        return true;
    }
    // `integer`, telling whether the general reader holds the number as an integer too (`whole`):
    // -0 it holds as a float.
    bool integer(int64_t& out, bool& whole) {
        const bool negative = at('-');
        if (!integer(out)) return false;
        whole = !negative || out != 0;
        return true;
    }
    // An integer the general reader holds as one: false for -0 as for any other form.
    bool whole_integer(int64_t& out) {
        bool whole = false;
        return integer(out, whole) && whole;
    }

    // An integer without a sign that fits 64 bits (twenty digits at most), no fraction or
    // exponent, no leading zero: what the general reader holds as an unsigned integer, read
    // exactly, never through a float.
    bool unsigned_integer(uint64_t& out);
    // A text of decimal digits alone within 64 bits (u64_digits_text).
    bool unsigned_digits_text(uint64_t& out);

    // A JSON number as its text: an optional minus, digits without a leading zero, then an
    // optional fraction and an optional exponent; `fraction` tells whether either is there.
    bool number(std::string_view& out, bool& fraction) {
        const char* start = p_;
        if (at('-')) ++p_;
        const char* digits = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        if (p_ == digits || (p_ - digits > 1 && *digits == '0')) return false;
        // Only an exponent or some 300 integer digits make a number too large for a float.
        bool may_overflow = p_ - digits > 300;
        fraction = false;
        if (at('.')) {
            fraction = true;
            const char* after = ++p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == after) return false;
        }
        if (at('e') || at('E')) {
            fraction = true;
            may_overflow = true;
            ++p_;
            if (at('+') || at('-')) ++p_;
            const char* after = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == after) return false;
        }
        out = std::string_view(start, static_cast<size_t>(p_ - start));
        // The general reader refuses a number too large for a float wherever it stands, read or
        // passed over; one that may be is left to it.
        if (may_overflow && !float_in_range(out)) return false;
        skip_space();
        return true;
    }

    // A text, an integer, true, false or null, passed over.
    bool skip_scalar() {
        if (p_ == end_) return false;
        std::string_view ignored;
        int64_t number = 0;
        switch (*p_) {
            case '"': return text(ignored);
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return integer(number);
        }
    }

    // A number or a text that reads as a decimal, as json_decimal reads it.
    bool decimal(model::Decimal& out) {
        std::string_view token;
        bool fraction = false;
        std::optional<model::Decimal> value;
        if (at('"')) {
            if (!text(token)) return false;
            auto parsed = parse_decimal(token);
            if (parsed) value = *parsed;
        } else if (number(token, fraction)) {
            value = scan_json_decimal(token, fraction);
        }
        if (!value) return false;
        out = *value;
        return true;
    }

    // A scalar passed over: a number of any form, a text, true, false or null.
    bool skip_any_scalar() {
        if (at('-') || (p_ < end_ && *p_ >= '0' && *p_ <= '9')) {
            std::string_view ignored;
            bool fraction = false;
            return number(ignored, fraction);
        }
        return skip_scalar();
    }

    // The object that comes next, each member's value read by `member(key)`; false where the
    // object or a member leaves the form.
    template <class Member>
    bool members(Member&& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        for (;;) {
            std::string_view key;
            if (!text(key) || !take(':') || !member(key)) return false;
            if (take(',')) continue;
            return take('}');
        }
    }

    // The array that comes next, each element read by `element()`.
    template <class Element>
    bool elements(Element&& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        for (;;) {
            if (!element()) return false;
            if (take(',')) continue;
            return take(']');
        }
    }

    // [["price","quantity"], ...], each level exactly two texts that read as decimals and make a
    // level a book can hold or a placeholder, which is passed over; with `further_texts`, a level
    // may hold more texts after those two, which are passed over.
    bool text_levels(std::vector<model::BookLevel>& out, bool further_texts = false) {
        if (!take('[')) return false;
        if (take(']')) return true;
        for (;;) {
            std::string_view price, quantity, ignored;
            if (!take('[') || !text(price) || !take(',') || !text(quantity)) return false;
            while (further_texts && take(','))
                if (!text(ignored)) return false;
            if (!take(']')) return false;
            auto p = parse_decimal(price);
            auto q = parse_decimal(quantity);
            // A level no book can hold goes to the general reader, which refuses it with its text.
            if (!p || !q) return false;
            if (!placeholder_level(*p, *q)) {
                if (impossible_level(*p, *q)) return false;
                out.push_back(model::BookLevel{*p, *q});
            }
            if (take(',')) continue;
            return take(']');
        }
    }

private:
    // Whether `token` reads as a finite float; one that does not fit (too small as well as too
    // large) answers false.
    static bool float_in_range(std::string_view token) {
        double value = 0;
        const auto read = std::from_chars(token.data(), token.data() + token.size(), value);
        return read.ec == std::errc() && std::isfinite(value);
    }

    bool word(std::string_view w) {
        if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        skip_space();
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace tarvex::exchanges
