/*
 * Keeps a WebSocket connection and its subscriptions alive across drops. send_subscription records
 * each distinct text once it has been sent, and supervise_connection replays that list on a new
 * connection when the old one has closed. Both work on the caller's connection slot, where null
 * means there is no connection.
 */
#include "tarvex/exchanges/supervision.hpp"

#include <algorithm>

namespace tarvex::exchanges {

namespace {

// A new connection with every remembered subscription queued on it, or the first error (the
// half-subscribed connection is released then).
std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> resubscribed(
    net::WsConnector& connector, std::string_view url, std::span<const std::string> subscriptions) {
    auto fresh = connector.connect(url);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    for (const std::string& text : subscriptions) {
        // Sends stop at the first failure, so a connection is handed out only when every text was
        // accepted by send().
        if (auto sent = (*fresh)->send(text); !sent) return std::unexpected(std::move(sent.error()));
    }
    return std::move(*fresh);
}

}  // namespace

void supervise_connection(net::WsConnector* connector, std::string_view url,
                          std::unique_ptr<net::WsConnection>& connection, std::span<const std::string> subscriptions,
                          std::vector<model::Event>& events) {
    // An empty slot is left alone, so after a failed reconnect later calls do nothing here; the
    // next send_subscription opens the connection again.
    if (!connection || connection->is_open()) return;
    if (subscriptions.empty()) {
        // Nothing to restore; keeping the dead connection would only make the next subscribe fail.
        connection.reset();
        return;
    }
    events.push_back(model::Event{model::Event::Disconnected{}});
    // Must be read before the reset destroys the old connection. It decides whether Reconnected is
    // reported: a connection that never delivered anything is replaced without that event.
    const bool was_live = connection->has_delivered();
    connection.reset();
    if (connector == nullptr) return;
    auto fresh = resubscribed(*connector, url, subscriptions);
    if (!fresh) return;  // absorbed: only the missing Reconnected and the empty slot show it
    connection = std::move(*fresh);
    if (was_live) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> send_subscription(net::WsConnector* connector, std::string_view url,
                                                     std::unique_ptr<net::WsConnection>& connection,
                                                     std::vector<std::string>& subscriptions,
                                                     const SubscriptionMessage& message) {
    if (!connection || !connection->is_open()) {
        if (connector == nullptr) return std::unexpected(model::ExchangeError::not_connected());
        connection.reset();
        // Earlier subscriptions go out before the new message. If this fails the old connection is
        // already gone and the slot stays empty.
        auto fresh = resubscribed(*connector, url, subscriptions);
        if (!fresh) return std::unexpected(std::move(fresh.error()));
        connection = std::move(*fresh);
    }
    std::string text = message();
    if (auto sent = connection->send(text); !sent) return sent;
    // Recorded only after a successful send, so a refused message is not replayed later. Texts are
    // compared whole, and a repeat is sent again but stored once, which keeps the replay list free
    // of duplicates.
    if (std::find(subscriptions.begin(), subscriptions.end(), text) == subscriptions.end())
        subscriptions.push_back(std::move(text));
    return {};
}

}  // namespace tarvex::exchanges
