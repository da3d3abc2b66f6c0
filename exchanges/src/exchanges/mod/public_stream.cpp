#include "tarvex/exchanges/public_stream.hpp"

namespace tarvex::exchanges {

std::expected<void, model::ExchangeError> PublicStream::subscribe(net::WsConnector* connector, std::string message) {
    return subscribe(connector, SubscriptionMessage([&message] { return std::move(message); }));
}

std::expected<void, model::ExchangeError> PublicStream::subscribe(net::WsConnector* connector,
                                                           const SubscriptionMessage& message) {
    // A missing or ended connection is replaced; the slot then holds a new one unless that failed.
    const bool replaced = !connection_ || !connection_->is_open();
    auto sent = send_subscription(connector, url_, connection_, subscriptions_, message);
    if (replaced && connection_) ++generation_;
    return sent;
}

std::expected<void, model::ExchangeError> PublicStream::send(std::string_view text) {
    if (!connection_) return std::unexpected(model::ExchangeError::not_connected());
    return connection_->send(text);
}

void PublicStream::supervise(net::WsConnector* connector, std::vector<model::Event>& events) {
    const bool ended = connection_ && !connection_->is_open();
    supervise_connection(connector, url_, connection_, subscriptions_, events);
    if (ended && connection_) ++generation_;
}

void PublicStream::restart() {
    if (connection_) (void)connection_->close();  // closing always succeeds
}

}  // namespace tarvex::exchanges
