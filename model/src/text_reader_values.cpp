// Value-level readers of the text path: scalars, buffered values, skipping, and the token steps
// of lists and objects.
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// Scalars are read to their end so that the message can name the actual value, while brackets are
// described by kind only and their contents stay unread. A malformed scalar gives its own syntax
// error instead: for `nux` the `n` is eaten, parse_ident("ull") fails, and that error is returned.
JsonError TextReader::peek_invalid_type(std::string_view expected) {
    // End of input becomes '\0', which matches no case and so takes the default branch. The
    // readers here have already ruled it out with peek_token.
    const auto c = peek().value_or('\0');
    std::string described;
    switch (c) {
        case 'n':
            eat();
            if (auto r = parse_ident("ull"); !r) return std::move(r.error());
            described = describe::null_value();
            break;
        case 't':
            eat();
            if (auto r = parse_ident("rue"); !r) return std::move(r.error());
            described = describe::boolean(true);
            break;
        case 'f':
            eat();
            if (auto r = parse_ident("alse"); !r) return std::move(r.error());
            described = describe::boolean(false);
            break;
        case '-':
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
            const bool positive = c != '-';
            // parse_number is told the sign through its argument, so the minus is eaten first and
            // the number is entered at what follows it.
            if (!positive) eat();
            auto n = parse_number(positive);
            if (!n) return std::move(n.error());
            if (n->kind == Number::Kind::Unsigned) described = describe::integer(n->u);
            else if (n->kind == Number::Kind::Negative) described = describe::integer(n->i);
            else described = describe::floating(n->f);
            break;
        }
        case '"': {
            eat();
            std::string s;
            if (auto r = parse_string_body(s); !r) return std::move(r.error());
            described = describe::text(s);
            break;
        }
        case '[': described = describe::sequence; break;
        case '{': described = describe::map; break;
        default: return peek_error("expected value");
    }
    return error(msg::invalid_type(described, expected));
}

// `expected` only feeds the message for a value of another type; syntax errors inside the string
// come from parse_string_body unchanged.
JsonResult<std::string> TextReader::read_string(std::string_view expected) {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '"') return std::unexpected(peek_invalid_type(expected));
    eat();
    std::string out;
    if (auto r = parse_string_body(out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

JsonResult<bool> TextReader::read_bool() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == 't' || *c == 'f') {
        eat();
        // The first letter is already eaten, so only the rest of the word is matched. `c` is a
        // copy and still tells which word it was.
        if (auto r = parse_ident(*c == 't' ? "rue" : "alse"); !r) return std::unexpected(std::move(r.error()));
        return *c == 't';
    }
    return std::unexpected(peek_invalid_type("a boolean"));
}

// Reads a number and checks it against the bounds before narrowing to T. With the bounds of
// read_u16, 70000 arrives as Unsigned and exceeds 65535, and -1 arrives as Negative and is below
// 0, so both give invalid_value, while 1.5 gives invalid_type. The upper bound is a uint64_t so
// that it can be compared with any Unsigned number without a cast.
template <class T>
JsonResult<T> TextReader::read_integer(std::string_view expected, T min_value, uint64_t max_value) {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '-' && !(*c >= '0' && *c <= '9')) return std::unexpected(peek_invalid_type(expected));
    const bool positive = *c != '-';
    if (!positive) eat();
    auto n = parse_number(positive);
    if (!n) return std::unexpected(std::move(n.error()));
    switch (n->kind) {
        case Number::Kind::Unsigned:
            if (n->u > max_value) return std::unexpected(error(msg::invalid_value(describe::integer(n->u), expected)));
            return static_cast<T>(n->u);
        case Number::Kind::Negative:
            // For the unsigned types min_value is 0, so any number below zero fails here. For
            // int64_t it is the lowest int64_t, so none does.
            if (n->i < static_cast<int64_t>(min_value))
                return std::unexpected(error(msg::invalid_value(describe::integer(n->i), expected)));
            return static_cast<T>(n->i);
        case Number::Kind::Float: break;
    }
    // A Float is a type mismatch whatever its value, so a number that parse_number classes as
    // Float is refused even if it is whole.
    return std::unexpected(error(msg::invalid_type(describe::floating(n->f), expected)));
}

JsonResult<uint64_t> TextReader::read_u64(std::string_view expected) {
    return read_integer<uint64_t>(expected, 0, std::numeric_limits<uint64_t>::max());
}
// The upper bound stops 9223372036854775808, which fits a uint64_t but not an int64_t, from
// turning negative in the cast.
JsonResult<int64_t> TextReader::read_i64() {
    return read_integer<int64_t>("i64", std::numeric_limits<int64_t>::min(),
                                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}
JsonResult<uint32_t> TextReader::read_u32() { return read_integer<uint32_t>("u32", 0, UINT32_MAX); }
JsonResult<uint16_t> TextReader::read_u16() { return read_integer<uint16_t>("u16", 0, UINT16_MAX); }
JsonResult<uint64_t> TextReader::read_usize() { return read_u64("usize"); }

// Integers are accepted and converted, so magnitudes above 2^53 may be rounded: 9007199254740993
// becomes 9007199254740992.
JsonResult<double> TextReader::read_f64() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '-' && !(*c >= '0' && *c <= '9')) return std::unexpected(peek_invalid_type("f64"));
    const bool positive = *c != '-';
    if (!positive) eat();
    auto n = parse_number(positive);
    if (!n) return std::unexpected(std::move(n.error()));
    if (n->kind == Number::Kind::Unsigned) return static_cast<double>(n->u);
    if (n->kind == Number::Kind::Negative) return static_cast<double>(n->i);
    return n->f;
}

// Accepts quoted and bare numbers. Quoted text goes to Decimal::parse as written and bare integers
// are converted from their 64-bit value, but a bare fraction reaches Decimal only by way of a
// double. Text or a double that Decimal cannot take is an invalid value, not an invalid type.
JsonResult<Decimal> TextReader::read_decimal() {
    static constexpr std::string_view expected = "a Decimal type representing a fixed-point number";
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == '"') {
        eat();
        std::string s;
        if (auto r = parse_string_body(s); !r) return std::unexpected(std::move(r.error()));
        if (auto d = Decimal::parse(s)) return *d;
        return std::unexpected(error(msg::invalid_value(describe::text(s), expected)));
    }
    if (*c == '-' || (*c >= '0' && *c <= '9')) {
        const bool positive = *c != '-';
        if (!positive) eat();
        auto n = parse_number(positive);
        if (!n) return std::unexpected(std::move(n.error()));
        if (n->kind == Number::Kind::Unsigned) return Decimal::from_u64(n->u);
        if (n->kind == Number::Kind::Negative) return Decimal::from_i64(n->i);
        if (auto d = Decimal::from_double(n->f)) return *d;
        return std::unexpected(error(msg::invalid_value(describe::floating(n->f), expected)));
    }
    return std::unexpected(peek_invalid_type(expected));
}

// True means that a null was consumed. False means that nothing of the value was, so the caller
// goes on to read it from its first character. End of input also gives false and is left for that
// next read to report, while a broken word such as `nul` is an error.
JsonResult<bool> TextReader::read_null_if_present() {
    auto c = peek_token();
    if (c && *c == 'n') {
        eat();
        if (auto r = parse_ident("ull"); !r) return std::unexpected(std::move(r.error()));
        return true;
    }
    return false;
}

// Unlike read_null_if_present, this requires the null: any other value is a type error.
JsonResult<void> TextReader::read_unit() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == 'n') {
        eat();
        return parse_ident("ull");
    }
    return std::unexpected(peek_invalid_type("unit"));
}

// Moves the elements gathered from `base` on into `container`, allocated once at its size.
template <class Container>
void TextReader::settle(Container& container, Container& gathered, size_t base) {
    // `base` is the size of `gathered` when this container began. With 5 elements gathered and a
    // base of 2, the last 3 are moved and the first 2 stay where they are.
    container.reserve(gathered.size() - base);
    for (size_t i = base; i < gathered.size(); ++i) container.push_back(std::move(gathered[i]));
    // Removes the moved-from elements. Shrinking a vector keeps its capacity, so the next
    // container gathered here can reuse the storage.
    gathered.resize(base);
}

// A container past `long_container` elements: the rest of it is counted first, so that it is
// allocated once at its full size and read straight into; gathering it all in the scratch and
// then moving it would hold it twice, and a growing vector up to three times. The count skips
// the rest without building anything. Where the text breaks off or goes wrong before the
// container closes, its reading goes on in the scratch and reports the fault where it stands.
template <class Container>
Container* TextReader::settle_long(Container& container, Container& gathered, size_t base, bool object) {
    // Must be called right after a complete element, with a comma or the closing bracket next,
    // because that is where count_rest starts. On a null return nothing has been moved yet, so the
    // caller can go on gathering as before.
    const std::optional<size_t> rest = count_rest(object);
    if (!rest) return nullptr;
    // Those gathered so far plus those still to come: with 64 in the scratch and 36 counted, room
    // is made for 100, and the later appends never reallocate.
    container.reserve(gathered.size() - base + *rest);
    for (size_t i = base; i < gathered.size(); ++i) container.push_back(std::move(gathered[i]));
    gathered.resize(base);
    return &container;
}

// Counts the elements or members from the current position to the closing bracket. Just after the
// 2 in `[1,2,3,4]` the text left is `,3,4]`, which gives 2. Each turn takes one comma and what
// follows it, and reaching the matching bracket is the one way to get a count. Errors of the
// skipping calls are dropped here, since the real reading meets them again.
std::optional<size_t> TextReader::count_rest(bool object) {
    const size_t start = pos_;
    std::optional<size_t> counted;
    for (size_t count = 0;; ++count) {
        auto c = peek_token();
        if (!c) break;
        if (*c == (object ? '}' : ']')) {
            counted = count;
            break;
        }
        if (*c != ',') break;
        eat();
        if (object) {
            auto k = peek_token();
            if (!k || *k != '"') break;
            eat();
            if (!skip_string_body()) break;
            auto colon = peek_token();
            if (!colon || *colon != ':') break;
            eat();
        }
        if (!skip_value()) break;
    }
    // Put back whether or not the count succeeded, because the caller still has to read this same
    // text.
    pos_ = start;
    return counted;
}

JsonResult<BufferedValue> TextReader::read_buffered() {
    BufferedValue out;
    if (auto r = read_buffered_into(out, 0); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// Fills `out` in place, recursing for nested values. `level` is the nesting depth and selects the
// scratch entry in which an object gathers its members, so an outer and an inner object never
// share one. After an error `out` may be partly filled and must be discarded, as read_buffered
// does.
JsonResult<void> TextReader::read_buffered_into(BufferedValue& out, size_t level) {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    switch (*c) {
        case 'n':
            eat();
            // The alternative is set before the rest of the word is checked; if that check fails,
            // the error is what counts.
            out.value.emplace<0>();
            return parse_ident("ull");
        case 't':
        case 'f':
            eat();
            out.value.emplace<1>(*c == 't');
            return parse_ident(*c == 't' ? "rue" : "alse");
        case '"':
            eat();
            return parse_string_body(out.value.emplace<5>());
        case '[':
            return read_list_into(out, level,
                                  [this](BufferedValue& item, size_t inner) { return read_buffered_into(item, inner); });
        case '{': {
            // If enter() refuses, its error is returned with the brace still unread. Once it
            // succeeds, each way out of this case goes through close_object.
            if (auto e = enter(); !e) return e;
            eat();
            while (scratch_.size() <= level) scratch_.emplace_back();  // a deque: grows without moving
            // The body is a lambda so that its early error returns still reach the clean-up and
            // close_object below.
            auto body = [&]() -> JsonResult<void> {
                // Held across the recursive reads, which may add deeper entries to scratch_;
                // appending to a deque leaves references to its elements valid.
                auto& members = scratch_[level].members;
                const size_t base = members.size();
                // Null while members gather in the scratch. Once settle_long has set it, the
                // remaining members are built directly in the final object.
                BufferedObject* object = nullptr;  // as for a list
                bool first = true;
                for (;;) {
                    // Keys are not compared with each other, so a duplicate key is kept as a
                    // further member, in text order.
                    auto key = next_key(first);
                    if (!key) return std::unexpected(std::move(key.error()));
                    // An empty optional means that the closing brace is next and still unread.
                    if (!*key) break;
                    if (auto colon = object_colon(); !colon) return colon;
                    // Built in place: a moved-in empty value reads to g++ as maybe uninitialised.
                    auto& member = (object != nullptr ? *object : members)
                                       .emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(**key)),
                                                     std::tuple<>());
                    // Reading at level + 1 keeps nested members out of this vector. If they were
                    // added to it, it could reallocate and leave `member` dangling while it is
                    // being filled.
                    if (auto value = read_buffered_into(member.second, level + 1); !value) return value;
                    // Equality makes this a single attempt. If the count fails, the size moves
                    // past long_container and the rest is not scanned again for each further
                    // member.
                    if (object == nullptr && members.size() - base == long_container)
                        object = settle_long(out.value.emplace<7>(), members, base, true);
                }
                // Short objects end up here, and so do long ones whose rest could not be counted;
                // the emplace replaces the empty object left by that attempt.
                if (object == nullptr) settle(out.value.emplace<7>(), members, base);
                return {};
            }();
            // A failed body has not settled its members, so they are dropped here rather than left
            // in the scratch for the next object at this level.
            if (!body) scratch_[level].members.clear();
            return close_object(std::move(body));
        }
        default: break;
    }
    if (*c == '-' || (*c >= '0' && *c <= '9')) {
        const bool positive = *c != '-';
        if (!positive) eat();
        auto n = parse_number(positive);
        if (!n) return std::unexpected(std::move(n.error()));
        if (n->kind == Number::Kind::Unsigned) out.value.emplace<2>(n->u);
        else if (n->kind == Number::Kind::Negative) out.value.emplace<3>(n->i);
        else out.value.emplace<4>(n->f);
        return {};
    }
    return std::unexpected(peek_error("expected value"));
}

// Checks the syntax of one value while building nothing, and looks at nothing after it. Each turn
// of the outer loop takes a scalar or an opening bracket, and the inner loop then closes what ends
// there. For `[1,[]]` the stack grows to one, 1 and the comma are passed, the second bracket makes
// it two, and the two closing brackets empty it, which ends the call.
JsonResult<void> TextReader::skip_value() {
    // An explicit stack of the open brackets, so that depth costs memory, not call frames.
    std::vector<char> open;
    for (;;) {
        auto c = peek_token();
        if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
        bool opened = false;
        switch (*c) {
            case 'n': eat(); if (auto r = parse_ident("ull"); !r) return r; break;
            case 't': eat(); if (auto r = parse_ident("rue"); !r) return r; break;
            case 'f': eat(); if (auto r = parse_ident("alse"); !r) return r; break;
            case '-': eat(); if (auto r = skip_number(); !r) return r; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                if (auto r = skip_number(); !r) return r;
                break;
            case '"': eat(); if (auto r = skip_string_body(); !r) return r; break;
            case '[':
            case '{':
                open.push_back(static_cast<char>(*c));
                eat();
                opened = true;
                break;
            default: return std::unexpected(peek_error("expected value"));
        }
        // After a value (or just inside a new bracket): close what ends here, then find where
        // the next value starts.
        bool accept_comma = !opened;
        // A scalar outside any bracket is the whole value.
        if (open.empty()) return {};
        char frame = open.back();
        for (;;) {
            auto t = peek_token();
            if (!t) return std::unexpected(peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
            // Right after an opening bracket a comma is not accepted. It falls through to the
            // break below, and `[,` then fails as "expected value" and `{,` as "key must be a
            // string".
            if (*t == ',' && accept_comma) {
                eat();
                // A comma must be followed by another element or pair, as on the read paths.
                auto after = peek_token();
                if (after && *after == (frame == '[' ? ']' : '}')) return std::unexpected(peek_error("trailing comma"));
                break;
            }
            if ((*t == ']' && frame == '[') || (*t == '}' && frame == '{')) {
                eat();
                open.pop_back();
                if (open.empty()) return {};
                frame = open.back();
                // The container just closed is itself an element of `frame`, so a comma or another
                // closing bracket has to follow.
                accept_comma = true;
                continue;
            }
            if (accept_comma)
                return std::unexpected(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
            // Reached only just inside a new bracket, at its first element or key.
            break;
        }
        // Key and colon are consumed here, after the opening brace as well as after a comma, so
        // that the outer loop finds the cursor at a value each time.
        if (frame == '{') {
            auto k = peek_token();
            if (!k) return std::unexpected(peek_error("EOF while parsing an object"));
            if (*k != '"') return std::unexpected(peek_error("key must be a string"));
            eat();
            if (auto r = skip_string_body(); !r) return r;
            auto colon = peek_token();
            if (!colon) return std::unexpected(peek_error("EOF while parsing an object"));
            if (*colon != ':') return std::unexpected(peek_error("expected `:`"));
            eat();
        }
    }
}

// To be called after the outermost value, since the value readers stop at its end and do not look
// at what comes next.
JsonResult<void> TextReader::finish() {
    if (peek_token()) return std::unexpected(peek_error("trailing characters"));
    return {};
}

// Call it once before each element, after the opening bracket has been eaten and with `first` true
// at the start. True leaves the cursor at the element; false leaves the `]` unread for the caller
// to consume, for instance with end_list.
JsonResult<bool> TextReader::next_element(bool& first) {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
    if (*c == ']') return false;
    // A comma before the first element is not consumed here: the call returns true, and the
    // element's own reader meets the comma.
    if (*c == ',' && !first) {
        eat();
        c = peek_token();
    } else if (first) {
        first = false;
    } else {
        return std::unexpected(peek_error("expected `,` or `]`"));
    }
    // Can only happen after a comma was eaten and the text ended there.
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == ']') return std::unexpected(peek_error("trailing comma"));
    return true;
}

// The object counterpart of next_element, which also consumes the key. For `{"a":1}` the first
// call gives `a`; after object_colon and the value, the second call gives an empty optional and
// leaves the `}` unread.
JsonResult<std::optional<std::string>> TextReader::next_key(bool& first) {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c == '}') return std::optional<std::string>{};
    if (*c == ',' && !first) {
        eat();
        c = peek_token();
    } else if (first) {
        first = false;
    } else {
        return std::unexpected(peek_error("expected `,` or `}`"));
    }
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == '"') {
        eat();
        std::string key;
        if (auto r = parse_string_body(key); !r) return std::unexpected(std::move(r.error()));
        return std::optional<std::string>{std::move(key)};
    }
    if (*c == '}') return std::unexpected(peek_error("trailing comma"));
    return std::unexpected(peek_error("key must be a string"));
}

// Belongs between next_key and the reading of the value, since next_key stops right after the
// key's closing quote.
JsonResult<void> TextReader::object_colon() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c != ':') return std::unexpected(peek_error("expected `:`"));
    eat();
    return {};
}

// Consumes the closing bracket, and is an error if the caller stopped while elements were left.
JsonResult<void> TextReader::end_list() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
    if (*c == ']') {
        eat();
        return {};
    }
    // The comma is eaten to see what follows it: `,]` is a trailing comma, while `,3]` means
    // unread elements and is reported as trailing characters.
    if (*c == ',') {
        eat();
        auto next = peek_token();
        if (next && *next == ']') return std::unexpected(peek_error("trailing comma"));
        return std::unexpected(peek_error("trailing characters"));
    }
    return std::unexpected(peek_error("trailing characters"));
}

// Consumes the closing brace. A comma is reported as trailing without a look at what follows it.
JsonResult<void> TextReader::end_object() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c == '}') {
        eat();
        return {};
    }
    if (*c == ',') return std::unexpected(peek_error("trailing comma"));
    return std::unexpected(peek_error("trailing characters"));
}

}  // namespace tarvex::model

namespace tarvex::model {
// The filtered reading (text_reader_kept.cpp) gathers and settles its containers the same way.
template void TextReader::settle(BufferedList&, BufferedList&, size_t);
// The template bodies are in this source file, so explicit instantiations are needed to give other
// source files something to link against.
template void TextReader::settle(BufferedObject&, BufferedObject&, size_t);
template BufferedList* TextReader::settle_long(BufferedList&, BufferedList&, size_t, bool);
}  // namespace tarvex::model
