#pragma once
// The exported recording: a compact JSON array of events, oldest first, that reads back as a
// replay dataset.
#include <iterator>
#include <string>

#include "tarvex/model/event.hpp"

namespace tarvex::model {

// Any range of Event (the terminal keeps its recording in a deque).
template <class Events>
std::string write_recording_json(const Events& events) {
    std::string out;
    out.reserve(2 + 160 * std::size(events));
    out += '[';
    bool first = true;
    for (const Event& event : events) {
        if (!first) out += ',';
        first = false;
        append_json(out, event);
    }
    out += ']';
    return out;
}

}  // namespace tarvex::model
