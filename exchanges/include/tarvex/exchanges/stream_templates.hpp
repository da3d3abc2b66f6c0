#pragma once
// The texts a venue's stream expects (subscriptions, logins) are written from fixed templates.
// Every value is inserted as JSON string content, escaped, so a market text or key holding a
// quote or a backslash stays inside its string and cannot change the message around it.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "tarvex/exchanges/outbound_queue.hpp"
#include "tarvex/exchanges/secret_string.hpp"

namespace tarvex::exchanges {

// `pattern` with each "{}" replaced, in order, by the next value escaped as JSON string content;
// every other character, braces included, is copied. A "{}" beyond the values stays as it is.
// Numbers written into a template ("\"id\":{}") come out unchanged, since their digits need no
// escape.
std::string fill_stream_template(std::string_view pattern, std::initializer_list<std::string_view> values);
// The same for a message that carries secrets (a login): the text is written once, into a
// SecretString, and no other copy of it is left behind.
SecretString fill_secret_template(std::string_view pattern, std::initializer_list<std::string_view> values);

// How a channel's part stands in a request joining several.
enum class PartForm : uint8_t {
    Quoted,   // a JSON string: the part escaped, between quotes
    Content,  // inside a JSON string the request writes around it: the part escaped
    Raw,      // a JSON value the adapter wrote itself (its own values escaped there)
};

// `head`, then each channel's part in `form`, separated by `separator`, then `tail`: one request
// for several channels.
std::string join_stream_parts(std::string_view head, std::span<const StreamChannel> channels, std::string_view separator,
                              std::string_view tail, PartForm form);

}  // namespace tarvex::exchanges
