#pragma once
// The latest order ids an adapter has met of one kind, where an id alone does not say which of a
// venue's services or lookups holds its order: a remembered id is asked where its kind lives
// first, any other where most orders live, and either is asked of the other when the first does
// not know it. Forgetting an id thus costs a request, never the order.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tarvex::exchanges {

class RecentIds {
public:
    static constexpr size_t capacity = 4'096;

    // Remembers `id`, forgetting the oldest one past `capacity`.
    void remember(std::string_view id);
    bool contains(std::string_view id) const { return ids_.contains(std::string(id)); }

private:
    std::unordered_set<std::string> ids_;
    std::deque<std::string> order_;  // oldest first
};

}  // namespace tarvex::exchanges
