#pragma once
// The JSON body of a signed request. Venues sign the exact bytes they receive, so the body is
// written one way only: compact, with the members of every object in ascending byte order of
// their keys whatever order they were added in. Every text value is written as an escaped JSON
// string, so an order id or market text holding a quote or a backslash stays inside its string
// and cannot add or change a member.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::exchanges {

class JsonBody {
public:
    // Each adds a member, or replaces the value of a member of the same key.
    JsonBody& text(std::string_view key, std::string_view value);
    JsonBody& integer(std::string_view key, int64_t value);
    JsonBody& unsigned_integer(std::string_view key, uint64_t value);
    JsonBody& boolean(std::string_view key, bool value);
    JsonBody& object(std::string_view key, const JsonBody& value);

    bool empty() const { return members_.empty(); }
    // The compact text, "{}" for an object without members.
    std::string write() const;
    void append_to(std::string& out) const;

private:
    struct Member {
        std::string key;
        std::string value;  // already written as JSON
    };
    std::string& slot(std::string_view key);

    std::vector<Member> members_;  // kept sorted by key
};

}  // namespace tarvex::exchanges
