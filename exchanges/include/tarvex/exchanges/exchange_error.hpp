#pragma once
// The exchange error of the model, under its name in exchange connectivity, and the rule by which
// venue reply readers report a reply that could not be decoded.
#include "tarvex/model/exchange_error.hpp"

namespace tarvex::net {
struct HttpResponse;
}

namespace tarvex::exchanges {

// Reshapes the failure to decode a REST reply body: a reply whose status is outside 200..299
// becomes `Exchange` with the status as code and the whole body as message; a 2xx reply keeps its
// `Deserialization` error, followed by an excerpt of the body (200 characters at most). Any other
// error passes unchanged.
ExchangeError annotate_decode_error(const net::HttpResponse& response, ExchangeError error);

}  // namespace tarvex::exchanges
