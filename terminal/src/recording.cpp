/*
 * Keeps the newest events up to an optional capacity and exports them as JSON; without a capacity
 * nothing is recorded.
 */
#include "tarvex/terminal/recording.hpp"

#include <algorithm>

#include "tarvex/model/recording.hpp"

namespace tarvex::terminal {

std::optional<size_t> clamp_recording_capacity(std::optional<uint64_t> requested) {
    if (!requested) return std::nullopt;
    // A requested 0 becomes 1, so record() never pops from an empty deque.
    return static_cast<size_t>(std::clamp<uint64_t>(*requested, 1, MAX_RECORDING_CAPACITY));
}

void Recording::reset(std::optional<uint64_t> requested) {
    capacity_ = clamp_recording_capacity(requested);
    // Swapping with an empty deque drops the events together with their storage, which clear()
    // need not release.
    std::deque<model::Event>().swap(events_);
}

void Recording::record(const model::Event& event) {
    if (!capacity_) return;
    if (events_.size() >= *capacity_) events_.pop_front();
    events_.push_back(event);
}

std::string Recording::export_json() const { return model::write_recording_json(events_); }

}  // namespace tarvex::terminal
