/*
 * Queues events fed from outside for markets subscribed at that moment, and hands over the whole
 * queue, oldest first, on the next poll.
 */
#include "source/manual_source.hpp"

#include <algorithm>
#include <iterator>

namespace tarvex::terminal {

std::expected<void, model::TerminalError> ManualSource::subscribe(const model::Symbol& symbol) {
    tracked_.insert(symbol);
    return {};
}

void ManualSource::unsubscribe(const model::Symbol& symbol) {
    tracked_.erase(symbol);
    std::erase_if(queue_, [&](const MarketEvent& item) { return item.first == symbol; });
}

void ManualSource::poll(std::vector<MarketEvent>& items) {
    items.insert(items.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    // The move above empties the pairs but leaves them in the queue; without this the next poll
    // would deliver them again, moved from.
    queue_.clear();
}

FeedOutcome ManualSource::feed(model::Symbol symbol, model::Event event) {
    if (!tracked_.contains(symbol)) return FeedOutcome::NotAccepted;
    // Bounded so that a host feeding without ticking is refused instead of growing without end.
    if (queue_.size() >= MANUAL_QUEUE_CAPACITY) return FeedOutcome::QueueFull;
    queue_.emplace_back(std::move(symbol), std::move(event));
    return FeedOutcome::Accepted;
}

}  // namespace tarvex::terminal
