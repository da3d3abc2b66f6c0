#pragma once
// The client order ids an adapter makes up when a caller gives none: a venue's prefix, "-" and
// the next value of a counter that starts at the wall-clock milliseconds of the adapter's
// construction. Each id takes its value in one atomic step, so placements on one adapter from
// several threads never share an id; an id is taken only once a request has passed its checks.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::exchanges {

class ClientIdCounter {
public:
    explicit ClientIdCounter(uint64_t start) : next_(start) {}
    // Copies and moves carry the next value over; they happen while the adapter is built, on
    // one thread.
    ClientIdCounter(const ClientIdCounter& other) : next_(other.peek()) {}
    ClientIdCounter& operator=(const ClientIdCounter& other) {
        next_.store(other.peek(), std::memory_order_relaxed);
        return *this;
    }

    // "{prefix}-{n}" with the next value n ("tvex-1700000000000").
    std::string take(std::string_view prefix);
    // The caller's id when there is one (an empty one included), unchanged; else `take`.
    std::string given_or_take(const std::optional<std::string>& given, std::string_view prefix);

    // The value the next id will carry.
    uint64_t peek() const { return next_.load(std::memory_order_relaxed); }

private:
    // Only uniqueness matters, so the counter needs no ordering with other memory.
    std::atomic<uint64_t> next_;
};

}  // namespace tarvex::exchanges
