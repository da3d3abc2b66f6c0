#pragma once
// The texts a venue's stream expects (subscriptions, logins) are written from fixed templates.
// Every value is inserted as JSON string content, escaped, so a market text or key holding a
// quote or a backslash stays inside its string and cannot change the message around it.
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace tarvex::exchanges
