#pragma once
// The connector of the running system: every connection it opens is served by a worker thread
// of its own, which owns the socket, the TLS state and a single-threaded io_context.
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

class NetConnector final : public WsConnector {
public:
    NetConnector() = default;
    explicit NetConnector(WsTrust trust);

    // Starts the connection's worker thread and returns its handle before any network
    // activity; never fails. A URL that cannot be used, an unreachable host and a refused TLS
    // or WebSocket handshake all arrive later as an error from the handle's `recv`.
    std::expected<std::unique_ptr<WsConnection>, exchanges::ExchangeError> connect(std::string_view url) override;

private:
    // Each worker gets a copy, so that nothing but its queues and flag is shared with it.
    WsTrust trust_;
};

}  // namespace tarvex::net
