/*
 * Keeps a bounded set of distinct ids, dropping the oldest first; a repeated id keeps its age.
 */
#include "tarvex/exchanges/recent_ids.hpp"

namespace tarvex::exchanges {

void RecentIds::remember(std::string_view id) {
    if (!ids_.emplace(id).second) return;
    order_.emplace_back(id);
    if (order_.size() <= capacity) return;
    ids_.erase(order_.front());
    order_.pop_front();
}

}  // namespace tarvex::exchanges
