/*
 * Words the errors for a passed WsLimits bound, putting the configured limits in the text.
 */
#include "net/ws_shared.hpp"

#include <string>

namespace tarvex::net::detail {

// Called by push_locked under the channel's lock: with backlog_messages at 2, a third untaken text
// becomes this error.
model::ExchangeError backlog_overflow(const WsLimits& limits) {
    return model::ExchangeError::network("the stream was not read in time: more than " +
                                             std::to_string(limits.backlog_messages) + " messages or " +
                                             std::to_string(limits.backlog_bytes) + " bytes waited");
}

model::ExchangeError message_too_long(const WsLimits& limits) {
    return model::ExchangeError::deserialization("stream message longer than " +
                                                     std::to_string(limits.message_bytes) + " bytes");
}

}  // namespace tarvex::net::detail
