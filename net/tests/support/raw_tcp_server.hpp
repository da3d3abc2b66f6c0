#pragma once
// A TCP server of the tests' own on 127.0.0.1 at an ephemeral port that speaks no protocol by
// itself: every accepted connection runs a script of plain socket steps (read up to a marker,
// write, write a byte at a time, pause, hold the connection open, close). Tests build from it
// the peers that misbehave: one that never answers, one that trickles, one that floods, one that
// closes only half of what it should. Plain POSIX sockets and threads; every step gives up when
// the server stops, so destroying the server never hangs on a script.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tarvex::net::testing {

// One accepted connection, as a script sees it. Every step returns false once the peer has gone
// or the server is stopping, so a script simply returns then.
class RawPeer {
public:
    RawPeer(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    // Reads until `marker` has arrived and returns everything read so far (bytes after the
    // marker included); none when the peer closed first or the server stops.
    std::optional<std::string> read_until(std::string_view marker) {
        std::string got;
        char chunk[4096];
        while (got.find(marker) == std::string::npos) {
            if (!wait_for(POLLIN)) return std::nullopt;
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }

    // Reads whatever has arrived (waiting for at least one byte); none when the peer closed or
    // the server stops.
    std::optional<std::string> read_some() {
        char chunk[4096];
        if (!wait_for(POLLIN)) return std::nullopt;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return std::nullopt;
        return std::string(chunk, static_cast<size_t>(n));
    }

    // Writes every byte, waiting while the client does not read.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (!wait_for(POLLOUT)) return false;
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), send_flags);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // One byte, then a pause, and so on: a peer that keeps making progress, slowly.
    bool trickle(std::string_view bytes, std::chrono::milliseconds gap) {
        for (char byte : bytes) {
            if (!write(std::string_view(&byte, 1)) || !pause(gap)) return false;
        }
        return true;
    }

    // Waits `span`; false when the server stops meanwhile.
    bool pause(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_.load()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stopping_.load();
    }

    // Keeps the connection open without reading anything, until the server stops: the client's
    // writes pile up in the socket buffers. Whatever the client sends is left unread.
    void hold_without_reading() {
        while (pause(std::chrono::milliseconds(50))) {
        }
    }

    // Keeps the connection open, reading and dropping whatever comes, until the client closes
    // its side or the server stops. Returns whether the client closed.
    bool hold_reading() {
        char chunk[4096];
        for (;;) {
            if (!wait_for(POLLIN)) return false;
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n == 0) return true;
            if (n < 0 && errno != EINTR && errno != EAGAIN) return true;
        }
    }

    // Waits in short slices until the socket is ready for `events` (POLLIN, POLLOUT); false
    // on stop or error.
    bool wait_for(short events) {
        for (;;) {
            if (stopping_.load()) return false;
            pollfd p{fd_, events, 0};
            const int ready = ::poll(&p, 1, 20);
            if (ready < 0 && errno != EINTR) return false;
            if (ready > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    int fd() const { return fd_; }

private:
#ifdef MSG_NOSIGNAL
    static constexpr int send_flags = MSG_NOSIGNAL;
#else
    static constexpr int send_flags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif

    int fd_;
    const std::atomic<bool>& stopping_;
};

class RawTcpServer {
public:
    using Script = std::function<void(RawPeer&)>;

    // Listens at once; each accepted connection runs `script` on a thread of its own and is
    // closed when the script returns.
    explicit RawTcpServer(Script script, int backlog = 64) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, backlog) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    // Stops every script (their steps give up within a few milliseconds), then closes every
    // connection.
    ~RawTcpServer() {
        stopping_.store(true);
        acceptor_.join();
        for (auto& connection : connections_) connection.thread.join();
        ::close(listener_);
    }

    RawTcpServer(const RawTcpServer&) = delete;
    RawTcpServer& operator=(const RawTcpServer&) = delete;

    uint16_t port() const { return port_; }
    // scheme://127.0.0.1:port + path
    std::string url(std::string_view scheme, std::string_view path = "/") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    size_t accepted() const {
        std::lock_guard lock(mutex_);
        return accepted_;
    }
    // Scripts that have returned (their connections are closed).
    size_t finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    bool wait_for_finished(size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
    }

private:
    struct Connection {
        std::thread thread;
    };

    // Accepts without blocking for long, so that a stop is noticed at once. A script runs only
    // while the listener is being served: connections beyond the backlog simply wait.
    void accept_loop() {
        while (!stopping_.load()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
#ifdef SO_NOSIGPIPE
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
            {
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
            connections_.push_back(Connection{std::thread([this, fd] {
                RawPeer peer(fd, stopping_);
                script_(peer);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
                std::lock_guard lock(mutex_);
                ++finished_;
                changed_.notify_all();
            })});
        }
    }

    Script script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    size_t accepted_ = 0;
    size_t finished_ = 0;
    std::list<Connection> connections_;  // only the acceptor thread adds, before the destructor joins it
    std::thread acceptor_;
};

}  // namespace tarvex::net::testing
