#include "tarvex/exchanges/stream_answer.hpp"

#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges {

StreamAnswer event_answer(std::string_view text, StreamAnswer (*refusal)(const model::BufferedValue& message)) {
    if (text == "pong") return StreamAnswer::KeepAlive;
    // Every answer names its "event"; a text without one is no answer, and is not read twice.
    if (text.find("\"event\"") == std::string_view::npos) return StreamAnswer::None;
    auto message = parse_stream_message(text);
    if (!message) return StreamAnswer::None;
    const std::string* event = optional_stream_text(*message, "event");
    if (event == nullptr || find_member(*message, "data") != nullptr) return StreamAnswer::None;
    if (*event == "subscribe" || *event == "unsubscribe") return StreamAnswer::Channel;
    if (*event != "error") return StreamAnswer::None;
    return refusal(*message);
}

}  // namespace tarvex::exchanges
