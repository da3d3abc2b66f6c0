#pragma once
// The two interfaces through which every venue adapter uses its stream connections. Adapters
// never see a socket, a WebSocket library type or a thread: they hand over a URL, queue texts to
// send, and take received texts out one at a time while they are polled. A scripted connector
// can stand in for the network.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/model/exchange_error.hpp"

namespace tarvex::net {

// One result of `WsConnection::recv`: a received message as text, no text (nothing waiting,
// or the connection has ended), or the failure that ended the connection.
using WsReceived = std::expected<std::optional<std::string>, model::ExchangeError>;

// One open WebSocket connection. No operation waits for the network.
class WsConnection {
public:
    virtual ~WsConnection() = default;

    // Queues a copy of `text` to be sent as one text message. Success means queued, not sent;
    // `NotConnected` once the connection's worker has ended.
    virtual std::expected<void, model::ExchangeError> send(std::string_view text) = 0;
    // Queues a WebSocket ping frame with an empty payload, sent in order with the queued texts:
    // the keep-alive of a venue that wants ping frames rather than a text of its own. The peer's
    // pong is read and dropped. `NotConnected` once the connection's worker has ended.
    virtual std::expected<void, model::ExchangeError> send_ping() = 0;
    // The next received item, without waiting. Every text received before the end comes out
    // before the end is reported; after the end, every call returns no text.
    virtual WsReceived recv() = 0;
    // False once `close` was called or `recv` has reported the end.
    virtual bool is_open() const = 0;
    // Asks the connection to end; takes effect when its worker next wakes. Always succeeds.
    virtual std::expected<void, model::ExchangeError> close() = 0;
    // True once `recv` has returned at least one message text from this connection. A
    // connection that ends without ever delivering was an attempt that never got through (the
    // venue is unreachable, refused the handshake, or closed at once), which supervision must
    // not report as a repaired stream.
    virtual bool has_delivered() const = 0;
};

// Opens WebSocket connections. `connect` hands back a connection at once; a failure to reach
// the server arrives later, through the connection's `recv`.
class WsConnector {
public:
    virtual ~WsConnector() = default;

    virtual std::expected<std::unique_ptr<WsConnection>, model::ExchangeError> connect(std::string_view url) = 0;
};

}  // namespace tarvex::net
