#pragma once
// The bounded record of the events that Tick drained, oldest first, exported as a JSON array
// in the form replay datasets use.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "tarvex/model/event.hpp"

namespace tarvex::terminal {

inline constexpr size_t MAX_RECORDING_CAPACITY = 250000;

// The effective capacity of a configured or commanded one: none stays off, 0 becomes 1, anything
// above the maximum becomes the maximum.
std::optional<size_t> clamp_recording_capacity(std::optional<uint64_t> requested);

class Recording {
public:
    Recording() = default;
    explicit Recording(std::optional<uint64_t> requested) : capacity_(clamp_recording_capacity(requested)) {}

    // Starts a new, empty recording with the clamped capacity (off when none); storage is given
    // back even when the capacity is unchanged.
    void reset(std::optional<uint64_t> requested);

    bool is_on() const { return capacity_.has_value(); }
    std::optional<size_t> capacity() const { return capacity_; }
    const std::deque<model::Event>& events() const { return events_; }

    // Keeps a copy of one drained event, pushing out the oldest once full. Nothing when off.
    void record(const model::Event& event);

    // The ExportRecording reply: [event,...] oldest first; the recording stays as it is.
    std::string export_json() const;

private:
    std::optional<size_t> capacity_;  // never 0 when present
    std::deque<model::Event> events_;
};

}  // namespace tarvex::terminal
