#pragma once
// The connection workers of the process. Each runs on a thread of its own and ends by itself
// (nothing waits for it while it serves); the registry keeps the threads so that the ones that
// have ended are joined, and so that the process, as it exits, waits a bounded time for the
// workers whose handles were released, instead of cutting them off half torn down.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "net/ws_shared.hpp"

namespace tarvex::net::detail {

class WsWorkers {
public:
    // The registry of the process, created on first use and never destroyed (workers still
    // running at exit use it when they end).
    static WsWorkers& instance();

    // Runs `body` on a new thread for the connection that `shared` belongs to. Throws
    // std::system_error when the thread cannot start.
    void start(const std::shared_ptr<WsShared>& shared, std::function<void()> body);

    // Joins the workers that have ended, and waits up to `timeout` for the workers whose
    // handles are released to end; returns the number still running.
    size_t join_released(std::chrono::milliseconds timeout);

private:
    struct Worker {
        std::thread thread;
        std::weak_ptr<WsShared> shared;
        bool ended = false;
    };

    WsWorkers() = default;
    void join_ended_locked();
    bool released_running_locked() const;

    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<uint64_t, Worker> workers_;
    uint64_t next_id_ = 0;
};

}  // namespace tarvex::net::detail
