/*
 * Serves one connection as a chain of asynchronous steps: a TLS handshake if there is one, reading
 * the upgrade request, then refusing or accepting it. After that two loops run side by side:
 * read() records incoming messages and pump() carries out queued commands one at a time. The
 * session's own state needs no lock because it stays on the server thread; what the test thread
 * can see is changed through Shared::update(). A failing step leads to end(), and the session is
 * freed when its last handler is gone.
 */
#pragma once
// One upgraded connection of the WebSocket test server, over plain TCP or TLS. Included by the
// two units that instantiate it, one per transport.
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <type_traits>

#include "ws_test_session.hpp"

namespace tarvex::net::testing::server_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using beast::error_code;

template <bool Tls>
class Session final : public Connection, public std::enable_shared_from_this<Session<Tls>> {
    using Ws = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                  websocket::stream<beast::tcp_stream>>;

public:
    template <class... Args>
    Session(Shared& shared, UpgradeHook on_upgraded, Args&&... args)
        : shared_(shared), on_upgraded_(std::move(on_upgraded)), ws_(std::forward<Args>(args)...) {}

    void start() {
        // The choice must be made at compile time, since a plain TCP stream has no
        // async_handshake.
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
        // The request is read here and not by the WebSocket stream, so that it can be recorded, or
        // refused before any upgrade.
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
            // refusal_ is a member because the response must stay alive until the write completes.
            // The refusal is counted after the write, whether or not it succeeded.
            http::async_write(ws_.next_layer(), refusal_, [self = this->shared_from_this()](error_code, size_t) {
                self->shared_.update([&] { ++self->shared_.refused; });
                self->end();
            });
            return;
        }
        // The record is filled now but joins shared_.records only in on_accept, so a failed
        // upgrade does not count as a connection.
        record_ = std::make_shared<Record>();
        record_->target = std::string(request_.target());
        for (const auto& field : request_) record_->headers.emplace_back(field.name_string(), field.value());
        // Control frames are seen here as they arrive, so a client that shuts its socket right
        // after its Close frame still has that frame recorded.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            // Capturing plain this is enough, as ws_ is a member and holds the callback; a
            // shared_ptr here would make the session keep itself alive.
            if (kind == websocket::frame_type::pong) {
                shared_.update([&] { record_->frames.push_back({ReceivedFrame::Kind::Pong, std::string(payload)}); });
            } else if (kind == websocket::frame_type::ping) {
                // The server's stream answers it with a pong of its own.
                shared_.update([&] { record_->frames.push_back({ReceivedFrame::Kind::Ping, std::string(payload)}); });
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
        // The hook has already made this session the latest one, so a command pushed after
        // wait_for_connections() sees this record will reach it.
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
        // Beast appends to the buffer, so without this the messages "a" and "b" would be recorded
        // as "a" and "ab".
        buffer_.consume(buffer_.size());
        shared_.update([&] { record_->frames.push_back({kind, std::move(payload)}); });
        // A read is kept pending even when no message is due, because Beast handles incoming
        // pings, pongs and Close frames during reads.
        read();
    }

    void pump() {
        // Beast allows no overlapping message writes on a stream, so a command waits until done
        // clears writing_ and calls pump() again.
        if (!open_ || ended_ || writing_ || commands_.empty()) return;
        Command next = std::move(commands_.front());
        commands_.pop_front();
        writing_ = true;
        // The asynchronous write only refers to these bytes, so they live in a member until it
        // completes.
        data_ = std::move(next.data);
        // The defaulted size lets ping and close share this handler, as they report only an error
        // code.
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
                // A control frame carries at most 125 bytes of payload, so a ping must fit in
                // that.
                return ws_.async_ping(websocket::ping_data(data_.data(), data_.size()),
                                      [done](error_code ec) { done(ec); });
            case Command::Kind::Raw:
                // Writing below the WebSocket layer adds no frame header; with TLS the bytes are
                // still encrypted.
                return asio::async_write(ws_.next_layer(), asio::buffer(data_), done);
            case Command::Kind::Close:
                return ws_.async_close(websocket::close_code::normal, [done](error_code ec) { done(ec); });
            case Command::Kind::Drop:
                return end();
        }
    }

    void end() {
        // Closing the socket makes pending operations fail, and their handlers call end() again;
        // only the first call acts.
        if (ended_) return;
        ended_ = true;
        // A connection that was refused or failed before its upgrade has no record to mark.
        if (record_) shared_.update([&] { record_->ended = true; });
        error_code ignored;
        // The TCP socket is shut directly, so this step sends neither a Close frame nor a TLS
        // closing alert.
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    Shared& shared_;
    UpgradeHook on_upgraded_;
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

}  // namespace tarvex::net::testing::server_detail
