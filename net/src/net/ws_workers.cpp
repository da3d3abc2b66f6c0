#include "net/ws_workers.hpp"

#include <openssl/ssl.h>

#include <cstdlib>
#include <utility>

namespace tarvex::net::detail {

namespace {

// Long enough for a released worker to write its Close frame or give up a step at its deadline
// on a loopback peer, short enough that a process never hangs at exit on a distant one.
constexpr std::chrono::milliseconds exit_grace{2000};

void join_at_exit() { WsWorkers::instance().join_released(exit_grace); }

}  // namespace

WsWorkers& WsWorkers::instance() {
    static WsWorkers* const workers = [] {
        auto* created = new WsWorkers;
        // OpenSSL cleans up at exit too, and a worker that ends after that cleanup leaves its
        // thread's OpenSSL state behind. Exit handlers run in reverse order of registration, so
        // OpenSSL registers its handler first and the workers are joined before it runs.
        OPENSSL_init_ssl(0, nullptr);
        std::atexit(join_at_exit);
        return created;
    }();
    return *workers;
}

void WsWorkers::start(const std::shared_ptr<WsShared>& shared, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    join_ended_locked();
    const uint64_t id = next_id_++;
    // The entry exists before the thread does, so the thread always finds it when it ends; the
    // lock held here keeps it from looking before the thread is stored.
    Worker& worker = workers_[id];
    worker.shared = shared;
    try {
        worker.thread = std::thread([this, id, body = std::move(body)] {
            body();
            std::lock_guard ending(mutex_);
            workers_.at(id).ended = true;
            ended_.notify_all();
        });
    } catch (...) {
        workers_.erase(id);
        throw;
    }
}

size_t WsWorkers::join_released(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        join_ended_locked();
        if (!released_running_locked()) break;
        if (ended_.wait_until(lock, deadline) == std::cv_status::timeout) {
            join_ended_locked();
            break;
        }
    }
    return workers_.size();
}

// An ended worker's thread has nothing left to do but return, so joining it takes no time.
void WsWorkers::join_ended_locked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->second.ended) {
            ++it;
            continue;
        }
        it->second.thread.join();
        it = workers_.erase(it);
    }
}

bool WsWorkers::released_running_locked() const {
    for (const auto& [id, worker] : workers_) {
        const auto shared = worker.shared.lock();
        if (!worker.ended && (!shared || shared->incoming.receiver_released())) return true;
    }
    return false;
}

}  // namespace tarvex::net::detail
