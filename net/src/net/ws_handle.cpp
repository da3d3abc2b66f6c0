#include "net/ws_handle.hpp"

namespace tarvex::net::detail {

WsHandle::~WsHandle() {
    // In field order: the incoming channel first, so a worker woken by the closed queue
    // cannot deliver a message it takes meanwhile, and ends without a Close frame then.
    shared_->incoming.release_receiver();
    shared_->outgoing.release_sender();
}

std::expected<void, model::ExchangeError> WsHandle::send(std::string_view text) {
    // Neither `closed_` nor the shutdown flag matters: a send succeeds while the worker holds
    // the queue.
    if (!shared_->outgoing.push({OutgoingFrame::Kind::Text, std::string(text)})) {
        return std::unexpected(model::ExchangeError::not_connected());
    }
    return {};
}

std::expected<void, model::ExchangeError> WsHandle::send_ping() {
    if (!shared_->outgoing.push({OutgoingFrame::Kind::Ping, {}})) return std::unexpected(model::ExchangeError::not_connected());
    return {};
}

WsReceived WsHandle::recv() {
    if (taken_.empty()) {
        const bool worker_running = shared_->incoming.take_all(taken_);
        if (taken_.empty()) {
            if (!worker_running) closed_ = true;
            return std::optional<std::string>{};
        }
    }
    WsReceived item = std::move(taken_.front());
    taken_.pop_front();
    if (!item || !item->has_value()) {
        closed_ = true;
    } else {
        delivered_ = true;
    }
    return item;
}

bool WsHandle::is_open() const {
    return !closed_ && !shared_->shutdown.load(std::memory_order_relaxed);
}

std::expected<void, model::ExchangeError> WsHandle::close() {
    shared_->shutdown.store(true, std::memory_order_relaxed);
    return {};
}

}  // namespace tarvex::net::detail
