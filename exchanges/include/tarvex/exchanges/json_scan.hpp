#pragma once
// A forward cursor over one JSON text for the one-pass readers of a venue's hot stream messages
// (trades, book changes), which skip building a whole JSON value. It takes the common forms only:
// texts of printable ASCII without escapes, integers of at most 18 digits without fraction or
// exponent, and the three literals. Every step answers false where the text leaves those forms
// (or is not JSON), and the caller then hands the text to the venue's general reader, which
// gives the same events and the exact failure texts.
#include <cstdint>
#include <string_view>

namespace tarvex::exchanges {

class JsonScan {
public:
    explicit JsonScan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // The byte `c` after any white space, consumed.
    bool take(char c) {
        skip_space();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Whether the next byte after white space is `c`, not consumed.
    bool next_is(char c) {
        skip_space();
        return p_ < end_ && *p_ == c;
    }
    // Only white space remains.
    bool at_end() {
        skip_space();
        return p_ == end_;
    }

    // A text without escapes or bytes outside printable ASCII.
    bool text(std::string_view& out) {
        if (!take('"')) return false;
        const char* start = p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, static_cast<size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++p_;
        }
        return false;
    }

    struct Integer {
        bool negative = false;
        uint64_t magnitude = 0;
    };
    bool integer(Integer& out) {
        skip_space();
        out.negative = p_ < end_ && *p_ == '-';
        if (out.negative) ++p_;
        const char* start = p_;
        out.magnitude = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') out.magnitude = out.magnitude * 10 + static_cast<uint64_t>(*p_++ - '0');
        const auto digits = p_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && *start == '0')) return false;
        return !(p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E'));
    }

    // What a scalar was read as.
    enum class Scalar : uint8_t { Text, Integer, Literal };
    // A text, an integer or true, false or null; `text` and `number` receive the first two.
    bool scalar(Scalar& kind, std::string_view& text_out, Integer& number) {
        skip_space();
        if (p_ == end_) return false;
        switch (*p_) {
            case '"': kind = Scalar::Text; return text(text_out);
            case 't': kind = Scalar::Literal; return literal("true");
            case 'f': kind = Scalar::Literal; return literal("false");
            case 'n': kind = Scalar::Literal; return literal("null");
            default: kind = Scalar::Integer; return integer(number);
        }
    }
    bool skip_scalar() {
        Scalar kind;
        std::string_view text_out;
        Integer number;
        return scalar(kind, text_out, number);
    }

    // The members of an object whose opening brace comes next: `member(key)` reads each value
    // and answers false to stop the scan. False for anything but a well-formed object.
    template <class Member>
    bool object(Member&& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        for (;;) {
            std::string_view key;
            if (!text(key) || !take(':') || !member(key)) return false;
            if (take(',')) continue;
            return take('}');
        }
    }
    // The elements of an array whose opening bracket comes next, each read by `element()`.
    template <class Element>
    bool array(Element&& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        for (;;) {
            if (!element()) return false;
            if (take(',')) continue;
            return take(']');
        }
    }

private:
    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace tarvex::exchanges
