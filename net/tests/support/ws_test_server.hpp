#pragma once
// A WebSocket server of the tests' own, on 127.0.0.1 at an ephemeral port, plain or over TLS.
// It records what each connection receives (texts, binaries, pongs, the client's Close frame and
// the handshake's headers) and, on command, pushes text, binary, gzip and ping frames, closes,
// drops the connection, or refuses upgrades. Header-only, so that adapter tests and benchmarks
// can use it too. Every wait it offers is bounded.
#include <zlib.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_certificates.hpp"

namespace tarvex::net::testing {

using namespace std::chrono_literals;

struct ReceivedFrame {
    enum class Kind { Text, Binary, Pong, Close };
    Kind kind;
    // The message or pong payload; for Close the status code in decimal, empty when the frame
    // carried none.
    std::string payload;
    friend bool operator==(const ReceivedFrame&, const ReceivedFrame&) = default;
};

// Gzip data (one member) of `text`, as venues that compress their streams send it.
inline std::string gzip(std::string_view text) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// `count` unmasked server text frames of `text`, back to back: written in one go, they reach
// the client much faster than one write per message.
inline std::string text_frames(std::string_view text, size_t count) {
    std::string header(1, '\x81');
    const uint64_t n = text.size();
    if (n < 126) {
        header.push_back(static_cast<char>(n));
    } else if (n < 65536) {
        header.push_back(static_cast<char>(126));
        header.push_back(static_cast<char>(n >> 8));
        header.push_back(static_cast<char>(n & 0xFF));
    } else {
        header.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    std::string out;
    out.reserve((header.size() + text.size()) * count);
    for (size_t i = 0; i < count; ++i) out.append(header).append(text);
    return out;
}

namespace server_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;

// What one upgraded connection has seen; written on the server thread, read by the test.
struct Record {
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<ReceivedFrame> frames;
    bool ended = false;
};

// Between the test thread and the server thread.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Record>> records;  // one per upgraded connection, in order
    size_t refused = 0;
    bool refuse = false;

    template <class F>
    void update(F&& f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }
};

struct Command {
    enum class Kind { Text, Binary, Ping, Raw, Close, Drop };
    Kind kind;
    std::string data;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual void command(Command command) = 0;
    virtual void shutdown() = 0;
};

template <bool Tls>
class Session final : public Connection, public std::enable_shared_from_this<Session<Tls>> {
    using Ws = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                  websocket::stream<beast::tcp_stream>>;

public:
    template <class... Args>
    Session(Shared& shared, std::function<void(std::shared_ptr<Connection>)> on_upgraded, Args&&... args)
        : shared_(shared), on_upgraded_(std::move(on_upgraded)), ws_(std::forward<Args>(args)...) {}

    void start() {
        if constexpr (Tls) {
            ws_.next_layer().async_handshake(ssl::stream_base::server,
                                             [self = this->shared_from_this()](error_code ec) {
                                                 if (ec) return self->end();
                                                 self->read_request();
                                             });
        } else {
            read_request();
        }
    }

    void command(Command command) override {
        commands_.push_back(std::move(command));
        pump();
    }

    void shutdown() override { end(); }

private:
    void read_request() {
        http::async_read(ws_.next_layer(), http_buffer_, request_,
                         [self = this->shared_from_this()](error_code ec, size_t) { self->on_request(ec); });
    }

    void on_request(error_code ec) {
        if (ec) return end();
        bool refuse = false;
        {
            std::lock_guard lock(shared_.mutex);
            refuse = shared_.refuse;
        }
        if (refuse) {
            refusal_ = http::response<http::string_body>(http::status::forbidden, 11);
            refusal_.set(http::field::content_length, "0");
            http::async_write(ws_.next_layer(), refusal_, [self = this->shared_from_this()](error_code, size_t) {
                self->shared_.update([&] { ++self->shared_.refused; });
                self->end();
            });
            return;
        }
        record_ = std::make_shared<Record>();
        for (const auto& field : request_) record_->headers.emplace_back(field.name_string(), field.value());
        // Control frames are seen here as they arrive, so a client that shuts its socket right
        // after its Close frame still has that frame recorded.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind == websocket::frame_type::pong) {
                shared_.update([&] { record_->frames.push_back({ReceivedFrame::Kind::Pong, std::string(payload)}); });
            } else if (kind == websocket::frame_type::close) {
                const auto code = ws_.reason().code;
                std::string text = code == websocket::close_code::none ? "" : std::to_string(code);
                shared_.update([&] { record_->frames.push_back({ReceivedFrame::Kind::Close, std::move(text)}); });
            }
        });
        ws_.async_accept(request_, [self = this->shared_from_this()](error_code ec) { self->on_accept(ec); });
    }

    void on_accept(error_code ec) {
        if (ec) return end();
        open_ = true;
        on_upgraded_(this->shared_from_this());
        shared_.update([&] { shared_.records.push_back(record_); });
        read();
        pump();
    }

    void read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(error_code ec) {
        if (ec) return end();
        const auto kind = ws_.got_text() ? ReceivedFrame::Kind::Text : ReceivedFrame::Kind::Binary;
        std::string payload = beast::buffers_to_string(buffer_.cdata());
        buffer_.consume(buffer_.size());
        shared_.update([&] { record_->frames.push_back({kind, std::move(payload)}); });
        read();
    }

    void pump() {
        if (!open_ || ended_ || writing_ || commands_.empty()) return;
        Command next = std::move(commands_.front());
        commands_.pop_front();
        writing_ = true;
        data_ = std::move(next.data);
        auto done = [self = this->shared_from_this()](error_code ec, size_t = 0) {
            self->writing_ = false;
            if (ec) return self->end();
            self->pump();
        };
        switch (next.kind) {
            case Command::Kind::Text:
                ws_.text(true);
                return ws_.async_write(asio::buffer(data_), done);
            case Command::Kind::Binary:
                ws_.binary(true);
                return ws_.async_write(asio::buffer(data_), done);
            case Command::Kind::Ping:
                return ws_.async_ping(websocket::ping_data(data_.data(), data_.size()),
                                      [done](error_code ec) { done(ec); });
            case Command::Kind::Raw:
                return asio::async_write(ws_.next_layer(), asio::buffer(data_), done);
            case Command::Kind::Close:
                return ws_.async_close(websocket::close_code::normal, [done](error_code ec) { done(ec); });
            case Command::Kind::Drop:
                return end();
        }
    }

    void end() {
        if (ended_) return;
        ended_ = true;
        if (record_) shared_.update([&] { record_->ended = true; });
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    Shared& shared_;
    std::function<void(std::shared_ptr<Connection>)> on_upgraded_;
    Ws ws_;
    beast::flat_buffer http_buffer_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> refusal_;
    std::shared_ptr<Record> record_;
    std::deque<Command> commands_;
    std::string data_;
    bool open_ = false;
    bool writing_ = false;
    bool ended_ = false;
};

}  // namespace server_detail

class WsTestServer {
public:
    // A plain (ws) server.
    WsTestServer() : WsTestServer(std::nullopt) {}
    // A TLS (wss) server presenting the certificate and key of `certificates`.
    explicit WsTestServer(const TestCertificates& certificates) : WsTestServer(std::optional(certificates)) {}

    ~WsTestServer() {
        boost::asio::post(io_, [this] {
            error_code ignored;
            acceptor_.close(ignored);
            for (auto& weak : connections_) {
                if (auto connection = weak.lock()) connection->shutdown();
            }
        });
        thread_.join();
    }

    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    uint16_t port() const { return port_; }
    // ws://127.0.0.1:PORT followed by `target` (or wss:// for a TLS server).
    std::string url(std::string_view target = "/") const {
        return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + std::string(target);
    }

    // While set, every handshake is answered with 403 Forbidden and the connection is closed.
    void refuse_upgrades(bool refuse) {
        shared_->update([&] { shared_->refuse = refuse; });
    }

    // The commands below go to the latest upgraded connection and are carried out in order.
    void push_text(std::string text) { send({Command::Kind::Text, std::move(text)}); }
    void push_binary(std::string bytes) { send({Command::Kind::Binary, std::move(bytes)}); }
    void push_gzip(std::string_view text) { push_binary(gzip(text)); }
    void push_ping(std::string payload) { send({Command::Kind::Ping, std::move(payload)}); }
    // `count` copies of a small text, as one write of ready-made frames.
    void push_text_burst(std::string_view text, size_t count) { push_raw(text_frames(text, count)); }
    // Bytes written as they are, after the frames queued before them (ready-made frames).
    void push_raw(std::string bytes) { send({Command::Kind::Raw, std::move(bytes)}); }
    // A Close frame with status 1000 (normal); the socket goes when the client answers.
    void close_connection() { send({Command::Kind::Close, {}}); }
    // The TCP connection is shut without a Close frame.
    void drop_connection() { send({Command::Kind::Drop, {}}); }

    // Waits, at most `timeout`, until `count` connections have been upgraded in all.
    bool wait_for_connections(size_t count, std::chrono::milliseconds timeout = 5s) {
        return wait(timeout, [&] { return shared_->records.size() >= count; });
    }
    bool wait_for_refusals(size_t count, std::chrono::milliseconds timeout = 5s) {
        return wait(timeout, [&] { return shared_->refused >= count; });
    }
    // Waits until the latest connection has received `count` frames.
    bool wait_for_frames(size_t count, std::chrono::milliseconds timeout = 5s) {
        return wait(timeout, [&] { return !shared_->records.empty() && shared_->records.back()->frames.size() >= count; });
    }
    // Waits until the latest connection has ended.
    bool wait_for_end(std::chrono::milliseconds timeout = 5s) {
        return wait(timeout, [&] { return !shared_->records.empty() && shared_->records.back()->ended; });
    }

    size_t connections() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->records.size();
    }
    // What the latest connection (or connection `index`, in upgrade order) has received.
    std::vector<ReceivedFrame> frames(std::optional<size_t> index = std::nullopt) const {
        std::lock_guard lock(shared_->mutex);
        const auto* record = pick(index);
        return record ? record->frames : std::vector<ReceivedFrame>{};
    }
    std::vector<std::pair<std::string, std::string>> handshake_headers(std::optional<size_t> index = std::nullopt) const {
        std::lock_guard lock(shared_->mutex);
        const auto* record = pick(index);
        return record ? record->headers : std::vector<std::pair<std::string, std::string>>{};
    }

private:
    using Command = server_detail::Command;
    using error_code = server_detail::error_code;
    using tcp = server_detail::tcp;
    template <bool Tls>
    using Session = server_detail::Session<Tls>;

    explicit WsTestServer(std::optional<TestCertificates> certificates)
        : acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        if (certificates) {
            tls_.emplace(boost::asio::ssl::context::tls_server);
            tls_->use_certificate_chain(boost::asio::buffer(certificates->server_cert_pem));
            tls_->use_private_key(boost::asio::buffer(certificates->server_key_pem), boost::asio::ssl::context::pem);
        }
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    void accept() {
        acceptor_.async_accept([this](error_code ec, tcp::socket socket) {
            if (ec) return;
            auto upgraded = [this](std::shared_ptr<server_detail::Connection> connection) { latest_ = connection; };
            std::shared_ptr<server_detail::Connection> connection;
            if (tls_) {
                auto session = std::make_shared<Session<true>>(*shared_, upgraded, std::move(socket), *tls_);
                session->start();
                connection = session;
            } else {
                auto session = std::make_shared<Session<false>>(*shared_, upgraded, std::move(socket));
                session->start();
                connection = session;
            }
            connections_.push_back(connection);
            accept();
        });
    }

    void send(Command command) {
        boost::asio::post(io_, [this, command = std::move(command)]() mutable {
            if (auto connection = latest_.lock()) connection->command(std::move(command));
        });
    }

    template <class Predicate>
    bool wait(std::chrono::milliseconds timeout, Predicate done) {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, timeout, done);
    }

    const server_detail::Record* pick(std::optional<size_t> index) const {
        if (shared_->records.empty()) return nullptr;
        if (!index) return shared_->records.back().get();
        return *index < shared_->records.size() ? shared_->records[*index].get() : nullptr;
    }

    // Only touched on the server thread, after construction.
    boost::asio::io_context io_{1};
    std::optional<boost::asio::ssl::context> tls_;
    tcp::acceptor acceptor_;
    std::vector<std::weak_ptr<server_detail::Connection>> connections_;
    std::weak_ptr<server_detail::Connection> latest_;
    uint16_t port_ = 0;
    // Shared with the test thread.
    std::shared_ptr<server_detail::Shared> shared_ = std::make_shared<server_detail::Shared>();
    std::thread thread_;
};

}  // namespace tarvex::net::testing
