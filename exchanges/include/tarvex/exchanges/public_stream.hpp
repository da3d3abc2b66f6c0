#pragma once
// The public stream connection every venue adapter keeps: the slot for the connection, the
// subscription messages sent on it (resent in order after a reconnection), the draining of what
// it received, and its supervision. Each adapter holds one per public stream and calls, in its
// subscribe operations, `subscribe`; in `poll_events`, `drain` first and `supervise` last, with
// its private stream (where it has one) handled in between.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/supervision.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

class PublicStream {
public:
    PublicStream() = default;
    // `url` is the stream the adapter's venue, market and test mode choose, fixed from then on.
    explicit PublicStream(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }

    // Sends `message` and remembers it. Opens a connection through `connector` first when none is
    // open (queuing every message remembered so far on it); `NotConnected` without a connector.
    // A failed connect or send returns its error, and the message is not remembered.
    std::expected<void, model::ExchangeError> subscribe(net::WsConnector* connector, std::string message);
    // The same with the message written once the connection is ready (send_subscription).
    std::expected<void, model::ExchangeError> subscribe(net::WsConnector* connector, const SubscriptionMessage& message);

    // Sends `text` on the connection without remembering it: a venue's answer to the pings of its
    // own protocol. `NotConnected` when there is no connection.
    std::expected<void, model::ExchangeError> send(std::string_view text);

    // Hands every text received since the last drain to `decode`, in arrival order, until nothing
    // is waiting or the connection has reported its end or failure. The end and the failure are
    // not reported: the connection then reads closed, and `supervise` replaces it.
    template <class Decode>
    void drain(Decode&& decode) {
        while (connection_) {
            net::WsReceived item = connection_->recv();
            if (!item || !item->has_value()) return;
            decode(std::as_const(**item));
        }
    }

    // The last step of a poll: replaces a connection that has ended and resends every remembered
    // message on the new one, appending `Disconnected` (and `Reconnected` for a live stream that
    // dropped) to `events` (supervise_connection).
    void supervise(net::WsConnector* connector, std::vector<model::Event>& events);

    // Asks the connection to end, so that the poll's `supervise` replaces it and resends every
    // subscription: a stream whose content can no longer be trusted (a book that missed updates)
    // is repaired the way a dropped one is, and the venue sends its snapshots afresh.
    void restart();

    // How many connections have been opened so far. What a stream delivered over an earlier
    // connection may have missed messages since (a book, say), so a change here tells the
    // adapter to take a fresh snapshot.
    uint64_t generation() const { return generation_; }

    // The messages sent so far, in the order in which they were first sent.
    std::span<const std::string> subscriptions() const { return subscriptions_; }
    bool connected() const { return connection_ != nullptr; }

private:
    std::string url_;
    std::unique_ptr<net::WsConnection> connection_;
    std::vector<std::string> subscriptions_;
    uint64_t generation_ = 0;
};

}  // namespace tarvex::exchanges
