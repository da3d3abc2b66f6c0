#pragma once
// The session itself, for the two units that instantiate it (ws_session_plain.cpp,
// ws_session_tls.cpp).
#include <openssl/ssl.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "net/ws_inline_executor.hpp"
#include "net/ws_payload.hpp"
#include "net/ws_session.hpp"

namespace tarvex::net::detail {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;


// A rate policy that limits nothing and tells the session when a write to the socket starts and
// ends. Every byte written goes through it: queued texts, the Pongs and Close frames that reads
// answer with, and the TLS records under them.
class WriteWatch {
public:
    std::function<void()> write_started;
    std::function<void(std::size_t)> write_ended;  // with the bytes written

private:
    friend class beast::rate_policy_access;
    std::size_t available_read_bytes() const noexcept { return std::numeric_limits<std::size_t>::max(); }
    std::size_t available_write_bytes() {
        if (write_started) write_started();
        return std::numeric_limits<std::size_t>::max();
    }
    void transfer_read_bytes(std::size_t) const noexcept {}
    void transfer_write_bytes(std::size_t n) {
        if (write_ended) write_ended(n);
    }
    void on_timer() const noexcept {}
};

using Socket = beast::basic_stream<tcp, asio::io_context::executor_type, WriteWatch>;

// The end of a closing handshake, whoever began it: our side of the TCP connection is shut down
// and the handshake is over, without waiting for the server to close its side (or, over TLS, to
// answer with close_notify). A server that keeps the connection open after the Close frames
// cannot keep the worker. Found by argument-dependent lookup, and preferred to the library's own
// teardown for these stream types.
template <class Handler>
void async_teardown(beast::role_type, Socket& socket, Handler&& handler) {
    error_code ignored;
    socket.socket().shutdown(tcp::socket::shutdown_send, ignored);
    asio::post(socket.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), error_code{}));
}

template <class Handler>
void async_teardown(beast::role_type role, beast::ssl_stream<Socket>& stream, Handler&& handler) {
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

template <bool Tls>
using Stream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<Socket>>, websocket::stream<Socket>>;

// Peers are verified against the trusted authorities; the host name is checked per connection.
inline ssl::context tls_context(const WsTrust& trust) {
    ssl::context context(ssl::context::tls_client);
    context.set_verify_mode(ssl::verify_peer);
    error_code ignored;  // a machine without a system store simply trusts fewer authorities
    if (trust.system_roots) context.set_default_verify_paths(ignored);
    if (!trust.extra_ca_pem.empty()) context.add_certificate_authority(asio::buffer(trust.extra_ca_pem));
    return context;
}

// The steps that wait on the peer, each under its own deadline.
enum class Step { None, Connect, Tls, Upgrade, Write, Close };

template <bool Tls>
class Session {
public:
    Session(asio::io_context& io, Endpoint endpoint, const WsTrust& trust, const WsDeadlines& deadlines,
            WsShared& shared)
        : endpoint_(std::move(endpoint)),
          deadlines_(deadlines),
          shared_(shared),
          tls_context_(make_context(trust)),
          resolver_(io),
          ws_(make_stream(io)),
          deadline_(io) {}

    // Resolve the host; resolution runs on the io_context's own helper thread.
    void start() {
        auto& watch = beast::get_lowest_layer(ws_).rate_policy();
        watch.write_started = [this] { on_socket_write_started(); };
        watch.write_ended = [this](std::size_t n) { on_socket_write_ended(n); };
        arm(Step::Connect);
        resolver_.async_resolve(endpoint_.host, endpoint_.port,
                                [this](error_code ec, tcp::resolver::results_type results) { on_resolve(ec, results); });
    }

private:
    using Context = std::conditional_t<Tls, ssl::context, std::monostate>;
    static Context make_context(const WsTrust& trust) {
        if constexpr (Tls) return tls_context(trust);
        else return {};
    }
    Stream<Tls> make_stream(asio::io_context& io) {
        if constexpr (Tls) return Stream<Tls>(io, tls_context_);
        else return Stream<Tls>(io);
    }

    // Connect to the first address that accepts; no socket option is changed.
    void on_resolve(error_code ec, const tcp::resolver::results_type& results) {
        if (ended_) return;
        if (ec) return fail(ec);
        beast::get_lowest_layer(ws_).async_connect(
            results, [this](error_code ec, const tcp::endpoint&) { on_connect(ec); });
    }

    void on_connect(error_code ec) {
        if (ended_) return;
        if (ec) return fail(ec);
        if constexpr (Tls) tls_handshake();
        else websocket_handshake();
    }

    // TLS: the URL's host as server name (SNI, for names only) and as the name the
    // certificate must carry.
    void tls_handshake() {
        if constexpr (Tls) {
            auto& tls = ws_.next_layer();
            error_code not_an_address;
            asio::ip::make_address(endpoint_.host, not_an_address);
            if (not_an_address && !SSL_set_tlsext_host_name(tls.native_handle(), endpoint_.host.c_str())) {
                return fail(error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
            }
            tls.set_verify_callback(ssl::host_name_verification(endpoint_.host));
            arm(Step::Tls);
            tls.async_handshake(ssl::stream_base::client, [this](error_code ec) { on_tls_handshake(ec); });
        }
    }

    void on_tls_handshake(error_code ec) {
        if (ended_) return;
        if (ec) return fail(ec);
        websocket_handshake();
    }

    // The opening handshake with the client's standard headers only: no sub-protocol, no
    // extension, no header of our own.
    void websocket_handshake() {
        arm(Step::Upgrade);
        ws_.async_handshake(endpoint_.host_header, endpoint_.target, [this](error_code ec) { on_handshake(ec); });
    }

    // Connected. Success is not announced: the first item the handle sees is the first message.
    // From here the worker waits on two sources at once, the server (one read always
    // outstanding) and the outgoing queue (which posts a wake-up); the io_context serves ready
    // completions in the order they became ready, so neither can starve the other.
    void on_handshake(error_code ec) {
        if (ended_) return;
        if (ec) return fail(ec);
        disarm();
        serving_ = true;
        // A longer message is refused while it is read, before it takes up memory.
        ws_.read_message_max(shared_.incoming.limits().message_bytes);
        // The server's Close frame is answered inside a read; from here on the connection is
        // the server's to end, even if the answer cannot be written.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close) peer_closed_ = true;
        });
        shared_.outgoing.set_wake([executor = ws_.get_executor(), this] {
            asio::post(executor, [this] { on_queue_ready(); });
        });
        if (shutdown_requested()) return close();
        read();
        take_next_text();
    }

    // Reads of buffered messages complete on the spot (ws_inline_executor.hpp).
    void read() {
        ws_.async_read(buffer_, asio::bind_executor(InlineExecutor(ws_.get_executor(), &inline_depth_),
                                                    [this](error_code ec, std::size_t) { on_read(ec); }));
    }

    // One message from the server. Pings are answered with a Pong of the same payload and pongs
    // are ignored inside the read itself, which then goes on to the next message.
    // Messages read back to back (nested on the stack) are collected and handed over together
    // once the outermost read completion is done, so a busy stream takes the channel's lock once
    // per burst rather than once per message.
    void on_read(error_code ec) {
        if (ended_ || closing_) return;  // once our Close frame is under way nothing more is taken
        // The server's Close frame (answered inside the read) or the end of the stream.
        if (ec == websocket::error::closed || ec == asio::error::eof) return end(std::optional<std::string>{});
        if (ec == websocket::error::message_too_big) return end(std::unexpected(message_too_long(shared_.incoming.limits())));
        if (ec) return end(std::unexpected(model::ExchangeError::network(ec.message())));
        const bool outermost = reads_started_here_ == 0;
        if (!take_message()) return end(std::unexpected(message_too_long(shared_.incoming.limits())));
        if (shutdown_requested()) {
            if (!hand_over()) return end();  // the handle is gone
            return close_when_idle();
        }
        ++reads_started_here_;
        read();  // may run the next completions right here
        --reads_started_here_;
        if (outermost && !hand_over()) return end();
    }

    // A text message as it came; a binary one inflated when it is gzip data, and dropped
    // without a trace when it is not valid UTF-8 or cannot be decoded. False for one that
    // inflates past the message bound, which ends the connection like a text that long.
    bool take_message() {
        const auto bytes = buffer_.cdata();
        const std::string_view payload(static_cast<const char*>(bytes.data()), bytes.size());
        bool taken = true;
        if (ws_.got_text()) {
            received_.emplace_back(std::optional<std::string>(std::in_place, payload));
        } else if (auto text = binary_message_text(payload)) {
            taken = text->size() <= shared_.incoming.limits().message_bytes;
            if (taken) received_.emplace_back(std::optional<std::string>(std::move(*text)));
        }
        buffer_.consume(buffer_.size());
        return taken;
    }

    // Delivers the messages taken so far; false when the handle is gone.
    bool hand_over() { return ended_ || received_.empty() || shared_.incoming.deliver_all(received_); }

    // The host queued a text or released the handle while the worker waited.
    void on_queue_ready() {
        if (ended_ || closing_) return;
        take_next_text();
    }

    // Writes go out one at a time, each awaited before the next is taken.
    void take_next_text() {
        if (ended_ || closing_ || writing_) return;
        switch (shared_.outgoing.take_or_wait(frame_)) {
            case OutgoingQueue::Next::Frame: return write();
            case OutgoingQueue::Next::Empty: return;  // the queue wakes the worker
            case OutgoingQueue::Next::Closed: return close();  // the handle was released
        }
    }

    // A ping frame is written in its place among the texts, under the same deadline; the peer's
    // pong is dropped inside the read.
    void write() {
        writing_ = true;
        arm(Step::Write);
        if (frame_.kind == OutgoingFrame::Kind::Ping) {
            ws_.async_ping(websocket::ping_data{}, [this](error_code ec) { on_write(ec); });
            return;
        }
        ws_.text(true);
        ws_.async_write(asio::buffer(frame_.text), [this](error_code ec, std::size_t) { on_write(ec); });
    }

    // A failed write ends the worker without a word: the handle learns of it when the worker
    // has gone. (A write past its deadline has ended the worker with an error item already.)
    void on_write(error_code ec) {
        writing_ = false;
        if (ended_) return;
        disarm();
        if (ec) return end();
        if (shutdown_requested()) return close();
        take_next_text();
    }

    bool shutdown_requested() const { return shared_.shutdown.load(std::memory_order_relaxed); }

    // A Close frame waits for a write in flight; that write's completion closes.
    void close_when_idle() {
        if (!writing_) close();
    }

    // A Close frame without a status code. The server's answering Close is not awaited: the
    // worker ends as soon as its frame has been written, or when writing it fails.
    void close() {
        if (closing_ || ended_) return;
        closing_ = true;
        arm(Step::Close);
        ws_.async_close(websocket::close_reason{}, [this](error_code) { end(); });
    }

    // A failure before the connection was established, reported with the client's own words.
    void fail(error_code ec) { end(std::unexpected(model::ExchangeError::network(ec.message()))); }

    // Writes that a read makes on its own (a Pong, the answer to the server's Close frame, TLS
    // records) are bounded like queued texts; those, and the Close frame, are already under a
    // deadline of their own while they are written.
    void on_socket_write_started() {
        if (!serving_ || ended_ || writing_ || closing_ || step_ != Step::None) return;
        arm(Step::Write);
    }
    void on_socket_write_ended(std::size_t n) {
        if (ended_) return;
        // Our Close frame has gone out: the server's answer is not awaited.
        if (closing_) {
            if (n > 0) asio::post(ws_.get_executor(), [this] { end(); });
            return;
        }
        if (!writing_ && step_ == Step::Write) disarm();
    }

    std::chrono::milliseconds limit_of(Step step) const {
        switch (step) {
            case Step::Connect: return deadlines_.connect;
            case Step::Tls: return deadlines_.tls;
            case Step::Upgrade: return deadlines_.upgrade;
            case Step::Write: return deadlines_.write;
            case Step::Close: return deadlines_.close;
            case Step::None: break;
        }
        return std::chrono::milliseconds::max();
    }

    // One deadline at a time: the steps never overlap. A deadline left behind by a step that
    // finished in time is told apart by its generation.
    void arm(Step step) {
        step_ = step;
        const uint64_t generation = ++generation_;
        deadline_.expires_after(limit_of(step));
        deadline_.async_wait([this, generation](error_code ec) {
            if (!ec && generation == generation_) expire();
        });
    }
    void disarm() {
        ++generation_;
        step_ = Step::None;
        deadline_.cancel();
    }

    // The step took too long: the worker ends, and says why. Once the server has sent its Close
    // frame the stream has ended as far as the handle is concerned, whatever became of the answer.
    void expire() {
        if (ended_) return;
        const auto expired = [this](std::string_view what) {
            end(std::unexpected(model::ExchangeError::network(std::string(what) + " timed out")));
        };
        switch (step_) {
            case Step::Connect: return expired("connect");
            case Step::Tls: return expired("TLS handshake");
            case Step::Upgrade: return expired("WebSocket upgrade");
            case Step::Write:
                if (peer_closed_) return end(std::optional<std::string>{});
                return expired("write");
            case Step::Close: return expired("closing handshake");
            case Step::None: return;
        }
    }

    // The end, with the end marker or an error as the last item when there is one. The outgoing
    // queue goes first, so that once `recv` has reported the end every `send` fails; then the
    // last item, the channel's sending end (from now on `recv` finds the worker gone) and the
    // socket, whose closing completes whatever is still pending.
    void end(std::optional<WsReceived> last = std::nullopt) {
        if (ended_) return;
        ended_ = true;
        shared_.outgoing.release_receiver();
        // Every message read before the end comes out before it; a failed delivery changes
        // nothing now.
        if (!received_.empty()) shared_.incoming.deliver_all(received_);
        if (last) shared_.incoming.deliver(std::move(*last));
        shared_.incoming.release_sender();
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        resolver_.cancel();
        disarm();
    }

    Endpoint endpoint_;
    const WsDeadlines deadlines_;
    WsShared& shared_;
    Context tls_context_;  // before the stream, which refers to it
    tcp::resolver resolver_;
    Stream<Tls> ws_;
    asio::steady_timer deadline_;
    Step step_ = Step::None;  // the step under `deadline_`
    uint64_t generation_ = 0;
    bool serving_ = false;      // connected: the handshakes are over
    bool peer_closed_ = false;  // the server's Close frame was read
    beast::flat_buffer buffer_;  // the message being read
    std::deque<WsReceived> received_;  // messages taken and not yet handed over
    OutgoingFrame frame_;        // the frame being written
    bool writing_ = false;
    bool closing_ = false;
    bool ended_ = false;
    int inline_depth_ = 0;        // completions now running nested on the stack
    int reads_started_here_ = 0;  // reads started by a read completion that is still running
};

template <bool Tls>
void run_session(asio::io_context& io, Endpoint endpoint, const WsTrust& trust, const WsDeadlines& deadlines,
                 WsShared& shared) {
    Session<Tls> session(io, std::move(endpoint), trust, deadlines, shared);
    session.start();
    io.run();
}

}  // namespace
}  // namespace tarvex::net::detail
