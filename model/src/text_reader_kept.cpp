// Reading a value while building only the members a filter names. Every token goes through the
// same steps as read_buffered_into, so the failures and their points are the same as there.
#include <algorithm>
#include <tuple>
#include <utility>

#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// Starts at scratch level 0 with keep as the rule for the outermost value. On failure the partly
// built value is discarded.
JsonResult<BufferedValue> TextReader::read_kept(const KeptValue& keep) {
    BufferedValue out;
    if (auto r = read_kept_into(out, 0, &keep); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// The filter applies to this value, and a null one means the value is built in full. level selects
// the entry of scratch_ in which an object collects its members.
JsonResult<void> TextReader::read_kept_into(BufferedValue& out, size_t level, const KeptValue* keep) {
    if (keep == nullptr) return read_buffered_into(out, level);
    auto c = peek_token();
    if (c && keep->number_texts && (*c == '-' || (*c >= '0' && *c <= '9'))) {
        // Read as every number is, so its failures are the same; only its text is held.
        const size_t start = pos_;
        const bool positive = *c != '-';
        if (!positive) eat();
        auto n = parse_number(positive);
        if (!n) return std::unexpected(std::move(n.error()));
        // Holds the number as written, sign included, so -1.50 keeps its last zero. peek_token has
        // already passed any whitespace, so the slice starts at the sign or first digit. A number
        // out of range still fails, because it was parsed above.
        out.value.emplace<5>(text_.substr(start, pos_ - start));
        return {};
    }
    // End of text, scalars and unexpected bytes go to the full reader, which also supplies their
    // errors.
    if (!c || (*c != '[' && *c != '{')) return read_buffered_into(out, level);
    if (*c == '[' && !keep->elements) {
        // The list is left empty although its elements are still parsed for errors, so the result
        // does not tell it from a list that was empty in the text.
        out.value.emplace<6>();
        return pass_value();
    }
    if (*c == '[')
        return read_list_into(out, level, [this, keep](BufferedValue& item, size_t inner) {
            // Elements get the list's own rule, so a filter on member names applies to each object
            // in a list, and lists within lists pass it on again.
            return read_kept_into(item, inner, keep);
        });
    if (auto e = enter(); !e) return e;
    eat();
    while (scratch_.size() <= level) scratch_.emplace_back();  // a deque: grows without moving
    // The lambda catches the early returns, so that after a failure the cleanup and close_object
    // below still run.
    auto body = [&]() -> JsonResult<void> {
        auto& members = scratch_[level].members;
        // Marks where this object's members begin in the level's shared store, so settle can tell
        // them from anything stored before.
        const size_t base = members.size();
        bool first = true;
        for (;;) {
            auto key = next_key(first);
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            if (auto colon = object_colon(); !colon) return colon;
            const auto rule = std::ranges::find(keep->members, std::string_view(**key), &KeptMember::key);
            // A member without a rule is either checked and dropped or, when skip_others is off,
            // read with the rule in others. A named member uses its own rule, and in both cases a
            // null rule keeps the whole value.
            if (rule == keep->members.end() && keep->skip_others) {
                if (auto passed = pass_value(); !passed) return passed;
                continue;
            }
            const KeptValue* inner = rule != keep->members.end() ? rule->value : keep->others;
            auto& member =
                members.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(**key)), std::tuple<>());
            // The value is read one level deeper, so nothing is added to this level's store while
            // member refers into it.
            if (auto value = read_kept_into(member.second, level + 1, inner); !value) return value;
        }
        settle(out.value.emplace<7>(), members, base);
        return {};
    }();
    // A failed object never reaches settle. Clearing the level keeps its leftover members out of
    // the next object read there.
    if (!body) scratch_[level].members.clear();
    return close_object(std::move(body));
}

// Parses one value and keeps nothing. It calls the parse functions, not the skip ones, because
// those let through lone surrogates and numbers out of range that the full reader refuses.
JsonResult<void> TextReader::pass_value() {
    auto c = peek_token();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    switch (*c) {
        case 'n': eat(); return parse_ident("ull");
        case 't':
        case 'f': eat(); return parse_ident(*c == 't' ? "rue" : "alse");
        case '"':
            eat();
            // One buffer serves all the passed strings and keys nothing on its content. Clearing
            // it for each string keeps them from piling up.
            passed_text_.clear();
            return parse_string_body(passed_text_);
        case '[': {
            // Passed containers count towards the nesting limit too, so dropping a member does not
            // allow deeper input.
            if (auto e = enter(); !e) return e;
            eat();
            auto body = [&]() -> JsonResult<void> {
                bool first = true;
                for (;;) {
                    auto more = next_element(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) return {};
                    if (auto item = pass_value(); !item) return item;
                }
            }();
            return close_list(std::move(body));
        }
        case '{': {
            if (auto e = enter(); !e) return e;
            eat();
            auto body = [&]() -> JsonResult<void> {
                bool first = true;
                for (;;) {
                    auto key = next_key(first);
                    if (!key) return std::unexpected(std::move(key.error()));
                    if (!*key) return {};
                    if (auto colon = object_colon(); !colon) return colon;
                    if (auto value = pass_value(); !value) return value;
                }
            }();
            return close_object(std::move(body));
        }
        default: break;
    }
    // The sign is consumed first, as parse_number expects, and the parsed number is discarded
    // after its range has been checked.
    if (*c == '-' || (*c >= '0' && *c <= '9')) {
        const bool positive = *c != '-';
        if (!positive) eat();
        auto n = parse_number(positive);
        if (!n) return std::unexpected(std::move(n.error()));
        return {};
    }
    return std::unexpected(peek_error("expected value"));
}

}  // namespace tarvex::model
