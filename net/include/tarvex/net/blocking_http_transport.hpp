#pragma once
// The one transport that talks to the network: a blocking HTTP/1.1 client over libcurl. One
// client handle (one connection cache, so connections are kept alive and reused) serves every
// request of a live source; the calling thread is blocked until the reply is complete.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "tarvex/model/exchange_error.hpp"
#include "tarvex/net/duration.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::net {

// The settings read when a client is built; a live source's client has no user agent, no proxy
// and a 10-second time limit.
struct HttpClientSettings {
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy;
    // Both deadlines of a request: for the reply head, counted from the hand-over, and for the
    // body, counted from the start of its read.
    Duration timeout = Duration::from_secs(10);
    // The largest reply body accepted: far above any venue reply, low enough that a broken or
    // hostile server cannot exhaust memory. Tests lower it.
    size_t max_body_bytes = size_t{64} << 20;
    // Replaces the built-in root certificates (PEM), so tests can trust an authority of their own.
    std::optional<std::string> root_certificates_pem;
};

class HttpClient;
// Shared by every transport built over the same client.
using HttpClientHandle = std::shared_ptr<HttpClient>;

// Fails with `ExchangeError::Network` for an invalid user agent, an unusable proxy URL or a
// client that cannot start.
std::expected<HttpClientHandle, model::ExchangeError> build_http_client(const HttpClientSettings& settings);

// Every reply with a status is a success; the only errors are `Timeout` (no reply head in time)
// and `Network` (an unusable request, a failed exchange, or a body that failed or stalled).
// Texts name the URL without its user info and query, which may carry keys and signatures.
class BlockingHttpTransport final : public HttpTransport {
public:
    explicit BlockingHttpTransport(HttpClientHandle client);
    HttpResult execute(const HttpRequest& request) const override;

private:
    HttpClientHandle client_;
};

}  // namespace tarvex::net
