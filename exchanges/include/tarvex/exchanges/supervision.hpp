#pragma once
// How every adapter keeps its public stream connection alive. The connection worker never
// reconnects by itself; instead the adapter's poll ends with `supervise_connection`, which
// replaces a connection that has ended and sends it every subscription sent before, and its
// subscribe operations go through `send_subscription`, which never sends on a connection known
// to have ended. Both are stateless: the connector, the slot and the remembered subscriptions
// belong to the adapter.
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

// The last step of `poll_events`, after the adapter has drained its connections (`recv` until no
// text or an error), so an ended connection reads as closed here. Appends to `events`:
// - nothing while the slot is empty or its connection is open;
// - nothing for an ended connection when no subscription is remembered: it is released, and
//   the next subscription opens a fresh one;
// - otherwise `Disconnected`, after which the ended connection is released and a new one is
//   opened through `connector` with every remembered text queued on it in order. `Reconnected`
//   follows when that succeeded and the ended connection had delivered messages: it was a live
//   stream that dropped. A connection that ended without delivering anything was an attempt
//   that never got through (the venue is unreachable or turned the handshake down), so its
//   replacement is started without `Reconnected`, and the live source's back-off keeps growing
//   for as long as the venue stays out of reach.
// A failed connect or send leaves the slot empty and is not reported.
void supervise_connection(net::WsConnector* connector, std::string_view url,
                          std::unique_ptr<net::WsConnection>& connection, std::span<const std::string> subscriptions,
                          std::vector<model::Event>& events);

// The message of a subscription, written once the connection it goes out on is ready, so that a
// venue's message counter (Binance's "id") moves only when the message is sent.
using SubscriptionMessage = std::function<std::string()>;

// Sends one subscription message on the adapter's public connection and remembers it. When the
// slot is empty or its connection has ended, a new connection is opened first and sent every
// remembered subscription; an ended connection is never reused. `NotConnected` without a
// connector. A failed connect (or resend) returns its error before `message` is called; a failed
// send of the new message returns its error after. Either way the message is not remembered. A
// text already remembered is not remembered twice.
std::expected<void, model::ExchangeError> send_subscription(net::WsConnector* connector, std::string_view url,
                                                     std::unique_ptr<net::WsConnection>& connection,
                                                     std::vector<std::string>& subscriptions,
                                                     const SubscriptionMessage& message);
inline std::expected<void, model::ExchangeError> send_subscription(net::WsConnector* connector, std::string_view url,
                                                            std::unique_ptr<net::WsConnection>& connection,
                                                            std::vector<std::string>& subscriptions,
                                                            std::string message) {
    return send_subscription(connector, url, connection, subscriptions,
                             SubscriptionMessage([&message] { return std::move(message); }));
}

}  // namespace tarvex::exchanges
