// The real connector and its worker against peers that misbehave: ones that never answer the
// upgrade, speak TLS a byte at a time, stop reading, send Close and keep the connection open, or
// break the protocol and go silent. Every step but reading has a deadline, each expiry arrives as
// an error item, and a released handle's worker ends in bounded time.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/raw_tcp_server.hpp"
#include "support/raw_tls_peer.hpp"
#include "support/raw_ws_peer.hpp"
#include "tarvex/model/invariant_violation.hpp"
#include "tarvex/net/testing/ws_wait.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net {
namespace ws_deadlines_test {

using testing::accept_upgrade;
using testing::Drained;
using testing::drain_to_end;
using testing::eventually;
using testing::RawPeer;
using testing::RawTcpServer;
using testing::server_frame;
using namespace std::chrono_literals;

// Every deadline short, so the expiries come quickly; the waits on them are far longer, so that
// only a worker that waits for ever misses them.
constexpr WsDeadlines short_deadlines{.connect = 300ms, .tls = 300ms, .upgrade = 300ms, .write = 300ms, .close = 300ms};
constexpr auto generous = 10s;

std::unique_ptr<WsConnection> open(const std::string& url, WsDeadlines deadlines = short_deadlines) {
    NetConnector connector(WsTrust{}, deadlines);
    auto connection = connector.connect(url);
    EXPECT_TRUE(connection.has_value());
    return std::move(*connection);
}

// The connection ended with exactly the error `text`, and its worker is gone.
void expect_ended_with(WsConnection& connection, const std::string& text) {
    const Drained drained = drain_to_end(connection, generous);
    EXPECT_TRUE(drained.texts.empty());
    ASSERT_TRUE(drained.error.has_value()) << "no error item";
    EXPECT_EQ(*drained.error, model::ExchangeError::network(text));
    EXPECT_FALSE(connection.is_open());
    EXPECT_TRUE(eventually([&] { return !connection.send("x").has_value(); }, generous));
}

TEST(WsDeadlines, APeerThatNeverAnswersTheUpgradeTimesOut) {
    RawTcpServer server([](RawPeer& peer) {
        if (peer.read_until("\r\n\r\n")) peer.hold_reading();
    });
    auto connection = open(server.url("ws"));
    ASSERT_TRUE(connection->send("queued, never written").has_value());
    expect_ended_with(*connection, "WebSocket upgrade timed out");
}

TEST(WsDeadlines, APeerThatSpeaksTlsAByteAtATimeTimesOut) {
    // A record header announcing 16 KiB of handshake, then one byte every 50 ms: always some
    // progress, never a whole record.
    RawTcpServer server([](RawPeer& peer) {
        if (peer.read_some()) peer.trickle("\x16\x03\x03\x40\x00" + std::string(16384, '\x01'), 50ms);
    });
    auto connection = open(server.url("wss"));
    expect_ended_with(*connection, "TLS handshake timed out");
}

#if defined(__linux__)
// A listener whose backlog is full: the kernel leaves further connection attempts unanswered.
TEST(WsDeadlines, AConnectionThatIsNeverAcceptedTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    const auto probe = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fillers.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd p{fd, POLLOUT, 0};
        return ::poll(&p, 1, 200) > 0;
    };
    bool full = false;
    for (int i = 0; i < 4 && !full; ++i) full = !probe();
    if (full) {
        auto connection = open("ws://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
        expect_ended_with(*connection, "connect timed out");
    }
    for (int fd : fillers) ::close(fd);
    ::close(listener);
    if (!full) GTEST_SKIP() << "this kernel answers connections beyond the backlog";
}
#endif

TEST(WsDeadlines, AWriteThePeerNeverTakesTimesOut) {
    RawTcpServer server([](RawPeer& peer) {
        if (accept_upgrade(peer)) peer.hold_without_reading();
    });
    auto connection = open(server.url("ws"));
    // Far more than the socket buffers on both sides hold.
    ASSERT_TRUE(connection->send(std::string(size_t{64} << 20, 'w')).has_value());
    expect_ended_with(*connection, "write timed out");
}

TEST(WsDeadlines, APeerThatSendsCloseAndKeepsTheConnectionOpenEndsTheStream) {
    RawTcpServer server([](RawPeer& peer) {
        if (!accept_upgrade(peer)) return;
        peer.write(server_frame(0x1, "last words") + server_frame(0x8, ""));
        peer.hold_without_reading();
    });
    auto connection = open(server.url("ws"), WsDeadlines{});  // no short deadline involved
    const Drained drained = drain_to_end(*connection, generous);
    EXPECT_EQ(drained.texts, std::vector<std::string>{"last words"});
    EXPECT_TRUE(drained.ended);
    EXPECT_FALSE(drained.error.has_value()) << drained.error->to_string();
    EXPECT_TRUE(eventually([&] { return !connection->send("x").has_value(); }, generous));
}

// Over TLS the worker does not wait for the peer's close_notify either.
TEST(WsDeadlines, ATlsPeerThatSendsCloseAndKeepsTheConnectionOpenEndsTheStream) {
    const auto certificates = testing::make_test_certificates({"localhost"}, {"127.0.0.1"});
    RawTcpServer server([&certificates](RawPeer& peer) {
        testing::RawTlsPeer tls(peer, certificates);
        if (!tls.handshake() || !accept_upgrade(tls)) return;
        tls.write(server_frame(0x1, "last words") + server_frame(0x8, ""));
        peer.hold_without_reading();
    });
    NetConnector connector(WsTrust{.system_roots = false, .extra_ca_pem = certificates.ca_pem});
    auto connection = connector.connect(server.url("wss"));
    ASSERT_TRUE(connection.has_value());
    const Drained drained = drain_to_end(**connection, generous);
    EXPECT_EQ(drained.texts, std::vector<std::string>{"last words"});
    EXPECT_TRUE(drained.ended);
    EXPECT_FALSE(drained.error.has_value()) << drained.error->to_string();
    EXPECT_TRUE(eventually([&] { return !(*connection)->send("x").has_value(); }, generous));
}

TEST(WsDeadlines, APeerThatBreaksTheProtocolAndGoesSilentEndsWithAnError) {
    RawTcpServer server([](RawPeer& peer) {
        if (!accept_upgrade(peer)) return;
        peer.write(server_frame(0x3, ""));  // a reserved opcode
        peer.hold_without_reading();
    });
    auto connection = open(server.url("ws"), WsDeadlines{});
    const Drained drained = drain_to_end(*connection, generous);
    ASSERT_TRUE(drained.error.has_value());
    EXPECT_TRUE(drained.error->is<model::ExchangeError::Network>()) << drained.error->to_string();
    EXPECT_TRUE(eventually([&] { return !connection->send("x").has_value(); }, generous));
}

#if defined(__linux__)
size_t threads_of_this_process() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}
#endif

// Released while connecting to a peer that never answers, and while writing to one that never
// reads: every worker ends at its deadline, with its name-resolution thread.
TEST(WsDeadlines, ReleasedHandlesEndTheirWorkersInBoundedTime) {
    ASSERT_EQ(join_released_ws_workers(generous), 0u);
    RawTcpServer silent([](RawPeer& peer) {
        if (peer.read_until("\r\n\r\n")) peer.hold_reading();
    });
    RawTcpServer deaf([](RawPeer& peer) {
        if (accept_upgrade(peer)) peer.hold_without_reading();
    });
#if defined(__linux__)
    const size_t before = threads_of_this_process();
#endif
    constexpr size_t each = 10;
    std::vector<std::unique_ptr<WsConnection>> connections;
    for (size_t i = 0; i < each; ++i) {
        connections.push_back(open(silent.url("ws")));
        connections.push_back(open(deaf.url("ws")));
        ASSERT_TRUE(connections.back()->send(std::string(size_t{16} << 20, 'w')).has_value());
    }
    ASSERT_TRUE(eventually([&] { return silent.accepted() == each && deaf.accepted() == each; }, generous));
    connections.clear();
    EXPECT_EQ(join_released_ws_workers(generous), 0u);
#if defined(__linux__)
    // The silent peers' scripts end as the workers' sockets close; the deaf ones, which never
    // read, hold on until their server stops. No worker or resolution thread is left.
    EXPECT_TRUE(silent.wait_for_finished(each, generous));
    EXPECT_TRUE(eventually([&] { return threads_of_this_process() == before + each; }, generous))
        << threads_of_this_process() << " threads, " << before << " before";
#endif
}

#if defined(__GLIBC__)
// With a default stack far larger than any address space, no thread can start.
TEST(WsThreads, AWorkerThatCannotStartIsAnInternalFault) {
    pthread_attr_t saved;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 46);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    NetConnector connector;
    std::string what;
    try {
        (void)connector.connect("ws://127.0.0.1:9/");
    } catch (const model::InvariantViolation& fault) {
        what = fault.what();
    }
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    EXPECT_TRUE(what.starts_with("failed to spawn thread: ")) << what;
}
#endif

}  // namespace ws_deadlines_test
}  // namespace tarvex::net
