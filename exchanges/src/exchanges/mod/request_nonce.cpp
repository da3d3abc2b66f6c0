#include "tarvex/exchanges/request_nonce.hpp"

#include <algorithm>

namespace tarvex::exchanges {

uint64_t RequestNonce::take(uint64_t now) {
    uint64_t last = last_.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        // After the largest value the counter has nothing greater to give; wrapping to 0 would
        // hand out a nonce the venue already saw, so it stays there.
        next = std::max(now, last == UINT64_MAX ? last : last + 1);
    } while (!last_.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

}  // namespace tarvex::exchanges
