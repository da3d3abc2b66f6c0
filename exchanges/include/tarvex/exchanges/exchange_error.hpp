#pragma once
// The rule by which venue reply readers report a reply that could not be decoded (as the model's
// exchange error), and the two rules every text taken from a reply into an error obeys: it is
// short, and it shows no secret of the request.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tarvex/model/exchange_error.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::net {
struct HttpResponse;
}

namespace tarvex::exchanges {

// The most bytes of a reply text an error quotes.
inline constexpr size_t reply_quote_bytes = model::quote_limit_bytes;

// A reply text (a body, or a text read from one) as an error quotes it: whole when it holds at
// most `reply_quote_bytes` bytes, otherwise as many of its first bytes as fit without cutting a
// UTF-8 character, followed by "…". A 10 MB error page thus gives a short text.
std::string quote_reply(std::string_view text);

// Replaces every occurrence in `body` of each non-empty text in `secrets` (credential values, a
// signature, a token the request carried) with "***", longer texts first, so no reader can copy
// one into an error: a venue's error page may echo the request it refused.
void hide_secrets(std::string& body, std::initializer_list<std::string_view> secrets);

// Reshapes the failure to decode a REST reply body: a reply whose status is outside 200..299
// becomes `Exchange` with the status as code and the body, quoted, as message; a 2xx reply keeps
// its `Deserialization` error, followed by the quoted body. Any other error passes unchanged.
model::ExchangeError annotate_decode_error(const net::HttpResponse& response, model::ExchangeError error);

}  // namespace tarvex::exchanges
