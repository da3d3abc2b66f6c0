/*
 * Parses reply text into a buffered value and puts its objects in key order without repeats, so
 * that members can be found by binary search. The read_document overloads parse first and call
 * order_document only on success, handing a parse error back unchanged. document_member relies on
 * that order, while compact_json and quote_reply turn a value back into text.
 */
#include "tarvex/exchanges/reply_document.hpp"

#include <algorithm>

#include "json_compact.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges {

using Kind = model::BufferedValue::Kind;

std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text) {
    auto value = parse_stream_message(text);
    if (value) order_document(*value);
    return value;
}

std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text, const model::KeptValue& keep) {
    auto value = parse_stream_message(text, keep);
    if (value) order_document(*value);
    return value;
}

std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text, const model::KeptValue* keep) {
    return keep != nullptr ? read_document(text, *keep) : read_document(text);
}

// A null keep leaves whole_ set and members_ empty. Otherwise value_ starts as a copy of keep and
// then takes the joined list, with the own keys ahead of the caller's.
EnvelopeKeep::EnvelopeKeep(const model::KeptValue* keep, std::initializer_list<std::string_view> own)
    : whole_(keep == nullptr) {
    if (whole_) return;
    for (std::string_view key : own) members_.push_back({key, nullptr});
    members_.insert(members_.end(), keep->members.begin(), keep->members.end());
    value_ = *keep;
    value_.members = members_;
}

void order_document(model::BufferedValue& value) {
    if (value.kind() == Kind::List) {
        for (model::BufferedValue& item : value.as_list()) order_document(item);
        return;
    }
    if (value.kind() != Kind::Object) return;
    model::BufferedObject& members = value.as_object();
    // std::string compares as unsigned bytes; a stable sort keeps repeated keys in text order, so
    // the last of each run is the one given last.
    // Objects of a few members, as most are, take an insertion sort, which needs no buffer.
    if (members.size() <= 16) {
        for (size_t i = 1; i < members.size(); ++i) {
            for (size_t j = i; j > 0 && members[j].first < members[j - 1].first; --j) std::swap(members[j], members[j - 1]);
        }
    } else {
        std::ranges::stable_sort(members, {}, &model::BufferedMember::first);
    }
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        // Skips all but the last of a run: b=1, a=2, b=3 sorts to a=2, b=1, b=3 and ends as a=2,
        // b=3.
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        // Until a repeat is dropped both indexes agree, and moving a member onto itself could lose
        // its contents.
        if (kept != i) members[kept] = std::move(members[i]);
        // Recursing here, after the choice, spares the dropped repeats a walk.
        order_document(members[kept].second);
        ++kept;
    }
    members.resize(kept);
}

// The object must have been through order_document, since a binary search can miss keys in
// unsorted members. A value that is no object, or an absent key, gives null; a found pointer
// refers into the object itself.
const model::BufferedValue* document_member(const model::BufferedValue& object, std::string_view key) {
    if (object.kind() != Kind::Object) return nullptr;
    const model::BufferedObject& members = object.as_object();
    const auto found = std::ranges::lower_bound(members, key, {},
                                                [](const model::BufferedMember& m) { return std::string_view(m.first); });
    return found != members.end() && found->first == key ? &found->second : nullptr;
}

std::string compact_json(const model::BufferedValue& value) {
    std::string out;
    detail::append_compact_json(out, value);
    return out;
}

std::string quote_reply(const model::BufferedValue& value) { return quote_reply(compact_json(value)); }

}  // namespace tarvex::exchanges
