#pragma once
// What every venue adapter is built from besides its settings (AdapterConfig) and credentials:
// the REST transport, the stream connector, the wall clock its signed requests read, and the
// endpoints of the venue's services. The live source gives the production endpoints and the
// system clock; tests point the endpoints at servers of their own on 127.0.0.1 and move a clock
// of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/net/http.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

// One service of a venue (a REST API, a stream), as a URL's scheme, host and port.
struct Endpoint {
    std::string scheme;  // "https" or "wss" in production; tests without TLS use "http" or "ws"
    std::string host;
    uint16_t port = 0;  // 0: the scheme's own port, which URLs leave out

    // scheme "://" host, ":" port when there is one, then `path` ("/api/v3/klines").
    std::string url(std::string_view path = {}) const;

    // The service at `port` on this machine's loopback address.
    static Endpoint loopback(std::string scheme, uint16_t port) { return {std::move(scheme), "127.0.0.1", port}; }
};

// Milliseconds since the Unix epoch.
using WallClock = std::function<uint64_t()>;

// The system's wall clock: whole seconds x 1000 plus nanoseconds / 1,000,000. A clock set before
// the epoch is an internal invariant failure ("system clock is before the Unix epoch").
uint64_t system_clock_ms();

// `Endpoints` is the venue's record of its services, one `Endpoint` per service (and test mode),
// whose defaults are the production values.
template <class Endpoints>
struct AdapterSetup {
    std::unique_ptr<net::HttpTransport> transport;
    std::unique_ptr<net::WsConnector> connector;  // none: every subscription fails with NotConnected
    WallClock clock = system_clock_ms;
    Endpoints endpoints{};
    // The venue's count of connection attempts per address, shared with its other adapters (the
    // venue list's maker fills it); none: the adapter's connections are not counted.
    std::shared_ptr<AddressBudget> connects;
    // The venue's count of unauthenticated stream texts per address, shared likewise; an adapter
    // without credentials spends it, one with them does not. None: not counted.
    std::shared_ptr<AddressBudget> unauthenticated_texts;
};

}  // namespace tarvex::exchanges
