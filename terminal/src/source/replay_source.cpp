#include "source/replay_source.hpp"

#include <algorithm>

namespace tarvex::terminal {

std::expected<void, model::TerminalError> ReplaySource::subscribe(const model::Symbol& symbol) {
    tracked_.insert(symbol);
    return {};
}

void ReplaySource::unsubscribe(const model::Symbol& symbol) { tracked_.erase(symbol); }

void ReplaySource::poll(std::vector<MarketEvent>& items) {
    // Events of untracked markets are passed over and stay consumed: a later subscription sees
    // them only after a seek moves the cursor back.
    while (cursor_ < events_.size()) {
        const MarketEvent& item = events_[cursor_++];
        if (tracked_.contains(item.first)) {
            items.push_back(item);
            return;
        }
    }
}

std::optional<LentItems> ReplaySource::seek(uint64_t position) {
    cursor_ = std::min<uint64_t>(position, events_.size());
    LentItems before;
    if (tracked_.empty()) return before;
    before.reserve(static_cast<size_t>(cursor_));
    for (uint64_t i = 0; i < cursor_; ++i)
        if (tracked_.contains(events_[i].first)) before.push_back(&events_[i]);
    return before;
}

}  // namespace tarvex::terminal
