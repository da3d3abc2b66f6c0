#include "tarvex/exchanges/public_stream.hpp"

#include "tarvex/exchanges/supervision.hpp"

namespace tarvex::exchanges {

std::expected<void, ExchangeError> PublicStream::subscribe(net::WsConnector* connector, std::string message) {
    return send_subscription(connector, url_, connection_, subscriptions_, std::move(message));
}

void PublicStream::supervise(net::WsConnector* connector, std::vector<model::Event>& events) {
    supervise_connection(connector, url_, connection_, subscriptions_, events);
}

}  // namespace tarvex::exchanges
