#pragma once
// An HTTP/1.1 server of the tests' own on 127.0.0.1 at an ephemeral port. It answers each request
// with the next scripted reply (status, raw header bytes, body, stalls before the head and inside
// the body), records what it received and on which connection, and stops when it is destroyed.
// Compiled once into the test-server library; this header needs no Boost, so any test that
// starts a server compiles in a moment.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

    // The values of every header of this name (compared without regard to ASCII case), in order.
    std::vector<std::string> values_of(std::string_view name) const;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const;
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::string url(std::string_view path_and_query) const { return base_url() + std::string(path_and_query); }

    // Replies are used in the order pushed; with none left, the responder answers (by default
    // 200 with an empty body).
    void push_reply(ScriptedReply reply);
    void set_responder(std::function<ScriptedReply(const ReceivedRequest&)> responder);

    std::vector<ReceivedRequest> requests() const;
    size_t connections() const;
    // Waits until at least `count` requests have arrived; false when the wait ran out.
    bool wait_for_requests(size_t count, std::chrono::milliseconds limit) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvex::net::testing
