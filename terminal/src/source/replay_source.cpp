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

std::optional<std::vector<MarketEvent>> ReplaySource::seek(uint64_t position) {
    cursor_ = std::min<uint64_t>(position, events_.size());
    std::vector<MarketEvent> before;
    if (tracked_.empty()) return before;
    // One pass to size the copy exactly: a seek into a large dataset copies many pairs.
    const auto end = events_.begin() + static_cast<ptrdiff_t>(cursor_);
    const auto is_tracked = [&](const MarketEvent& item) { return tracked_.contains(item.first); };
    before.reserve(static_cast<size_t>(std::count_if(events_.begin(), end, is_tracked)));
    std::copy_if(events_.begin(), end, std::back_inserter(before), is_tracked);
    return before;
}

}  // namespace tarvex::terminal
