#pragma once
// Readers for records, lists, maps, enumerations and tagged unions on both paths. A record is
// described once by a table of its fields; the generic readers here give it its object and
// array forms, defaults, duplicate and missing checks, and every message and position.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/model/buffered_reader.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

enum class Presence : uint8_t {
    Required,   // absent: "missing field `{}`"
    Optional,   // absent or null: no value (the field reader handles null)
    Defaulted,  // absent: the default already in the record
    OptionalDefaulted,  // optional, and also defaulted in the array form
};

template <class R>
struct FieldSpec {
    std::string_view key;
    Presence presence;
    JsonResult<void> (*from_text)(TextReader&, R&);
    JsonResult<void> (*from_buffered)(BufferedValue&&, R&);
    // A second key the field is also read under; both in one object count as a repeat of `key`.
    std::string_view alias = {};
};

template <class R>
struct RecordSpec {
    std::string_view expecting;       // "struct Symbol"
    std::string_view with_elements;   // "struct Symbol with 2 elements"
    std::span<const FieldSpec<R>> fields;
    bool refuse_unknown = false;
};

// Stores a reader's result in a field.
template <class T, class U>
inline JsonResult<void> assign(T& field, JsonResult<U>&& result) {
    if (!result) return std::unexpected(std::move(result.error()));
    field = std::move(*result);
    return {};
}

// A reader's result held by an enclosing value: a union built from one of its alternatives.
template <class T, class U>
inline JsonResult<T> wrapped(JsonResult<U>&& result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return T{std::move(*result)};
}

// An enumeration read as the index of its variant name (read_unit_enum).
template <class E>
inline JsonResult<E> enum_at(JsonResult<int>&& index) {
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(*index);
}

namespace detail {
inline bool defaulted_in_array(Presence p) { return p == Presence::Defaulted || p == Presence::OptionalDefaulted; }
inline bool may_be_absent(Presence p) { return p != Presence::Required; }

template <class R>
int find_field(const RecordSpec<R>& spec, std::string_view key) {
    for (size_t i = 0; i < spec.fields.size(); ++i)
        if (spec.fields[i].key == key || (!spec.fields[i].alias.empty() && spec.fields[i].alias == key))
            return static_cast<int>(i);
    return -1;
}
template <class R>
std::string unknown_field_message(const RecordSpec<R>& spec, std::string_view key) {
    std::vector<std::string_view> keys;
    for (const auto& f : spec.fields) keys.push_back(f.key);
    return msg::unknown_field(key, keys);
}
template <class R>
JsonResult<void> check_missing(const RecordSpec<R>& spec, uint64_t seen) {
    for (size_t i = 0; i < spec.fields.size(); ++i)
        if (!(seen & (uint64_t{1} << i)) && !may_be_absent(spec.fields[i].presence))
            return std::unexpected(JsonError::custom(msg::missing_field(spec.fields[i].key)));
    return {};
}
}  // namespace detail

// ---- text path ------------------------------------------------------------------------------

// The body of a record after its opening brace (object form).
template <class R>
JsonResult<void> read_record_object_body(TextReader& in, const RecordSpec<R>& spec, R& out) {
    uint64_t seen = 0;
    bool first = true;
    for (;;) {
        auto key = in.next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        const int index = detail::find_field(spec, **key);
        if (index < 0) {
            if (spec.refuse_unknown) return std::unexpected(JsonError::custom(detail::unknown_field_message(spec, **key)));
            if (auto c = in.object_colon(); !c) return c;
            if (auto s = in.skip_value(); !s) return s;
            continue;
        }
        const uint64_t bit = uint64_t{1} << index;
        if (seen & bit) return std::unexpected(JsonError::custom(msg::duplicate_field(spec.fields[index].key)));
        seen |= bit;
        if (auto c = in.object_colon(); !c) return c;
        if (auto r = spec.fields[index].from_text(in, out); !r) return r;
    }
    return detail::check_missing(spec, seen);
}

// The body of a record after its opening bracket (array form).
template <class R>
JsonResult<void> read_record_array_body(TextReader& in, const RecordSpec<R>& spec, R& out) {
    bool first = true;
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        auto more = in.next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
            if (detail::defaulted_in_array(spec.fields[i].presence)) continue;
            return std::unexpected(JsonError::custom(msg::invalid_length(i, spec.with_elements)));
        }
        if (auto r = spec.fields[i].from_text(in, out); !r) return r;
    }
    return {};
}

// A record in object or array form; anything else fails with the invalid-type message and
// `expecting` (which a union's variant body replaces with its own text).
template <class R>
JsonResult<void> read_record_into(TextReader& in, const RecordSpec<R>& spec, R& out,
                                  std::string_view expecting) {
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek == '{') {
        if (auto e = in.enter(); !e) return e;
        in.eat();
        return in.close_object(read_record_object_body(in, spec, out));
    }
    if (*peek == '[') {
        if (auto e = in.enter(); !e) return e;
        in.eat();
        return in.close_list(read_record_array_body(in, spec, out));
    }
    return std::unexpected(in.peek_invalid_type(expecting));
}

template <class R>
JsonResult<R> read_record(TextReader& in, const RecordSpec<R>& spec, R initial = R{}) {
    if (auto r = read_record_into(in, spec, initial, spec.expecting); !r) return std::unexpected(std::move(r.error()));
    return initial;
}

// A list of elements, each read by `element` (returning JsonResult<T>).
template <class T, class F>
JsonResult<std::vector<T>> read_list(TextReader& in, F&& element) {
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek != '[') return std::unexpected(in.peek_invalid_type("a sequence"));
    if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
    in.eat();
    auto body = [&]() -> JsonResult<std::vector<T>> {
        std::vector<T> items;
        bool first = true;
        for (;;) {
            auto more = in.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return items;
            auto item = element(in);
            if (!item) return std::unexpected(std::move(item.error()));
            items.push_back(std::move(*item));
        }
    }();
    return in.close_list(std::move(body));
}

// ---- buffered path --------------------------------------------------------------------------

template <class R>
JsonResult<void> read_record_object_buffered(BufferedObject&& object, const RecordSpec<R>& spec, R& out) {
    uint64_t seen = 0;
    for (auto& [key, value] : object) {
        const int index = detail::find_field(spec, key);
        if (index < 0) {
            if (spec.refuse_unknown) return std::unexpected(JsonError::custom(detail::unknown_field_message(spec, key)));
            continue;
        }
        const uint64_t bit = uint64_t{1} << index;
        if (seen & bit) return std::unexpected(JsonError::custom(msg::duplicate_field(spec.fields[index].key)));
        seen |= bit;
        if (auto r = spec.fields[index].from_buffered(std::move(value), out); !r) return r;
    }
    return detail::check_missing(spec, seen);
}

template <class R>
JsonResult<void> read_record_list_buffered(BufferedList&& list, const RecordSpec<R>& spec, R& out) {
    const size_t n = spec.fields.size();
    for (size_t i = 0; i < n; ++i) {
        if (i >= list.size()) {
            if (detail::defaulted_in_array(spec.fields[i].presence)) continue;
            return std::unexpected(JsonError::custom(msg::invalid_length(i, spec.with_elements)));
        }
        if (auto r = spec.fields[i].from_buffered(std::move(list[i]), out); !r) return r;
    }
    if (list.size() > n)
        return std::unexpected(JsonError::custom(msg::invalid_length(list.size(), msg::elements_in_sequence(n))));
    return {};
}

// Object or list form; anything else fails with the invalid-type message and `expecting`.
template <class R>
JsonResult<void> read_record_buffered_into(BufferedValue&& value, const RecordSpec<R>& spec, R& out,
                                           std::string_view expecting) {
    switch (value.kind()) {
        case BufferedValue::Kind::Object: return read_record_object_buffered(std::move(value.as_object()), spec, out);
        case BufferedValue::Kind::List: return read_record_list_buffered(std::move(value.as_list()), spec, out);
        default: return std::unexpected(buffered::invalid_type(value, expecting));
    }
}

template <class R>
JsonResult<R> read_record(BufferedValue&& value, const RecordSpec<R>& spec, R initial = R{}) {
    if (auto r = read_record_buffered_into(std::move(value), spec, initial, spec.expecting); !r)
        return std::unexpected(std::move(r.error()));
    return initial;
}

template <class T, class F>
JsonResult<std::vector<T>> read_list(BufferedValue&& value, F&& element) {
    if (value.kind() != BufferedValue::Kind::List) return std::unexpected(buffered::invalid_type(value, "a sequence"));
    std::vector<T> items;
    auto& list = value.as_list();
    items.reserve(list.size());
    for (auto& v : list) {
        auto item = element(std::move(v));
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
    }
    return items;
}

// ---- enumerations and externally tagged unions -------------------------------------------------

// The variant name of an externally tagged value and, when the object form was used, whether a
// body follows. Text path: a bare text (no body), or '{' name ':' with the reader left before
// the body; call finish_external_variant after reading the body.
struct VariantName {
    int index = -1;        // position in the variant list
    bool has_body = false; // object form
};
JsonResult<VariantName> read_external_variant(TextReader& in, std::span<const std::string_view> variants);
// After the body of the object form: the closing brace must come.
JsonResult<void> finish_external_variant(TextReader& in);

// Buffered path: splits the value into its variant name index and optional body.
struct BufferedVariant {
    int index = -1;
    std::optional<BufferedValue> body;
};
JsonResult<BufferedVariant> read_external_variant(BufferedValue&& value, std::span<const std::string_view> variants);

// An enumeration without data, on both paths: the variant's index.
JsonResult<int> read_unit_enum(TextReader& in, std::span<const std::string_view> variants);
JsonResult<int> read_unit_enum(BufferedValue&& value, std::span<const std::string_view> variants);

// ---- internally tagged unions ("type") ------------------------------------------------------------

struct TaggedContent {
    int index = -1;
    BufferedValue rest;  // object of the remaining pairs, or list of the remaining elements
};
// Reads the whole value from the text: the tag and the remaining content.
JsonResult<TaggedContent> read_tagged(TextReader& in, std::string_view expecting,
                                      std::span<const std::string_view> variants);
// The same from a buffered value; an unsigned integer tag names the variant by position.
JsonResult<TaggedContent> read_tagged(BufferedValue&& value, std::string_view expecting,
                                      std::span<const std::string_view> variants);
// A variant without a body: any further keys are ignored, further elements are refused.
JsonResult<void> read_tagged_unit(const BufferedValue& rest);

}  // namespace tarvex::model
