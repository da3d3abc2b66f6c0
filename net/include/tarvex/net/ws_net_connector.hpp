#pragma once
// The connector of the running system: every connection it opens is served by a worker thread
// of its own, which owns the socket, the TLS state and a single-threaded io_context.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/net/ws_connection.hpp"

namespace tarvex::net {

// Whom a secure (wss) connection trusts. Peers are always verified, with the URL's host checked
// against the certificate; only the set of trusted authorities can be widened.
struct WsTrust {
    bool system_roots = true;  // the operating system's root certificates
    std::string extra_ca_pem;  // further authorities in PEM form (a test's own CA)
};

// How long each step of a connection may take before the worker gives up on it and reports
// the expiry as its error item. Reads have no limit: a quiet stream is not a broken one, and
// keeping a stream alive is the venue protocol's business.
struct WsDeadlines {
    std::chrono::milliseconds connect{10'000};  // name resolution and the TCP connection
    std::chrono::milliseconds tls{10'000};      // the TLS handshake
    std::chrono::milliseconds upgrade{10'000};  // the WebSocket opening handshake
    std::chrono::milliseconds write{10'000};    // writing out one message, Pong or Close reply
    std::chrono::milliseconds close{10'000};    // writing out the worker's own Close frame
};

// How much one connection holds for the host. No venue sends a message near `message_bytes`:
// a longer one is refused unread, and the connection ends with a `Deserialization` error, since
// the stream after a lost message (a book's deltas, say) cannot be trusted. Messages the host has
// not yet taken may fill `backlog_bytes` of text or `backlog_messages` messages; the next one ends
// the connection with a `Network` error after every message before it, so a host that stopped
// polling finds the stream closed, and supervision opens it afresh.
struct WsLimits {
    size_t message_bytes = size_t{8} << 20;
    size_t backlog_bytes = size_t{64} << 20;
    size_t backlog_messages = 100'000;
};

class NetConnector final : public WsConnector {
public:
    NetConnector() = default;
    explicit NetConnector(WsTrust trust, WsDeadlines deadlines = {}, WsLimits limits = {});

    // Starts the connection's worker thread and returns its handle before any network
    // activity. A URL that cannot be used, an unreachable host, a refused TLS or WebSocket
    // handshake and a step past its deadline all arrive later as an error from the handle's
    // `recv`. A thread that cannot start is not an exchange failure: it raises
    // `model::InvariantViolation` ("failed to spawn thread: ...").
    std::expected<std::unique_ptr<WsConnection>, model::ExchangeError> connect(std::string_view url) override;

private:
    // Each worker gets a copy, so that nothing but its queues and flag is shared with it.
    WsTrust trust_;
    WsDeadlines deadlines_;
    WsLimits limits_;
};

// Joins every connection worker that has ended, and waits up to `timeout` for the workers whose
// handles have been released (they are closing, or giving up a step at its deadline) to end as
// well; returns how many workers are still running. The process does this by itself as it exits,
// waiting at most two seconds.
size_t join_released_ws_workers(std::chrono::milliseconds timeout);

}  // namespace tarvex::net
