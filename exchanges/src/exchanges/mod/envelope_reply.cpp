/*
 * Turns an HTTP reply into the data inside its envelope, or into an error that tells what went
 * wrong. The public functions differ in whether they send the GET themselves and whether the
 * reader also takes a keep argument, and they end in the same step. That step passes a transport
 * error through, runs the reader on the body, and enriches the reader's error from the status,
 * body and headers.
 */
#include "tarvex/exchanges/envelope_reply.hpp"

#include <utility>

#include "tarvex/exchanges/retrying_transport.hpp"

namespace tarvex::exchanges {

namespace {

template <class Read>
std::expected<model::BufferedValue, model::ExchangeError> reply_data(net::HttpResult reply, const Read& read) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto data = read(reply->body);
    // The status is not looked at when the reader succeeds; it matters only on the error path.
    if (data) return data;
    model::ExchangeError error = annotate_decode_error(*reply, std::move(data.error()));
    // A delay the reader found wins over the one from the headers. limited points into error, so
    // setting it changes the error that is returned.
    if (auto* limited = error.get_if<model::ExchangeError::RateLimited>(); limited != nullptr && !limited->delay)
        limited->delay = retry_after(reply->headers);
    return std::unexpected(std::move(error));
}

net::HttpResult public_get(const net::HttpTransport& transport, std::string_view base, std::string_view path,
                           std::string_view query) {
    std::string url;
    url.reserve(base.size() + path.size() + 1 + query.size());
    // The query is appended as given, so it must already be encoded; the '?' is written even when
    // the query is empty.
    url.append(base).append(path).append("?").append(query);
    return transport.execute(net::HttpRequest(net::HttpMethod::Get, std::move(url)));
}

}  // namespace

std::expected<model::BufferedValue, model::ExchangeError> envelope_reply_data(net::HttpResult reply, EnvelopeReader read) {
    return reply_data(std::move(reply), read);
}

std::expected<model::BufferedValue, model::ExchangeError> envelope_public_get(const net::HttpTransport& transport,
                                                                       std::string_view base, std::string_view path,
                                                                       std::string_view query, EnvelopeReader read) {
    return reply_data(public_get(transport, base, path, query), read);
}

std::expected<model::BufferedValue, model::ExchangeError> envelope_reply_data(net::HttpResult reply, KeptEnvelopeReader read,
                                                                       const model::KeptValue* keep) {
    // Binds keep so that the two-argument reader fits the shared step. Capturing by reference
    // works because the lambda is called before this function returns.
    return reply_data(std::move(reply), [&](std::string_view body) { return read(body, keep); });
}

std::expected<model::BufferedValue, model::ExchangeError> envelope_public_get(const net::HttpTransport& transport,
                                                                       std::string_view base, std::string_view path,
                                                                       std::string_view query, KeptEnvelopeReader read,
                                                                       const model::KeptValue* keep) {
    return reply_data(public_get(transport, base, path, query), [&](std::string_view body) { return read(body, keep); });
}

}  // namespace tarvex::exchanges
