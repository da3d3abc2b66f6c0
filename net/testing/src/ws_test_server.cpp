/*
 * Runs a WebSocket server on one background thread and gives test threads a blocking interface to
 * it. Commands go through send(), which posts them to the server thread, where the latest upgraded
 * session queues them. Results come back through Shared: sessions add records and frames under its
 * mutex and signal changed, and the wait and query methods read them under the same mutex. A test
 * should wait for its connection before pushing, since a command that finds no live session is
 * dropped.
 */
#include "tarvex/net/testing/ws_test_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <thread>

#include "ws_test_session.hpp"

namespace tarvex::net::testing {

using server_detail::Command;
using server_detail::tcp;

struct WsTestServer::Impl {
    explicit Impl(const std::optional<TestCertificates>& certificates)
        : acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        if (certificates) {
            // Sessions get this context by reference, so it is filled before the first accept and
            // kept as long as the server. The authority is not loaded here; a client has to be
            // given ca_pem itself.
            tls.emplace(boost::asio::ssl::context::tls_server);
            tls->use_certificate_chain(boost::asio::buffer(certificates->server_cert_pem));
            tls->use_private_key(boost::asio::buffer(certificates->server_key_pem), boost::asio::ssl::context::pem);
        }
        // These steps come before the thread starts: port can then be read without a lock, and
        // run() finds work to wait for.
        port = acceptor.local_endpoint().port();
        accept();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl() {
        // Sockets are used on the server thread, so closing them is posted there. The loop is not
        // stopped: run() returns once no operations are left, and join() waits for that.
        boost::asio::post(io, [this] {
            boost::system::error_code ignored;
            acceptor.close(ignored);
            for (auto& weak : connections) {
                if (auto connection = weak.lock()) connection->shutdown();
            }
        });
        thread.join();
    }

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            auto upgraded = [this](std::shared_ptr<server_detail::Connection> connection) { latest = connection; };
            // Only weak pointers are kept, as sessions are owned by their pending handlers;
            // entries that have expired are skipped at shutdown.
            connections.push_back(tls ? server_detail::start_tls_session(*shared, upgraded, std::move(socket), *tls)
                                      : server_detail::start_plain_session(*shared, upgraded, std::move(socket)));
            accept();
        });
    }

    void send(Command command) {
        boost::asio::post(io, [this, command = std::move(command)]() mutable {
            // The connection is looked up when the command runs, not when it is pushed.
            if (auto connection = latest.lock()) connection->command(std::move(command));
        });
    }

    template <class Predicate>
    bool wait(std::chrono::milliseconds timeout, Predicate done) {
        // done is called with the mutex held, so it must not lock it again. False means the
        // timeout passed with done still not holding.
        std::unique_lock lock(shared->mutex);
        return shared->changed.wait_for(lock, timeout, done);
    }

    // The caller must hold the mutex for as long as it uses the result. With two records, no index
    // gives the second, index 0 the first and index 2 null.
    const server_detail::Record* pick(std::optional<size_t> index) const {
        if (shared->records.empty()) return nullptr;
        if (!index) return shared->records.back().get();
        return *index < shared->records.size() ? shared->records[*index].get() : nullptr;
    }

    // Only touched on the server thread, after construction.
    boost::asio::io_context io{1};
    std::optional<boost::asio::ssl::context> tls;
    tcp::acceptor acceptor;
    std::vector<std::weak_ptr<server_detail::Connection>> connections;
    std::weak_ptr<server_detail::Connection> latest;
    uint16_t port = 0;
    // Shared with the test thread.
    std::shared_ptr<server_detail::Shared> shared = std::make_shared<server_detail::Shared>();
    std::thread thread;
};

WsTestServer::WsTestServer() : impl_(std::make_unique<Impl>(std::nullopt)) {}
WsTestServer::WsTestServer(const TestCertificates& certificates) : impl_(std::make_unique<Impl>(certificates)) {}
WsTestServer::~WsTestServer() = default;

uint16_t WsTestServer::port() const { return impl_->port; }

std::string WsTestServer::url(std::string_view target) const {
    return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(target);
}

void WsTestServer::refuse_upgrades(bool refuse) {
    // A session reads the flag once its request has arrived, so handshakes past that point are not
    // affected.
    impl_->shared->update([&] { impl_->shared->refuse = refuse; });
}

void WsTestServer::push_text(std::string text) { impl_->send({Command::Kind::Text, std::move(text)}); }
void WsTestServer::push_binary(std::string bytes) { impl_->send({Command::Kind::Binary, std::move(bytes)}); }
void WsTestServer::push_ping(std::string payload) { impl_->send({Command::Kind::Ping, std::move(payload)}); }
void WsTestServer::push_raw(std::string bytes) { impl_->send({Command::Kind::Raw, std::move(bytes)}); }
void WsTestServer::close_connection() { impl_->send({Command::Kind::Close, {}}); }
// Drop takes its turn in the session's queue, after the frames pushed before it.
void WsTestServer::drop_connection() { impl_->send({Command::Kind::Drop, {}}); }

bool WsTestServer::wait_for_connections(size_t count, std::chrono::milliseconds timeout) {
    return impl_->wait(timeout, [&] { return impl_->shared->records.size() >= count; });
}
bool WsTestServer::wait_for_refusals(size_t count, std::chrono::milliseconds timeout) {
    return impl_->wait(timeout, [&] { return impl_->shared->refused >= count; });
}
bool WsTestServer::wait_for_frames(size_t count, std::chrono::milliseconds timeout) {
    const auto& records = impl_->shared->records;
    // The latest record is looked up at each check, so an upgrade during the wait moves the wait
    // to the new connection.
    return impl_->wait(timeout, [&] { return !records.empty() && records.back()->frames.size() >= count; });
}
bool WsTestServer::wait_for_end(std::chrono::milliseconds timeout) {
    const auto& records = impl_->shared->records;
    return impl_->wait(timeout, [&] { return !records.empty() && records.back()->ended; });
}

size_t WsTestServer::connections() const {
    std::lock_guard lock(impl_->shared->mutex);
    return impl_->shared->records.size();
}

std::vector<ReceivedFrame> WsTestServer::frames(std::optional<size_t> index) const {
    std::lock_guard lock(impl_->shared->mutex);
    const auto* record = impl_->pick(index);
    // No connection, or an index out of range, gives an empty result and not an error.
    return record ? record->frames : std::vector<ReceivedFrame>{};
}

std::vector<std::pair<std::string, std::string>> WsTestServer::handshake_headers(std::optional<size_t> index) const {
    std::lock_guard lock(impl_->shared->mutex);
    const auto* record = impl_->pick(index);
    return record ? record->headers : std::vector<std::pair<std::string, std::string>>{};
}

std::vector<std::string> WsTestServer::upgrade_targets() const {
    std::lock_guard lock(impl_->shared->mutex);
    std::vector<std::string> targets;
    for (const auto& record : impl_->shared->records) targets.push_back(record->target);
    return targets;
}

}  // namespace tarvex::net::testing
