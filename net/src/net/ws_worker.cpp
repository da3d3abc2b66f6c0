// The worker thread's body: the URL read into an endpoint, the io_context made, the plain or the
// TLS session run on it to its end (ws_session.hpp), and a failure outside the session reported
// as the last item.
#include "net/ws_worker.hpp"

#include <boost/asio/io_context.hpp>

#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "net/ws_session.hpp"
#include "tarvex/net/url.hpp"

namespace tarvex::net::detail {

namespace {

std::expected<Endpoint, std::string> endpoint_of(std::string_view text) {
    auto url = parse_url(text);
    if (!url) return std::unexpected("invalid URL: " + url.error());
    if (url->scheme != "ws" && url->scheme != "wss") return std::unexpected("unsupported URL scheme: " + url->scheme);
    Endpoint endpoint;
    endpoint.tls = url->scheme == "wss";
    endpoint.port = std::to_string(url->port_or_default());
    endpoint.host_header = url->host;
    if (url->port) endpoint.host_header += ":" + endpoint.port;
    endpoint.host = url->host;
    if (endpoint.host.size() >= 2 && endpoint.host.front() == '[') endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
    endpoint.target = url->target();
    return endpoint;
}

}  // namespace

void ws_worker(std::string url, WsTrust trust, WsDeadlines deadlines, std::shared_ptr<WsShared> shared) noexcept {
    // A failure outside the session (the io_context, the URL, an exception out of the library),
    // reported as the last item unless the session has already ended.
    std::optional<std::string> failure;
    // The io_context outlives everything that uses it, and the queue's wake-up (which posts to
    // it) is dropped before it goes.
    std::optional<boost::asio::io_context> io;
    try {
        io.emplace(1);  // single-threaded
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (io) {
        try {
            auto endpoint = endpoint_of(url);
            if (!endpoint) {
                failure = std::move(endpoint.error());
            } else if (endpoint->tls) {
                run_tls_session(*io, std::move(*endpoint), trust, deadlines, *shared);
            } else {
                run_plain_session(*io, std::move(*endpoint), trust, deadlines, *shared);
            }
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unexpected failure in the connection worker";
        }
    }
    shared->outgoing.release_receiver();
    if (failure) shared->incoming.deliver(std::unexpected(model::ExchangeError::network(std::move(*failure))));
    shared->incoming.release_sender();
}

}  // namespace tarvex::net::detail
