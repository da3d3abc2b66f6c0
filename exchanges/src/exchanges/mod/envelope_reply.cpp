#include "tarvex/exchanges/envelope_reply.hpp"

#include <utility>

#include "tarvex/exchanges/retrying_transport.hpp"

namespace tarvex::exchanges {

std::expected<model::BufferedValue, ExchangeError> envelope_reply_data(net::HttpResult reply, EnvelopeReader read) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto data = read(reply->body);
    if (data) return data;
    ExchangeError error = annotate_decode_error(*reply, std::move(data.error()));
    if (auto* limited = error.get_if<ExchangeError::RateLimited>(); limited != nullptr && !limited->delay)
        limited->delay = retry_after(reply->headers);
    return std::unexpected(std::move(error));
}

}  // namespace tarvex::exchanges
