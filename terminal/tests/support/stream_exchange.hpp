#pragma once
// A venue whose stream can be reachable or not, and an adapter that talks to it the way every
// venue adapter does, through its public stream slot: subscriptions through the slot, and each
// poll draining it and ending with its supervision. A message is the text "BASE/QUOTE" and
// decodes to one trade of that market. Time comes from a clock the test moves.
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/market_events.hpp"
#include "support/scripted_exchange.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::terminal::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

// A monotonic clock that moves only when the test says so.
struct TestClock {
    SteadyTime now{};
    void advance(std::chrono::milliseconds step) { now += step; }
    auto function() {
        return [this] { return now; };
    }
};

struct StreamVenue {
    // One connection as the venue sees it.
    struct Line {
        bool reached = false;  // the venue was reachable when it was opened
        bool dropped = false;  // the venue ends it once its waiting messages are read
        bool open = true;
        bool delivered = false;
        std::deque<std::string> waiting;
        std::vector<std::string> sent;
        size_t pings = 0;  // ping frames sent
    };

    const TestClock* clock = nullptr;
    bool reachable = true;
    // When set, every new connection delivers this one message and is then dropped.
    std::optional<std::string> flap_with;
    std::vector<SteadyTime> connect_times;
    std::vector<std::shared_ptr<Line>> lines;

    Line& latest() { return *lines.back(); }
    void publish(std::string text) { latest().waiting.push_back(std::move(text)); }
};

class StreamConnection final : public net::WsConnection {
public:
    explicit StreamConnection(std::shared_ptr<StreamVenue::Line> line) : line_(std::move(line)) {}

    std::expected<void, model::ExchangeError> send(std::string_view text) override {
        if (!line_->open) return std::unexpected(model::ExchangeError::not_connected());
        line_->sent.emplace_back(text);
        return {};
    }
    std::expected<void, model::ExchangeError> send_ping() override {
        if (!line_->open) return std::unexpected(model::ExchangeError::not_connected());
        ++line_->pings;
        return {};
    }
    // An attempt that never reached the venue fails on its first read, as a refused handshake
    // reports itself; a dropped line hands out what it holds, then its end.
    net::WsReceived recv() override {
        if (!line_->open) return std::optional<std::string>{};
        if (!line_->reached) return end("network error: connection refused");
        if (!line_->waiting.empty()) {
            std::string text = std::move(line_->waiting.front());
            line_->waiting.pop_front();
            line_->delivered = true;
            return std::optional<std::string>{std::move(text)};
        }
        if (line_->dropped) return end("network error: connection reset");
        return std::optional<std::string>{};
    }
    bool is_open() const override { return line_->open; }
    std::expected<void, model::ExchangeError> close() override {
        line_->open = false;
        return {};
    }
    bool has_delivered() const override { return line_->delivered; }

private:
    net::WsReceived end(std::string text) {
        line_->open = false;
        return std::unexpected(model::ExchangeError::network(std::move(text)));
    }
    std::shared_ptr<StreamVenue::Line> line_;
};

class StreamConnector final : public net::WsConnector {
public:
    explicit StreamConnector(StreamVenue& venue) : venue_(venue) {}

    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view) override {
        venue_.connect_times.push_back(venue_.clock->now);
        auto line = std::make_shared<StreamVenue::Line>();
        line->reached = venue_.reachable;
        if (venue_.flap_with) {
            line->waiting.push_back(*venue_.flap_with);
            line->dropped = true;
        }
        venue_.lines.push_back(line);
        return std::make_unique<StreamConnection>(line);
    }

private:
    StreamVenue& venue_;
};

class StreamExchange final : public exchanges::Exchange {
public:
    explicit StreamExchange(StreamVenue& venue)
        : connector_(venue),
          stream_(std::string(url),
                  [&venue] {
                      if (venue.clock == nullptr) return uint64_t{0};
                      const auto since = venue.clock->now.time_since_epoch();
                      return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
                  },
                  exchanges::PublicStreamOptions{{}, write_request, {}, {}, {}, {}}) {}

    template <class T>
    using Result = ScriptedExchange::Result<T>;

    Result<model::Ticker> ticker(const model::Symbol& s) override { return refusals_.ticker(s); }
    Result<std::vector<model::Candle>> candles(const model::Symbol& s, std::string_view i, uint32_t n) override {
        return refusals_.candles(s, i, n);
    }
    Result<model::OrderBookSnapshot> order_book(const model::Symbol& s, uint32_t d) override {
        return refusals_.order_book(s, d);
    }
    Result<void> subscribe_trades(const model::Symbol& s) override { return subscribe("trades", s); }
    Result<void> subscribe_order_book(const model::Symbol& s) override { return subscribe("book", s); }
    Result<void> subscribe_ticker(const model::Symbol& s) override { return subscribe("ticker", s); }
    void unsubscribe(const model::Symbol& s) override { stream_.unsubscribe(s); }
    std::vector<model::Event> poll_events() override {
        std::vector<model::Event> events;
        stream_.drain([&](const std::string& text) {
            const size_t slash = text.find('/');
            events.push_back(trade_event(sym(text.substr(0, slash), text.substr(slash + 1)), "1", 0));
        });
        stream_.supervise(&connector_, events);
        return events;
    }

    Result<model::Order> place_order(const exchanges::OrderRequest& r) override { return refusals_.place_order(r); }
    Result<void> cancel_order(const model::Symbol& s, std::string_view id) override {
        return refusals_.cancel_order(s, id);
    }
    Result<model::Order> query_order(const model::Symbol& s, std::string_view id) override {
        return refusals_.query_order(s, id);
    }
    Result<std::vector<model::Order>> open_orders(const std::optional<model::Symbol>& s) override {
        return refusals_.open_orders(s);
    }
    Result<std::vector<model::Balance>> balances() override { return refusals_.balances(); }
    std::string_view name() const override { return "stream"; }

    static constexpr std::string_view url = "wss://127.0.0.1:9/stream";

private:
    // "trades BTC/USDT"; its unsubscription "-trades BTC/USDT".
    static std::expected<std::string, model::ExchangeError> write_request(exchanges::StreamOp op,
                                                                         std::span<const exchanges::StreamChannel> channels,
                                                                         uint64_t) {
        const exchanges::StreamChannel& channel = channels.front();
        return (op == exchanges::StreamOp::Unsubscribe ? "-" : "") + channel.group + " " + channel.part;
    }
    Result<void> subscribe(std::string_view channel, const model::Symbol& s) {
        return stream_.subscribe(&connector_, exchanges::StreamChannel{std::string(channel), s.base + "/" + s.quote, s});
    }

    StreamConnector connector_;
    exchanges::PublicStream stream_;
    ScriptedExchange refusals_;  // REST and trading are not part of this venue's script
};

}  // namespace tarvex::terminal::testing
