#include "tarvex/exchanges/resync_pacing.hpp"

#include <algorithm>

namespace tarvex::exchanges {

void ResyncPacing::fault(uint64_t now_ms) {
    // A clock set back since the last fault says nothing of a quiet spell: the wait goes on.
    if (faulted_ && now_ms >= last_fault_ms_ && now_ms - last_fault_ms_ >= resync_pacing_quiet_ms) streak_ = 0;
    faulted_ = true;
    last_fault_ms_ = std::max(last_fault_ms_, now_ms);
    owed_ = true;
}

uint64_t ResyncPacing::wait_ms() const {
    if (streak_ == 0) return 0;
    const uint32_t doublings = std::min<uint32_t>(streak_ - 1, 16);
    return std::min(resync_pacing_rest_ms << doublings, resync_pacing_max_ms);
}

bool ResyncPacing::may_resync(uint64_t now_ms) const {
    if (!owed_ || streak_ == 0) return true;
    // A clock set back since the last repair does not hold the book back for as long.
    return now_ms < resynced_at_ms_ || now_ms - resynced_at_ms_ >= wait_ms();
}

void ResyncPacing::resynced(uint64_t now_ms) {
    if (!owed_) return;
    owed_ = false;
    resynced_at_ms_ = now_ms;
    if (streak_ < UINT32_MAX) ++streak_;
}

}  // namespace tarvex::exchanges
