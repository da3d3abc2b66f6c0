#pragma once
// The connection handle that NetConnector returns. Every operation returns at once: the handle
// only touches the queues and the flag it shares with its worker (ws_shared.hpp).
#include <deque>
#include <memory>

#include "net/ws_shared.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::net::detail {

class WsHandle final : public WsConnection {
public:
    explicit WsHandle(std::shared_ptr<WsShared> shared) : shared_(std::move(shared)) {}
    // Releasing the handle closes both queue ends: the worker's next delivery fails, and a
    // waiting worker wakes, sends a Close frame and ends. Never joins the worker.
    ~WsHandle() override;

    WsHandle(const WsHandle&) = delete;
    WsHandle& operator=(const WsHandle&) = delete;

    std::expected<void, model::ExchangeError> send(std::string_view text) override;
    std::expected<void, model::ExchangeError> send_ping() override;
    WsReceived recv() override;
    bool is_open() const override;
    std::expected<void, model::ExchangeError> close() override;
    bool has_delivered() const override { return delivered_; }

private:
    std::shared_ptr<WsShared> shared_;
    // Items already taken from the channel in one batch, handed out one per `recv`.
    std::deque<WsReceived> taken_;
    // Set when `recv` reaches the end marker, an error item or the worker's release of the
    // channel; never cleared. Belongs to the handle alone.
    bool closed_ = false;
    bool delivered_ = false;
};

}  // namespace tarvex::net::detail
