/*
 * Reads enums and tagged unions, either straight from a TextReader or from a BufferedValue. Two
 * encodings are covered: the external one, a bare variant name or an object whose single key is
 * the name, and the tagged one, where the name is the "type" member of an object or the first item
 * of a list. A variant is reported as its index in the caller's name list, along with any content
 * still to be interpreted. For an external variant with a body in text form, the caller must read
 * the body itself and then call finish_external_variant, as read_unit_enum does.
 */
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// Compares exactly and returns the first match; -1 means unknown and has to be turned into an
// error before the index is used.
int find_variant(std::span<const std::string_view> variants, std::string_view name) {
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i] == name) return static_cast<int>(i);
    return -1;
}

JsonError unknown_variant_error(std::string_view name, std::span<const std::string_view> variants) {
    return JsonError::custom(msg::unknown_variant(name, variants));
}

// The variant identifier of the text path: a JSON text naming a variant, positioned after it.
JsonResult<int> read_variant_identifier(TextReader& in, std::span<const std::string_view> variants,
                                        std::string_view expected) {
    auto name = in.read_string(expected);
    if (!name) return std::unexpected(std::move(name.error()));
    const int index = find_variant(variants, *name);
    // The reader makes this error after the name has been consumed. unknown_variant_error serves
    // buffered values, where there is no reader to ask.
    if (index < 0) return std::unexpected(in.error(msg::unknown_variant(*name, variants)));
    return index;
}

}  // namespace

// Accepts "A" or {"A": body}. In the second form it returns with has_body set, just behind the
// colon and still inside the object; the enter() made here is undone only by
// finish_external_variant.
JsonResult<VariantName> read_external_variant(TextReader& in, std::span<const std::string_view> variants) {
    auto c = in.peek_token();
    if (!c) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*c == '"') {
        auto index = read_variant_identifier(in, variants, "variant identifier");
        if (!index) return std::unexpected(std::move(index.error()));
        return VariantName{*index, false};
    }
    if (*c != '{') return std::unexpected(in.peek_error("expected value"));
    if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
    in.eat();
    auto k = in.peek_token();
    if (!k) return std::unexpected(in.peek_error("EOF while parsing an object"));
    // An empty object has no key to name a variant, so {} is refused although it is valid JSON.
    if (*k == '}') return std::unexpected(in.peek_error("expected value"));
    if (*k != '"') return std::unexpected(in.peek_error("key must be a string"));
    auto index = read_variant_identifier(in, variants, "variant identifier");
    if (!index) return std::unexpected(std::move(index.error()));
    if (auto colon = in.object_colon(); !colon) return std::unexpected(std::move(colon.error()));
    return VariantName{*index, true};
}

// Call only after a result with has_body, once the body has been read. It undoes the enter() of
// read_external_variant and then insists on the closing brace, so {"A":1,"B":2} fails at the
// comma.
JsonResult<void> finish_external_variant(TextReader& in) {
    in.leave();
    auto c = in.peek_token();
    if (!c) return std::unexpected(in.error("EOF while parsing an object"));
    if (*c != '}') return std::unexpected(in.error("expected value"));
    in.eat();
    return {};
}

JsonResult<BufferedVariant> read_external_variant(BufferedValue&& value, std::span<const std::string_view> variants) {
    BufferedVariant out;
    std::string name;
    if (value.kind() == BufferedValue::Kind::Object) {
        auto& members = value.as_object();
        // The single key is the variant's name, so an object with no members or with several
        // cannot say which variant is meant.
        if (members.size() != 1)
            return std::unexpected(JsonError::custom(msg::invalid_value(describe::map, "map with a single key")));
        name = std::move(members[0].first);
        // A set `body` plays the part of has_body in the text form; the bare-name branch leaves it
        // unset.
        out.body = std::move(members[0].second);
    } else if (value.kind() == BufferedValue::Kind::Text) {
        name = std::move(value.as_text());
    } else {
        return std::unexpected(buffered::invalid_type(value, "string or map"));
    }
    out.index = find_variant(variants, name);
    if (out.index < 0) return std::unexpected(unknown_variant_error(name, variants));
    return out;
}

// For enums whose variants carry no data. A body, if given, still has to pass read_unit, and
// finish_external_variant must follow, since otherwise the reader would be left inside the object.
JsonResult<int> read_unit_enum(TextReader& in, std::span<const std::string_view> variants) {
    auto v = read_external_variant(in, variants);
    if (!v) return std::unexpected(std::move(v.error()));
    if (v->has_body) {
        if (auto u = in.read_unit(); !u) return std::unexpected(std::move(u.error()));
        if (auto f = finish_external_variant(in); !f) return std::unexpected(std::move(f.error()));
    }
    return v->index;
}

JsonResult<int> read_unit_enum(BufferedValue&& value, std::span<const std::string_view> variants) {
    auto v = read_external_variant(std::move(value), variants);
    if (!v) return std::unexpected(std::move(v.error()));
    // No closing step is needed here, because the buffered object was already checked to have
    // exactly one member.
    if (v->body) {
        if (auto u = buffered::read_unit(*v->body); !u) return std::unexpected(std::move(u.error()));
    }
    return v->index;
}

// Finds the tag and buffers everything else, as the other fields can be interpreted only once the
// variant is known and "type" may come after them. For {"a":1,"type":"B"} the index is that of B
// and the rest is {"a":1}.
JsonResult<TaggedContent> read_tagged(TextReader& in, std::string_view expecting,
                                      std::span<const std::string_view> variants) {
    auto c = in.peek_token();
    if (!c) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*c == '{') {
        if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
        in.eat();
        // The lambda gathers all early returns into one result, so that failures pass through
        // close_object too.
        auto body = [&]() -> JsonResult<TaggedContent> {
            TaggedContent out;
            BufferedObject rest;
            bool first = true;
            for (;;) {
                auto key = in.next_key(first);
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) break;
                if (**key == "type") {
                    // The index is negative until a tag has been read, which tells a repeated
                    // "type" from the first one.
                    if (out.index >= 0) return std::unexpected(JsonError::custom(msg::duplicate_field("type")));
                    if (auto colon = in.object_colon(); !colon) return std::unexpected(std::move(colon.error()));
                    auto index = read_variant_identifier(in, variants, "variant identifier");
                    if (!index) return std::unexpected(std::move(index.error()));
                    out.index = *index;
                    continue;
                }
                if (auto colon = in.object_colon(); !colon) return std::unexpected(std::move(colon.error()));
                auto value = in.read_buffered();
                if (!value) return std::unexpected(std::move(value.error()));
                // Other keys are not compared with each other: a repeated one is kept as a further
                // member, in input order.
                rest.emplace_back(std::move(**key), std::move(*value));
            }
            if (out.index < 0) return std::unexpected(JsonError::custom(msg::missing_field("type")));
            out.rest = BufferedValue::object(std::move(rest));
            return out;
        }();
        return in.close_object(std::move(body));
    }
    if (*c == '[') {
        if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
        in.eat();
        auto body = [&]() -> JsonResult<TaggedContent> {
            TaggedContent out;
            bool first = true;
            // In a list the tag has to come first, and the items behind it keep their order:
            // ["B",1,2] leaves [1,2]. The tag and the rest share one `first` variable because they
            // belong to the same list.
            auto more = in.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return std::unexpected(JsonError::custom(msg::missing_field("type")));
            auto index = read_variant_identifier(in, variants, "variant identifier");
            if (!index) return std::unexpected(std::move(index.error()));
            out.index = *index;
            BufferedList rest;
            for (;;) {
                auto next = in.next_element(first);
                if (!next) return std::unexpected(std::move(next.error()));
                if (!*next) break;
                auto value = in.read_buffered();
                if (!value) return std::unexpected(std::move(value.error()));
                rest.push_back(std::move(*value));
            }
            out.rest = BufferedValue::list(std::move(rest));
            return out;
        }();
        return in.close_list(std::move(body));
    }
    return std::unexpected(in.peek_invalid_type(expecting));
}

JsonResult<TaggedContent> read_tagged(BufferedValue&& value, std::string_view expecting,
                                      std::span<const std::string_view> variants) {
    // The tag of a buffered value may also be the variant's position.
    auto identify = [&](BufferedValue&& tag) -> JsonResult<int> {
        if (tag.kind() == BufferedValue::Kind::Text) {
            const int index = find_variant(variants, tag.as_text());
            if (index < 0) return std::unexpected(unknown_variant_error(tag.as_text(), variants));
            return index;
        }
        if (tag.kind() == BufferedValue::Kind::Unsigned) {
            // With three variants, 2 is accepted and 3 gives an error that states the bounds. The
            // check comes before the cast to int, so a huge number cannot be narrowed into a valid
            // index.
            if (tag.as_unsigned() >= variants.size()) {
                return std::unexpected(JsonError::custom(msg::invalid_value(
                    tag.describe(), "variant index 0 <= i < " + std::to_string(variants.size()))));
            }
            return static_cast<int>(tag.as_unsigned());
        }
        return std::unexpected(buffered::invalid_type(tag, "variant identifier"));
    };
    TaggedContent out;
    if (value.kind() == BufferedValue::Kind::Object) {
        BufferedObject rest;
        // Keys and values are moved out one by one, so the caller must not read `value` again,
        // even after an error.
        for (auto& [key, v] : value.as_object()) {
            if (key == "type") {
                if (out.index >= 0) return std::unexpected(JsonError::custom(msg::duplicate_field("type")));
                auto index = identify(std::move(v));
                if (!index) return std::unexpected(std::move(index.error()));
                out.index = *index;
                continue;
            }
            rest.emplace_back(std::move(key), std::move(v));
        }
        if (out.index < 0) return std::unexpected(JsonError::custom(msg::missing_field("type")));
        out.rest = BufferedValue::object(std::move(rest));
        return out;
    }
    if (value.kind() == BufferedValue::Kind::List) {
        auto& items = value.as_list();
        if (items.empty()) return std::unexpected(JsonError::custom(msg::missing_field("type")));
        auto index = identify(std::move(items[0]));
        if (!index) return std::unexpected(std::move(index.error()));
        out.index = *index;
        BufferedList rest;
        // An empty list has already returned above, so size() - 1 cannot wrap around.
        rest.reserve(items.size() - 1);
        for (size_t i = 1; i < items.size(); ++i) rest.push_back(std::move(items[i]));
        out.rest = BufferedValue::list(std::move(rest));
        return out;
    }
    return std::unexpected(buffered::invalid_type(value, expecting));
}

// For a tagged variant without data. A list may hold nothing behind the tag, so ["A",1] fails with
// length 1, whereas further members of an object are ignored and {"type":"A","x":1} passes.
JsonResult<void> read_tagged_unit(const BufferedValue& rest) {
    if (rest.kind() == BufferedValue::Kind::List && !rest.as_list().empty())
        return std::unexpected(JsonError::custom(msg::invalid_length(rest.as_list().size(), msg::elements_in_sequence(0))));
    return {};
}

}  // namespace tarvex::model
