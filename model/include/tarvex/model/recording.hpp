#pragma once
// The exported recording: a compact JSON array of events, oldest first, that reads back as a
// replay dataset.
#include <iterator>
#include <string>

#include "tarvex/model/event.hpp"

namespace tarvex::model {

// Appends the array to `out`; a caller that keeps its buffer between exports writes into
// memory that is already in place. Takes any range of Event (the terminal keeps a deque).
template <class Events>
void append_recording_json(std::string& out, const Events& events) {
    out.reserve(out.size() + 2 + 224 * std::size(events));
    out += '[';
    bool first = true;
    for (const Event& event : events) {
        if (!first) out += ',';
        first = false;
        append_json(out, event);
    }
    out += ']';
}

template <class Events>
std::string write_recording_json(const Events& events) {
    std::string out;
    append_recording_json(out, events);
    return out;
}

}  // namespace tarvex::model
