#pragma once
// The venues' answers to the texts a stream sent, which its queue follows: what each venue's
// reader of its answers makes of a text the market-data readers declined.
#include <cstdint>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges {

// What a text from the venue says of the texts the stream sent, as each venue's reader of its
// answers tells it.
enum class StreamAnswer : uint8_t {
    None,         // no answer: the text is the readers' to take
    KeepAlive,    // the answer to a keep-alive: nothing follows from it
    Channel,      // one channel of a request answered, taken or refused
    Request,      // a whole request answered, taken or refused
    RateRefused,  // the oldest request unanswered was refused for the venue's rate
};

// The answer of a venue that names each answer by its "event" and answers each channel of a
// request apart: "pong" to the stream's "ping", a channel's "subscribe" or "unsubscribe", and for
// an "error" what `refusal` reads of the message. A text that carries rows ("data") is the
// readers' whatever event it names, and any other event (a login) says nothing of the requests.
StreamAnswer event_answer(std::string_view text, StreamAnswer (*refusal)(const model::BufferedValue& message));

}  // namespace tarvex::exchanges
