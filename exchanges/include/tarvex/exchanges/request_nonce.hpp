#pragma once
// The nonce a venue demands of every signed request: a number strictly greater than the one
// before it, even when two requests fall in the same millisecond or the wall clock steps back.
// Two threads signing at once never share one: the new value is published by compare-and-swap.
#include <atomic>
#include <cstdint>

namespace tarvex::exchanges {

class RequestNonce {
public:
    RequestNonce() = default;
    // Copies carry the last value over; they happen while the adapter is built, on one thread.
    RequestNonce(const RequestNonce& other) : last_(other.last()) {}
    RequestNonce& operator=(const RequestNonce& other) {
        last_.store(other.last(), std::memory_order_relaxed);
        return *this;
    }

    // The larger of `now` (the clock's milliseconds) and the last nonce + 1, kept as the last.
    uint64_t take(uint64_t now);

    // The last nonce handed out; 0 before the first.
    uint64_t last() const { return last_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> last_{0};
};

}  // namespace tarvex::exchanges
