/*
 * Builds the wording of JSON read errors. The msg functions compose whole messages, and the
 * describe functions supply the phrase for the value that was found, which callers pass to msg as
 * the unexpected part. JsonError::display adds the position last, so the messages themselves carry
 * none.
 */
#include "tarvex/model/json_error.hpp"

#include <charconv>

#include "tarvex/model/number_text.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::model {
namespace {

void append_uint(std::string& out, uint64_t v) {
    // The longest uint64_t has 20 digits, so the conversion always fits and its error code is not
    // checked.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Reserves the full length first, so the four appends cause no further allocation.
std::string two_part(std::string_view head, std::string_view a, std::string_view mid, std::string_view b) {
    std::string out;
    out.reserve(head.size() + a.size() + mid.size() + b.size());
    out.append(head).append(a).append(mid).append(b);
    return out;
}

}  // namespace

std::string JsonError::display() const {
    if (line == 0) return message;
    std::string out = message;
    out += " at line ";
    append_uint(out, line);
    out += " column ";
    append_uint(out, column);
    return out;
}

namespace msg {

std::string invalid_type(std::string_view unexpected, std::string_view expected) {
    return two_part("invalid type: ", unexpected, ", expected ", expected);
}

std::string invalid_value(std::string_view unexpected, std::string_view expected) {
    return two_part("invalid value: ", unexpected, ", expected ", expected);
}

std::string invalid_length(uint64_t count, std::string_view expected) {
    std::string out = "invalid length ";
    append_uint(out, count);
    out += ", expected ";
    out += expected;
    return out;
}

std::string missing_field(std::string_view key) { return two_part("missing field `", key, "`", ""); }

std::string duplicate_field(std::string_view key) { return two_part("duplicate field `", key, "`", ""); }

// The wording depends on the count: one name stands alone as `a`, two read `a` or `b`, and three
// or more read one of `a`, `b`, `c`. The names are not shortened, unlike text taken from the
// input.
std::string name_list(std::span<const std::string_view> names) {
    std::string out;
    if (names.empty()) return "there are no variants";
    if (names.size() == 1) return two_part("`", names[0], "`", "");
    if (names.size() == 2) {
        out.append("`").append(names[0]).append("` or `").append(names[1]).append("`");
        return out;
    }
    out = "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out.append("`").append(names[i]).append("`");
    }
    return out;
}

// The name and the key come from the text read, so they are quoted within the bound of every
// value an error quotes.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
    return two_part("unknown variant `", short_text(name), "`, expected ", name_list(variants));
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> fields) {
    // Handled before name_list is called, because its wording for an empty list speaks of
    // variants, not fields.
    if (fields.empty()) return two_part("unknown field `", short_text(key), "`, there are no fields", "");
    return two_part("unknown field `", short_text(key), "`, expected ", name_list(fields));
}

std::string elements_in_sequence(uint64_t count) {
    if (count == 1) return "1 element in sequence";
    std::string out;
    append_uint(out, count);
    out += " elements in sequence";
    return out;
}

}  // namespace msg

namespace describe {

std::string null_value() { return "null"; }

std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string integer(uint64_t value) {
    std::string out = "integer `";
    append_uint(out, value);
    out += '`';
    return out;
}

// Separate from the unsigned overload so that negative values keep their sign; the lowest int64_t
// takes 20 characters with it, within the buffer. A plain int argument is ambiguous between the
// two, so callers need to pass one of the exact types.
std::string integer(int64_t value) {
    std::string out = "integer `";
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
    out += '`';
    return out;
}

std::string floating(double value) {
    std::string out = "floating point `";
    append_float_description(out, value);
    out += '`';
    return out;
}

std::string text(std::string_view value) {
    std::string out = "string ";
    append_quoted_short(out, value);
    return out;
}

}  // namespace describe
}  // namespace tarvex::model
