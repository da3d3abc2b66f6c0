#pragma once
// A WebSocket server of the tests' own, on 127.0.0.1 at an ephemeral port, plain or over TLS.
// It records what each connection receives (texts, binaries, pongs, the client's Close frame, and
// the handshake's target and headers) and, on command, pushes text, binary, gzip and ping frames,
// closes, drops the connection, or refuses upgrades. Every wait it offers is bounded. Compiled once into
// the test-server library; this header needs no Boost.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/net/testing/frames.hpp"
#include "tarvex/net/testing/test_certificates.hpp"

namespace tarvex::net::testing {

using namespace std::chrono_literals;

struct ReceivedFrame {
    enum class Kind { Text, Binary, Ping, Pong, Close };
    Kind kind;
    // The message, ping or pong payload; for Close the status code in decimal, empty when the frame
    // carried none.
    std::string payload;
    friend bool operator==(const ReceivedFrame&, const ReceivedFrame&) = default;
};

class WsTestServer {
public:
    // A plain (ws) server.
    WsTestServer();
    // A TLS (wss) server presenting the certificate and key of `certificates`.
    explicit WsTestServer(const TestCertificates& certificates);
    ~WsTestServer();

    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    uint16_t port() const;
    // ws://127.0.0.1:PORT followed by `target` (or wss:// for a TLS server).
    std::string url(std::string_view target = "/") const;

    // While set, every handshake is answered with 403 Forbidden and the connection is closed.
    void refuse_upgrades(bool refuse);

    // The commands below go to the latest upgraded connection and are carried out in order.
    void push_text(std::string text);
    void push_binary(std::string bytes);
    void push_gzip(std::string_view text) { push_binary(gzip(text)); }
    void push_ping(std::string payload);
    // `count` copies of a small text, as one write of ready-made frames.
    void push_text_burst(std::string_view text, size_t count) { push_raw(text_frames(text, count)); }
    // Bytes written as they are, after the frames queued before them (ready-made frames).
    void push_raw(std::string bytes);
    // A Close frame with status 1000 (normal); the socket goes when the client answers.
    void close_connection();
    // The TCP connection is shut without a Close frame.
    void drop_connection();

    // Waits, at most `timeout`, until `count` connections have been upgraded in all.
    bool wait_for_connections(size_t count, std::chrono::milliseconds timeout = 5s);
    bool wait_for_refusals(size_t count, std::chrono::milliseconds timeout = 5s);
    // Waits until the latest connection has received `count` frames.
    bool wait_for_frames(size_t count, std::chrono::milliseconds timeout = 5s);
    // Waits until the latest connection has ended.
    bool wait_for_end(std::chrono::milliseconds timeout = 5s);

    size_t connections() const;
    // What the latest connection (or connection `index`, in upgrade order) has received.
    std::vector<ReceivedFrame> frames(std::optional<size_t> index = std::nullopt) const;
    std::vector<std::pair<std::string, std::string>> handshake_headers(std::optional<size_t> index = std::nullopt) const;
    // The request target of every upgraded connection ("/ws", "/ws/KEY"), in upgrade order.
    std::vector<std::string> upgrade_targets() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvex::net::testing
