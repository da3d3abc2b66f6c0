#pragma once
// What the venue fuzz targets build their adapters over: a transport that answers every request
// with the input as body, and a connector whose connections hand out the texts queued on them.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/net/http.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::fuzzing {

// Every reply has the input as its body, with the status the driver sets.
struct Replies {
    std::string body;
    uint16_t status = 200;
};

class EchoTransport final : public net::HttpTransport {
public:
    explicit EchoTransport(std::shared_ptr<Replies> replies) : replies_(std::move(replies)) {}
    net::HttpResult execute(const net::HttpRequest&) const override {
        return net::HttpResponse{{{"retry-after", "1"}}, replies_->body, replies_->status};
    }

private:
    std::shared_ptr<Replies> replies_;
};

// One connection that hands out the texts queued on it.
struct Stream {
    std::deque<std::string> incoming;
};

class QueueConnection final : public net::WsConnection {
public:
    explicit QueueConnection(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {}
    std::expected<void, model::ExchangeError> send(std::string_view) override { return {}; }
    std::expected<void, model::ExchangeError> send_ping() override { return {}; }
    net::WsReceived recv() override {
        if (stream_->incoming.empty()) return std::optional<std::string>{};
        std::string text = std::move(stream_->incoming.front());
        stream_->incoming.pop_front();
        return std::optional<std::string>{std::move(text)};
    }
    bool is_open() const override { return true; }
    std::expected<void, model::ExchangeError> close() override { return {}; }
    bool has_delivered() const override { return true; }

private:
    std::shared_ptr<Stream> stream_;
};

class QueueConnector final : public net::WsConnector {
public:
    explicit QueueConnector(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {}
    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view) override {
        return std::make_unique<QueueConnection>(stream_);
    }

private:
    std::shared_ptr<Stream> stream_;
};

// Events as the model writes them, decimals at their scale, to compare two readings of a text.
inline std::string written(const std::vector<model::Event>& events) {
    std::string text;
    for (const model::Event& event : events) model::append_json(text, event);
    return text;
}

// Every reader of `adapter` over `text`: each REST reply with the text as its body, then the text
// through a poll of the stream, then a reply with an error status.
inline void read_through(exchanges::Exchange& adapter, Replies& replies, Stream& stream, const model::Symbol& market,
                         std::string_view text) {
    replies.body = std::string(text);
    replies.status = 200;
    (void)adapter.order_book(market, 20);
    (void)adapter.candles(market, "1m", 5);
    (void)adapter.ticker(market);
    (void)adapter.balances();
    (void)adapter.open_orders(std::nullopt);
    (void)adapter.query_order(market, "1");
    exchanges::OrderRequest order;
    order.symbol = market;
    order.quantity = model::Decimal::from_u64(1);
    (void)adapter.place_order(order);
    stream.incoming.emplace_back(text);
    (void)adapter.poll_events();
    replies.status = 400;  // the venue's error reply
    (void)adapter.cancel_order(market, "1");
}

// The routes `read_through` leaves out for venues that keep them apart, with the reply body as it
// stands: a stop-limit order (the trigger or price-order path) and the open orders of one market.
inline void read_trigger_routes(exchanges::Exchange& adapter, Replies& replies, const model::Symbol& market) {
    replies.status = 200;
    exchanges::OrderRequest trigger;
    trigger.symbol = market;
    trigger.order_type = model::OrderType::StopLimit;
    trigger.quantity = model::Decimal::from_u64(1);
    trigger.price = model::Decimal::from_u64(2);
    trigger.stop_price = model::Decimal::from_u64(3);
    (void)adapter.place_order(trigger);
    (void)adapter.open_orders(market);
}

}  // namespace tarvex::fuzzing
