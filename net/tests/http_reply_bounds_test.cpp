// The blocking transport against servers that misbehave: replies too large to hold, bodies the
// client would inflate, bodies that trickle past the deadline, heads with tens of thousands of
// headers, and an allocation that fails in the middle of a transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support/raw_tcp_server.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/testing/frames.hpp"
#include "tarvex/net/utf8.hpp"

// Allocation failures on demand, for the one test that needs them: while armed on a thread,
// every allocation of at least the armed size made on that thread fails with std::bad_alloc.
namespace {
thread_local size_t fail_allocations_from = SIZE_MAX;
}  // namespace

// The replacements pair malloc with free on purpose; GCC sees only the operator names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (size >= fail_allocations_from) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tarvex::net {
namespace http_reply_bounds_test {

using testing::RawPeer;
using testing::RawTcpServer;
using namespace std::chrono_literals;

constexpr Duration short_deadline = Duration::from_millis(300);
// A bound far above every deadline here: only a transport that waits for ever misses it.
constexpr auto generous = 10s;

HttpResult get(const std::string& url, HttpClientSettings settings = {}) {
    auto client = build_http_client(settings);
    EXPECT_TRUE(client.has_value());
    return BlockingHttpTransport(*client).execute(HttpRequest(HttpMethod::Get, url));
}

std::string head(std::string_view fields) { return "HTTP/1.1 200 OK\r\n" + std::string(fields) + "\r\n"; }

// One chunk of a chunked body.
std::string chunk(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return std::string(size) + std::string(data) + "\r\n";
}
std::string chunked(std::string_view body) { return chunk(body) + "0\r\n\r\n"; }

std::string body_error(const RawTcpServer& server, std::string_view detail) {
    return "error reading response body for url (" + server.url("http", "/r") + "): " + std::string(detail);
}

// The request fails with `error`, and well within a bound far above every deadline.
void expect_failure(const std::string& url, const HttpClientSettings& settings, const model::ExchangeError& error) {
    const auto started = std::chrono::steady_clock::now();
    auto reply = get(url, settings);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, generous);
}

// Answers every request on the connection with `reply`, then keeps the connection.
RawTcpServer::Script replying(std::string reply) {
    return [reply](RawPeer& peer) {
        while (peer.read_until("\r\n\r\n")) {
            if (!peer.write(reply)) return;
        }
    };
}

TEST(HttpReplyBounds, ADeclaredBodyAboveTheLimitIsRefusedBeforeItIsRead) {
    RawTcpServer server([](RawPeer& peer) {
        if (!peer.read_until("\r\n\r\n")) return;
        peer.write(head("Content-Length: 100000000000\r\n") + "only a little");
        peer.hold_reading();
    });
    HttpClientSettings settings;
    settings.timeout = Duration::from_secs(60);  // the refusal must not wait for a deadline
    expect_failure(server.url("http", "/r"), settings,
                   model::ExchangeError::network(body_error(server, "the response body exceeds 67108864 bytes")));
}

TEST(HttpReplyBounds, AnUndeclaredBodyIsCutOffAtTheLimit) {
    constexpr size_t limit = 1 << 20;
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "chunked" : "until the connection closes");
        RawTcpServer server([framed](RawPeer& peer) {
            if (!peer.read_until("\r\n\r\n")) return;
            const std::string block(64 * 1024, 'x');
            peer.write(head(framed ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n"));
            // Far past the limit, and then more for as long as the client reads.
            for (;;) {
                if (!peer.write(framed ? "10000\r\n" + block + "\r\n" : block)) return;
            }
        });
        HttpClientSettings settings;
        settings.max_body_bytes = limit;
        settings.timeout = Duration::from_secs(60);
        auto reply = get(server.url("http", "/r"), settings);
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error(), model::ExchangeError::network(body_error(server, "the response body exceeds 1048576 bytes")));
    }
    // A body of exactly the limit is whole.
    RawTcpServer exact(replying(head("Content-Length: 1048576\r\n") + std::string(limit, 'y')));
    HttpClientSettings settings;
    settings.max_body_bytes = limit;
    auto reply = get(exact.url("http", "/r"), settings);
    ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
    EXPECT_EQ(reply->body.size(), limit);
}

// Answers one request with `reply` and closes the connection, which ends a body that has no
// length of its own.
RawTcpServer::Script replying_once(std::string reply) {
    return [reply](RawPeer& peer) {
        if (peer.read_until("\r\n\r\n")) peer.write(reply);
    };
}

// The bytes are handed over as they came (decoded as UTF-8 text), whatever the reply says about
// its encoding: a small reply never becomes a huge body.
TEST(HttpReplyBounds, EncodedBodiesAreNotDecompressed) {
    // A few kilobytes that inflate to 32 MiB.
    const std::string bomb = testing::gzip(std::string(size_t{32} << 20, 'a'));
    ASSERT_LT(bomb.size(), 64u * 1024);
    const std::string as_text = decode_utf8_lossy(bomb);
    struct Case {
        const char* name;
        RawTcpServer::Script script;
    };
    const std::string length = "Content-Length: " + std::to_string(bomb.size()) + "\r\n";
    const std::vector<Case> cases{
        {"transfer-encoded and chunked", replying(head("Transfer-Encoding: gzip, chunked\r\n") + chunked(bomb))},
        {"transfer-encoded until close", replying_once(head("Transfer-Encoding: gzip\r\n") + bomb)},
        {"content-encoded", replying(head("Content-Encoding: gzip\r\n" + length) + bomb)},
        {"chunked in two pieces, with an extension and a trailer",
         replying(head("Transfer-Encoding: chunked\r\n") + chunk(bomb.substr(0, 100)) + chunk(bomb.substr(100)) +
                  "0;end=1\r\nx-sum: 1\r\n\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTcpServer server(c.script);
        auto reply = get(server.url("http", "/r"));
        ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
        EXPECT_EQ(reply->body.size(), as_text.size());
        EXPECT_TRUE(reply->body == as_text);
    }
}

TEST(HttpReplyBounds, ABodyThatKeepsTricklingFailsAtItsDeadline) {
    RawTcpServer server([](RawPeer& peer) {
        if (!peer.read_until("\r\n\r\n")) return;
        peer.write(head("Content-Length: 100000\r\n"));
        peer.trickle(std::string(100000, 'z'), 20ms);
    });
    HttpClientSettings settings;
    settings.timeout = short_deadline;
    expect_failure(server.url("http", "/r"), settings,
                   model::ExchangeError::network(body_error(server, "operation timed out")));
}

TEST(HttpReplyBounds, AHeadThatKeepsTricklingIsATimeout) {
    RawTcpServer server([](RawPeer& peer) {
        if (!peer.read_until("\r\n\r\n")) return;
        std::string fields;
        for (int i = 0; i < 2000; ++i) fields += "x-slow: " + std::to_string(i) + "\r\n";
        peer.trickle(head(fields), 20ms);
    });
    HttpClientSettings settings;
    settings.timeout = short_deadline;
    expect_failure(server.url("http", "/r"), settings, model::ExchangeError::timeout());
}

// As many short headers as the client takes in one head (libcurl refuses heads above 300 KiB),
// half of the names repeating far from their first appearance: grouping them must not cost a
// pass over the list per name.
TEST(HttpReplyBounds, FiftyThousandHeadersAreGroupedWhole) {
    constexpr int count = 50000;
    constexpr int names = count / 2;
    const auto name_of = [](int i) {
        const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
        return std::string{digits[i % 36], digits[i / 36 % 36], digits[i / 1296 % 36]};
    };
    std::string fields;
    for (int i = 0; i < count; ++i) fields += name_of(i % names) + ":\r\n";
    HeaderList expected;
    for (int i = 0; i < names; ++i) {
        expected.emplace_back(name_of(i), "");
        expected.emplace_back(name_of(i), "");
    }
    RawTcpServer server(replying(head(fields + "Content-Length: 2\r\n") + "ok"));
    auto reply = get(server.url("http", "/r"));
    ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
    ASSERT_EQ(reply->headers.size(), expected.size() + 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reply->headers.begin()));
    EXPECT_EQ(reply->headers.back(), (std::pair<std::string, std::string>{"content-length", "2"}));
    EXPECT_EQ(reply->body, "ok");
}

TEST(HttpReplyBounds, AnAllocationFailureInsideTheTransferLeavesTheClientUsable) {
    RawTcpServer server(replying(head("Content-Length: 4194304\r\n") + std::string(4 << 20, 'm')));
    auto client = build_http_client(HttpClientSettings{});
    ASSERT_TRUE(client.has_value());
    const BlockingHttpTransport transport(*client);
    const HttpRequest request(HttpMethod::Get, server.url("http", "/r"));

    fail_allocations_from = 1 << 20;
    auto failed = transport.execute(request);
    fail_allocations_from = SIZE_MAX;
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), model::ExchangeError::network(body_error(server, "out of memory")));

    for (int i = 0; i < 2; ++i) {
        auto reply = transport.execute(request);
        ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
        EXPECT_EQ(reply->body.size(), size_t{4} << 20);
    }
}

}  // namespace http_reply_bounds_test
}  // namespace tarvex::net
