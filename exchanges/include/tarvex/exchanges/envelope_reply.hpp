#pragma once
// What a REST request gets from a venue whose replies wrap their data in an envelope with a
// result code: the data, or the error the envelope's code maps to. Only the code judges a
// readable reply, whatever its status; a reply that does not read is judged by its status.
#include <expected>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

// The venue's envelope reader: the data of a successful code, else its error.
using EnvelopeReader = std::expected<model::BufferedValue, model::ExchangeError> (*)(std::string_view body);

// A transport failure unchanged; otherwise `read` of the body, whose failure to read is reshaped
// by the reply's status (annotate_decode_error) and whose rate limit without a delay takes the
// reply's Retry-After.
std::expected<model::BufferedValue, model::ExchangeError> envelope_reply_data(net::HttpResult reply, EnvelopeReader read);

// An unsigned GET of `base`, `path`, "?" and `query` (encoded; the "?" is written even before an
// empty query) through `transport`, without headers or body, read as envelope_reply_data reads it.
std::expected<model::BufferedValue, model::ExchangeError> envelope_public_get(const net::HttpTransport& transport,
                                                                       std::string_view base, std::string_view path,
                                                                       std::string_view query, EnvelopeReader read);

// The same two for a reader told which members its caller reads (`keep`; none: all of them).
using KeptEnvelopeReader = std::expected<model::BufferedValue, model::ExchangeError> (*)(std::string_view body,
                                                                                  const model::KeptValue* keep);
std::expected<model::BufferedValue, model::ExchangeError> envelope_reply_data(net::HttpResult reply, KeptEnvelopeReader read,
                                                                       const model::KeptValue* keep);
std::expected<model::BufferedValue, model::ExchangeError> envelope_public_get(const net::HttpTransport& transport,
                                                                       std::string_view base, std::string_view path,
                                                                       std::string_view query, KeptEnvelopeReader read,
                                                                       const model::KeptValue* keep);

}  // namespace tarvex::exchanges
