#pragma once
// An HTTP/1.1 server of the tests' own on 127.0.0.1 at an ephemeral port. It answers each request
// with the next scripted reply (status, raw header bytes, body, stalls before the head and inside
// the body), records what it received and on which connection, and stops when it is destroyed.
// Header-only, so any folder's tests can use it with this folder's tests/ on their include path.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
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
#include <utility>
#include <vector>

namespace tarvex::net::testing {

struct ScriptedReply {
    uint16_t status = 200;
    std::string reason = "OK";
    // Written byte for byte, in order, after the status line.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Adds "Content-Length" for the whole body unless the script frames the body itself.
    bool content_length = true;
    // Waits this long after the request before writing the head.
    std::chrono::milliseconds delay_before_head{0};
    // With a stall: writes this many body bytes, then waits before writing the rest.
    size_t body_bytes_before_stall = 0;
    std::chrono::milliseconds stall_in_body{0};
    // Closes the connection after the reply instead of keeping it alive.
    bool close_connection = false;

    ScriptedReply& with_status(uint16_t code, std::string text = "OK") {
        status = code;
        reason = std::move(text);
        return *this;
    }
    ScriptedReply& with_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    ScriptedReply& with_body(std::string text) {
        body = std::move(text);
        return *this;
    }
    ScriptedReply& without_content_length() {
        content_length = false;
        return *this;
    }
    ScriptedReply& with_delay_before_head(std::chrono::milliseconds delay) {
        delay_before_head = delay;
        return *this;
    }
    ScriptedReply& with_stall_in_body(size_t bytes_first, std::chrono::milliseconds stall) {
        body_bytes_before_stall = bytes_first;
        stall_in_body = stall;
        return *this;
    }
    ScriptedReply& closing() {
        close_connection = true;
        return *this;
    }
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    // Names as they arrived on the wire (case kept), in arrival order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t connection = 0;  // 1 for the first accepted connection, 2 for the next, ...

    // The values of every header of this name (compared without regard to case), in order.
    std::vector<std::string> values_of(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& [n, v] : headers)
            if (boost::beast::iequals(n, name)) out.push_back(v);
        return out;
    }
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LoopbackHttpServer() {
        io_.stop();
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(std::string_view path_and_query) const { return base_url() + std::string(path_and_query); }

    // Replies are used in the order pushed; with none left, the responder answers (by default
    // 200 with an empty body).
    void push_reply(ScriptedReply reply) {
        std::lock_guard lock(mutex_);
        script_.push_back(std::move(reply));
    }
    void set_responder(std::function<ScriptedReply(const ReceivedRequest&)> responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }

    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    // Waits until at least `count` requests have arrived; false when the wait ran out.
    bool wait_for_requests(size_t count, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
    }

private:
    using tcp = boost::asio::ip::tcp;

    // Records the request as it stands on the wire: header names with their case, in arrival
    // order (a fields container would group repeated names).
    class RecordingParser : public boost::beast::http::basic_parser<true> {
    public:
        ReceivedRequest request;

    private:
        using string_view = boost::beast::string_view;
        using error_code = boost::beast::error_code;
        void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int,
                             error_code&) override {
            request.method = std::string(method);
            request.target = std::string(target);
        }
        void on_response_impl(int, string_view, int, error_code&) override {}
        void on_field_impl(boost::beast::http::field, string_view name, string_view value, error_code&) override {
            request.headers.emplace_back(std::string(name), std::string(value));
        }
        void on_header_impl(error_code&) override {}
        void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
        std::size_t on_body_impl(string_view body, error_code&) override {
            request.body.append(body.data(), body.size());
            return body.size();
        }
        void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
        std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override {
            request.body.append(body.data(), body.size());
            return body.size();
        }
        void on_finish_impl(error_code&) override {}
    };

    struct Session : std::enable_shared_from_this<Session> {
        Session(LoopbackHttpServer& server, tcp::socket socket, size_t id)
            : server(server), socket(std::move(socket)), timer(this->socket.get_executor()), id(id) {}

        void read() {
            parser.emplace();
            parser->body_limit(64 * 1024 * 1024);
            boost::beast::http::async_read(socket, buffer, *parser,
                                           [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                                               if (!ec) self->answer();
                                           });
        }

        void answer() {
            ReceivedRequest received = std::move(parser->request);
            received.connection = id;
            keep_alive = parser->keep_alive();
            reply = server.record_and_choose(std::move(received));
            keep_alive = keep_alive && !reply.close_connection;
            after(reply.delay_before_head, [](Session& s) { s.write_head(); });
        }

        void write_head() {
            out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
            for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
            if (reply.content_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            if (!keep_alive) out += "Connection: close\r\n";
            out += "\r\n";
            const bool stalls = reply.stall_in_body.count() > 0;
            const size_t first = stalls ? std::min(reply.body_bytes_before_stall, reply.body.size()) : reply.body.size();
            out += reply.body.substr(0, first);
            rest = reply.body.substr(first);
            write(out, [stalls](Session& s) {
                if (stalls) {
                    s.after(s.reply.stall_in_body, [](Session& t) { t.write(t.rest, [](Session& u) { u.finish(); }); });
                } else {
                    s.finish();
                }
            });
        }

        void finish() {
            if (keep_alive) return read();
            boost::beast::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_send, ignored);
        }

        template <class Next>
        void write(const std::string& bytes, Next next) {
            boost::asio::async_write(socket, boost::asio::buffer(bytes),
                                     [self = shared_from_this(), next](boost::beast::error_code ec, size_t) {
                                         if (!ec) next(*self);
                                     });
        }

        template <class Next>
        void after(std::chrono::milliseconds delay, Next next) {
            if (delay.count() <= 0) return next(*this);
            timer.expires_after(delay);
            timer.async_wait([self = shared_from_this(), next](boost::beast::error_code ec) {
                if (!ec) next(*self);
            });
        }

        LoopbackHttpServer& server;
        tcp::socket socket;
        boost::asio::steady_timer timer;
        size_t id;
        boost::beast::flat_buffer buffer;
        std::optional<RecordingParser> parser;
        ScriptedReply reply;
        bool keep_alive = true;
        std::string out;
        std::string rest;
    };

    void accept() {
        acceptor_.async_accept([this](boost::beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            size_t id;
            {
                std::lock_guard lock(mutex_);
                id = ++connections_;
            }
            std::make_shared<Session>(*this, std::move(socket), id)->read();
            accept();
        });
    }

    ScriptedReply record_and_choose(ReceivedRequest received) {
        std::lock_guard lock(mutex_);
        ScriptedReply reply;
        if (!script_.empty()) {
            reply = std::move(script_.front());
            script_.pop_front();
        } else if (responder_) {
            reply = responder_(received);
        }
        requests_.push_back(std::move(received));
        arrived_.notify_all();
        return reply;
    }

    boost::asio::io_context io_{1};
    tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<ScriptedReply> script_;
    std::function<ScriptedReply(const ReceivedRequest&)> responder_;
    std::vector<ReceivedRequest> requests_;
    size_t connections_ = 0;
    std::thread thread_;
};

}  // namespace tarvex::net::testing
