#include "tarvex/net/testing/loopback_http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvex::net::testing {

std::vector<std::string> ReceivedRequest::values_of(std::string_view name) const {
    // Names are compared without regard to case; a header that was not sent gives an empty vector.
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
        if (boost::beast::iequals(n, name)) out.push_back(v);
    return out;
}

struct LoopbackHttpServer::Impl {
    Impl() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        // An accept must be pending before the thread starts, since run() returns at once when the
        // context has no work.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~Impl() {
        // stop() abandons pending reads and timers, so an idle connection or a long scripted delay
        // does not hold up the join.
        io_.stop();
        thread_.join();
    }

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
        // Chunked bodies arrive here and others in on_body_impl, both without framing, so
        // request.body looks the same either way.
        std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override {
            request.body.append(body.data(), body.size());
            return body.size();
        }
        void on_finish_impl(error_code&) override {}
    };

    // The pending handler holds a shared_ptr to the session and nothing else owns it, so the
    // session ends, closing its socket, when a handler returns without starting another operation.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl& server, tcp::socket socket, size_t id)
            : server(server), socket(std::move(socket)), timer(this->socket.get_executor()), id(id) {}

        void read() {
            // A parser handles one message, so each request gets a new one; buffer is kept, as it
            // may already hold the start of the next request.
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
            // This must be asked before read() replaces the parser. The reply can close a
            // connection the client wanted kept, but not the reverse.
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
            // With a 10-byte body, a stall and body_bytes_before_stall of 4, first is 4 and rest
            // holds 6 bytes; a value of 50 is capped to 10. A Content-Length header, if sent,
            // still says 10, so the client knows more is due.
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
            // When the connection is not kept, only the sending side is shut, so the client reads
            // the whole reply and then the end of the stream.
            if (keep_alive) return read();
            boost::beast::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_send, ignored);
        }

        // The buffer only refers to bytes, so callers pass the members out and rest, which stay
        // unchanged until the write completes.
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

        Impl& server;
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
            // One async_accept takes one socket, so it is started again here; after an error no
            // more connections are taken.
            accept();
        });
    }

    ScriptedReply record_and_choose(ReceivedRequest received) {
        // The responder runs with the mutex held, so it must not call server methods that lock it,
        // which would deadlock. With one scripted reply and a responder set, the first request
        // gets the scripted reply and the second the responder's.
        std::lock_guard lock(mutex_);
        ScriptedReply reply;
        if (!script_.empty()) {
            reply = std::move(script_.front());
            script_.pop_front();
        } else if (responder_) {
            reply = responder_(received);
        }
        // The move empties received, so it comes after the responder has read it.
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

LoopbackHttpServer::LoopbackHttpServer() : impl_(std::make_unique<Impl>()) {}
LoopbackHttpServer::~LoopbackHttpServer() = default;

uint16_t LoopbackHttpServer::port() const { return impl_->port_; }

void LoopbackHttpServer::push_reply(ScriptedReply reply) {
    std::lock_guard lock(impl_->mutex_);
    impl_->script_.push_back(std::move(reply));
}

void LoopbackHttpServer::set_responder(std::function<ScriptedReply(const ReceivedRequest&)> responder) {
    std::lock_guard lock(impl_->mutex_);
    impl_->responder_ = std::move(responder);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->requests_;
}

size_t LoopbackHttpServer::connections() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->connections_;
}

bool LoopbackHttpServer::wait_for_requests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex_);
    // Requests are counted from the server's start, so those that came before this call count too;
    // false means the limit passed first.
    return impl_->arrived_.wait_for(lock, limit, [&] { return impl_->requests_.size() >= count; });
}

}  // namespace tarvex::net::testing
