#pragma once
// Scripted `WsConnector` and `WsConnection`: connections whose received items, openness, sends
// and release a test scripts and inspects. Every connection's script is shared, so a test can
// still read it after the connection was handed over or released.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges::testing {

struct ConnectionScript {
    std::string url;                     // what it was opened with
    std::deque<net::WsReceived> incoming;  // handed out by recv, then no text
    std::vector<std::string> sent;       // every text accepted by send
    size_t pings = 0;                    // ping frames accepted by send_ping
    std::optional<size_t> refuse_send;   // the index of the send that fails with NotConnected
    bool open = true;
    bool delivered = true;  // what has_delivered reports
    bool closed_by_close = false;
    bool released = false;

    // The stream ends: the next recv reports the end and the connection reads closed.
    void end() { incoming.push_back(std::optional<std::string>{}); }
};

class ScriptedConnection final : public net::WsConnection {
public:
    explicit ScriptedConnection(std::shared_ptr<ConnectionScript> script) : script_(std::move(script)) {}
    ~ScriptedConnection() override { script_->released = true; }

    std::expected<void, model::ExchangeError> send(std::string_view text) override {
        if (script_->refuse_send && *script_->refuse_send == attempts_++) {
            return std::unexpected(model::ExchangeError::not_connected());
        }
        script_->sent.emplace_back(text);
        return {};
    }
    std::expected<void, model::ExchangeError> send_ping() override {
        if (!script_->open) return std::unexpected(model::ExchangeError::not_connected());
        ++script_->pings;
        return {};
    }
    net::WsReceived recv() override {
        if (script_->incoming.empty()) return std::optional<std::string>{};
        net::WsReceived item = std::move(script_->incoming.front());
        script_->incoming.pop_front();
        if (!item || !item->has_value()) script_->open = false;
        return item;
    }
    bool is_open() const override { return script_->open && !script_->closed_by_close; }
    std::expected<void, model::ExchangeError> close() override {
        script_->closed_by_close = true;
        return {};
    }
    bool has_delivered() const override { return script_->delivered; }

private:
    std::shared_ptr<ConnectionScript> script_;
    size_t attempts_ = 0;
};

struct ConnectorScript {
    // What each new connection starts as; a copy is made per connect.
    ConnectionScript next;
    std::optional<model::ExchangeError> fail_connect;  // every connect fails with it while set
    std::vector<std::string> urls;              // every connect, failed ones included
    std::vector<std::shared_ptr<ConnectionScript>> connections;  // the ones handed out, in order
};

class ScriptedConnector final : public net::WsConnector {
public:
    explicit ScriptedConnector(std::shared_ptr<ConnectorScript> script) : script_(std::move(script)) {}

    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view url) override {
        script_->urls.emplace_back(url);
        if (script_->fail_connect) return std::unexpected(*script_->fail_connect);
        auto connection = std::make_shared<ConnectionScript>(script_->next);
        connection->url = std::string(url);
        script_->connections.push_back(connection);
        return std::make_unique<ScriptedConnection>(connection);
    }

private:
    std::shared_ptr<ConnectorScript> script_;
};

}  // namespace tarvex::exchanges::testing
