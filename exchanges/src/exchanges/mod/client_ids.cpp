/*
 * Makes client ids from a prefix and a rising atomic counter, unless one was given.
 */
#include "tarvex/exchanges/client_ids.hpp"

#include <charconv>

namespace tarvex::exchanges {

std::string ClientIdCounter::take(std::string_view prefix) {
    // The atomic increment alone keeps concurrent values distinct; no other memory is ordered by
    // it.
    const uint64_t value = next_.fetch_add(1, std::memory_order_relaxed);
    // The largest uint64_t has 20 digits, so to_chars cannot run out of room.
    char digits[20];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    std::string id;
    id.reserve(prefix.size() + 1 + static_cast<size_t>(written.ptr - digits));
    id.append(prefix).append("-").append(digits, written.ptr);
    return id;
}

std::string ClientIdCounter::given_or_take(const std::optional<std::string>& given, std::string_view prefix) {
    return given ? *given : take(prefix);
}

}  // namespace tarvex::exchanges
