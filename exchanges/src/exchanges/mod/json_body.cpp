/*
 * Builds a JSON object whose members stay sorted by key, so the written text does not depend on
 * the order of the calls. Each setter finds or makes the member's slot and stores the value there
 * already as JSON. Writing then joins these pieces and escapes the keys.
 */
#include "tarvex/exchanges/json_body.hpp"

#include <algorithm>

#include "tarvex/model/json_writer.hpp"

namespace tarvex::exchanges {

// The returned reference holds only until the next insert, which may move the members.
std::string& JsonBody::slot(std::string_view key) {
    // Room for an order's members at once, rather than growing to them one by one.
    if (members_.capacity() == 0) members_.reserve(16);
    // std::string compares as unsigned bytes, which is the order the venues sign.
    auto at = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.key) < k; });
    if (at == members_.end() || at->key != key) at = members_.insert(at, Member{std::string(key), {}});
    // Setters append to the slot, so without this a key set to 1 and then to 2 would hold 12.
    at->value.clear();
    return at->value;
}

JsonBody& JsonBody::text(std::string_view key, std::string_view value) {
    model::append_json_string(slot(key), value);
    return *this;
}

JsonBody& JsonBody::integer(std::string_view key, int64_t value) {
    model::append_json_integer(slot(key), value);
    return *this;
}

JsonBody& JsonBody::unsigned_integer(std::string_view key, uint64_t value) {
    model::append_json_integer(slot(key), value);
    return *this;
}

JsonBody& JsonBody::boolean(std::string_view key, bool value) {
    slot(key) = value ? "true" : "false";
    return *this;
}

JsonBody& JsonBody::object(std::string_view key, const JsonBody& value) {
    std::string written = value.write();  // first: `value` may be this body
    slot(key) = std::move(written);
    return *this;
}

void JsonBody::append_to(std::string& out) const {
    size_t room = 2;
    // Four more per member: two quotes, a colon and a comma. Escapes in a key can need more, and
    // the string then grows.
    for (const Member& m : members_) room += m.key.size() + m.value.size() + 4;
    out.reserve(out.size() + room);
    out += '{';
    for (const Member& m : members_) {
        if (&m != &members_.front()) out += ',';
        model::append_json_string(out, m.key);
        out += ':';
        out += m.value;
    }
    out += '}';
}

std::string JsonBody::write() const {
    std::string out;
    append_to(out);
    return out;
}

}  // namespace tarvex::exchanges
