#pragma once
// What a connection handle and its worker thread share. This is ALL they share: the incoming
// channel, the outgoing queue and the shutdown flag. The worker owns the socket and everything
// that serves it; the handle owns its `closed` state; texts move through the queues, never shared.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "tarvex/net/ws_connection.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net::detail {

// The error that ends a connection whose untaken messages went past `limits`.
model::ExchangeError backlog_overflow(const WsLimits& limits);
// The error that ends a connection on a message longer than `limits.message_bytes`: the
// message is unreadable, and what follows it cannot be trusted to continue a book.
model::ExchangeError message_too_long(const WsLimits& limits);

// Received messages, worker to handle, first-in, first-out. An item is a text, the end marker
// (no text) or the failure that ended the worker.
//
// What waits untaken is bounded (WsLimits): a host that stops polling a busy stream must not
// grow it without end. The text that would go past the bound is not taken; in its place comes a
// Network error that ends the connection, so the handle reads closed after every text before it
// and supervision opens a new connection. A text is never left out on its own.
class IncomingChannel {
public:
    explicit IncomingChannel(const WsLimits& limits = {}) : limits_(limits) {}

    // Worker side: false when the handle is gone or the channel overflowed, so the delivery
    // failed and the worker must end. Nothing is taken after the worker has released its end.
    bool deliver(WsReceived item) {
        std::lock_guard lock(mutex_);
        if (!accepting_locked()) return false;
        const bool delivered = push_locked(std::move(item));
        changed_.store(true, std::memory_order_release);
        return delivered;
    }
    // Worker side: several items at once, in order (a burst of messages read back to back);
    // `items` is left empty. False when the handle is gone or the channel overflowed.
    bool deliver_all(std::deque<WsReceived>& items) {
        std::lock_guard lock(mutex_);
        bool delivered = accepting_locked();
        for (auto& item : items) {
            if (!delivered) break;
            delivered = push_locked(std::move(item));
        }
        items.clear();
        changed_.store(true, std::memory_order_release);
        return delivered;
    }
    // Worker side: the worker has ended and will deliver nothing more.
    void release_sender() {
        std::lock_guard lock(mutex_);
        sender_open_ = false;
        changed_.store(true, std::memory_order_release);
    }

    // Handle side: moves everything waiting into `out` (which the handle has emptied) in one
    // step, so the handle takes the lock once per batch rather than once per message. Returns
    // whether the worker may still deliver: false only once it has released the sending end
    // and everything it delivered is in `out`.
    bool take_all(std::deque<WsReceived>& out) {
        // A host that polls an idle connection, or spins on a busy one, does not take the lock
        // (and so never holds up the worker) until there is something to take.
        if (!changed_.load(std::memory_order_acquire)) return true;
        // Never wait for the worker: while it is putting an item in, there is nothing to take yet.
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return true;
        out.swap(items_);
        waiting_bytes_ = 0;
        changed_.store(false, std::memory_order_relaxed);
        return sender_open_;
    }
    // Handle side: the handle is released; later deliveries fail.
    void release_receiver() {
        std::deque<WsReceived> dropped;
        std::lock_guard lock(mutex_);
        receiver_open_ = false;
        dropped.swap(items_);
        waiting_bytes_ = 0;
    }
    // Whether the handle has been released (its worker is finishing).
    bool receiver_released() {
        std::lock_guard lock(mutex_);
        return !receiver_open_;
    }

    // The bounds of this connection; the worker reads no message longer than `message_bytes`.
    const WsLimits& limits() const { return limits_; }

private:
    bool accepting_locked() const { return receiver_open_ && sender_open_ && !overflowed_; }
    // Appends `item` unless a text would take what waits past the bound; then the overflow error
    // goes in instead, and nothing more is taken.
    bool push_locked(WsReceived item) {
        const bool text = item && item->has_value();
        const size_t bytes = text ? (*item)->size() : 0;
        if (text && (items_.size() >= limits_.backlog_messages || bytes > limits_.backlog_bytes - waiting_bytes_)) {
            overflowed_ = true;
            items_.push_back(std::unexpected(backlog_overflow(limits_)));
            return false;
        }
        waiting_bytes_ += bytes;
        items_.push_back(std::move(item));
        return true;
    }

    const WsLimits limits_;
    std::mutex mutex_;
    std::deque<WsReceived> items_;
    size_t waiting_bytes_ = 0;  // the text bytes in `items_`
    bool overflowed_ = false;
    // Set with every delivery and the release of the sending end, cleared when the handle takes
    // everything; only ever changed under the lock.
    std::atomic<bool> changed_{false};
    bool sender_open_ = true;
    bool receiver_open_ = true;
};

// What the host queues for the worker to send: a text message, or a ping frame with an empty
// payload (a venue's keep-alive).
struct OutgoingFrame {
    enum class Kind : uint8_t { Text, Ping };
    Kind kind = Kind::Text;
    std::string text;
};

// Frames to send, handle to worker. Unbounded and first-in, first-out, pings in order with the
// texts. The worker waits on it through a wake-up it installs: a call that posts to the worker's
// own io_context, made by whichever side finds the worker waiting.
class OutgoingQueue {
public:
    enum class Next { Frame, Empty, Closed };

    // Handle side: false once the worker has let go of the queue (the frame is discarded).
    bool push(OutgoingFrame frame) {
        std::lock_guard lock(mutex_);
        if (!receiver_open_) return false;
        frames_.push_back(std::move(frame));
        wake_locked();
        return true;
    }
    // Handle side: the handle is released; a waiting worker wakes up.
    void release_sender() {
        std::lock_guard lock(mutex_);
        sender_open_ = false;
        wake_locked();
    }

    // Worker side: the wake-up to call when it waits. Installed before the first wait.
    void set_wake(std::function<void()> wake) {
        std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
    }
    // Worker side: the next frame, or `Closed` once the handle is released and every frame it
    // queued has been taken; otherwise `Empty`, and the next push or release wakes the worker.
    Next take_or_wait(OutgoingFrame& frame) {
        std::lock_guard lock(mutex_);
        if (!frames_.empty()) {
            frame = std::move(frames_.front());
            frames_.pop_front();
            return Next::Frame;
        }
        if (!sender_open_) return Next::Closed;
        waiting_ = true;
        return Next::Empty;
    }
    // Worker side: the worker has ended. Later pushes fail, and the wake-up (which refers to
    // the worker's io_context) is dropped before that io_context goes away.
    void release_receiver() {
        std::deque<OutgoingFrame> dropped;
        std::function<void()> wake;
        std::lock_guard lock(mutex_);
        receiver_open_ = false;
        waiting_ = false;
        dropped.swap(frames_);
        wake.swap(wake_);
    }

private:
    void wake_locked() {
        if (!waiting_ || !wake_) return;
        waiting_ = false;
        wake_();  // only posts; the worker runs the wake-up later on its own thread
    }

    std::mutex mutex_;
    std::deque<OutgoingFrame> frames_;
    std::function<void()> wake_;
    bool waiting_ = false;
    bool sender_open_ = true;
    bool receiver_open_ = true;
};

struct WsShared {
    explicit WsShared(const WsLimits& limits = {}) : incoming(limits) {}
    IncomingChannel incoming;
    OutgoingQueue outgoing;
    // Set by the handle's `close`, read by the worker before each of its waits; never cleared.
    // It carries no other data, so relaxed loads and stores are enough.
    std::atomic<bool> shutdown{false};
};

}  // namespace tarvex::net::detail
