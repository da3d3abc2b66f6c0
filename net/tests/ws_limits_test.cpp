// The bounds of one connection against a server of our own on 127.0.0.1 that floods it: the
// messages a host has not taken, and the length of one message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvex/net/testing/frames.hpp"
#include "tarvex/net/testing/ws_test_server.hpp"
#include "tarvex/net/testing/ws_wait.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net {
namespace ws_limits_test {

using testing::Drained;
using testing::WsTestServer;
using testing::drain_to_end;
using namespace std::chrono_literals;

std::unique_ptr<WsConnection> open_upgraded(NetConnector& connector, WsTestServer& server) {
    auto connection = connector.connect(server.url());
    EXPECT_TRUE(connection.has_value());
    EXPECT_TRUE(server.wait_for_connections(1));
    return std::move(*connection);
}

struct Flood {
    const char* name;
    WsLimits limits;
    size_t message_size;  // every message this long, its number in front
    size_t sent;
    size_t delivered;     // the messages that fit the bound
};

class WsBacklogTest : public ::testing::TestWithParam<Flood> {};

// A host that takes nothing while the server floods: once the untaken messages would pass the
// bound, the worker drops the connection (the server sees it end) and the host then finds every
// message before that point, in order, and the connection closed with a Network error.
TEST_P(WsBacklogTest, AFloodNotTakenEndsTheConnectionAfterEveryMessageThatFit) {
    const Flood& flood = GetParam();
    WsTestServer server;
    NetConnector connector(WsTrust{}, WsDeadlines{}, flood.limits);
    auto connection = open_upgraded(connector, server);
    std::vector<std::string> sent;
    std::string frames;
    for (size_t i = 0; i < flood.sent; ++i) {
        std::string text = std::to_string(i);
        text.resize(std::max(text.size(), flood.message_size), '.');
        frames += testing::text_frames(text, 1);
        sent.push_back(std::move(text));
    }
    server.push_raw(std::move(frames));
    ASSERT_TRUE(server.wait_for_end(20s));  // dropped by the client while nothing was taken

    const Drained drained = drain_to_end(*connection);
    sent.resize(flood.delivered);
    EXPECT_EQ(drained.texts, sent);
    ASSERT_TRUE(drained.error.has_value());
    EXPECT_TRUE(drained.error->is<model::ExchangeError::Network>()) << drained.error->to_string();
    EXPECT_FALSE(connection->is_open());
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, WsBacklogTest,
    ::testing::Values(Flood{"Messages", WsLimits{.backlog_messages = 50}, 1, 120, 50},
                      Flood{"Bytes", WsLimits{.backlog_bytes = 1000}, 100, 40, 10},
                      Flood{"BytesNotQuiteFull", WsLimits{.backlog_bytes = 1050}, 100, 40, 10},
                      Flood{"Defaults", WsLimits{}, 1, 100'050, 100'000}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that takes what arrives keeps the connection however much passes through it.
TEST(WsBacklog, MessagesTakenAsTheyComeNeverCountAgainstTheBound) {
    WsTestServer server;
    NetConnector connector(WsTrust{}, WsDeadlines{}, WsLimits{.backlog_messages = 10});
    auto connection = open_upgraded(connector, server);
    std::vector<std::string> taken;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 8; ++i) server.push_text(std::to_string(round * 8 + i));
        const Drained drained = testing::drain(*connection, 8);
        ASSERT_EQ(drained.texts.size(), 8u);
        taken.insert(taken.end(), drained.texts.begin(), drained.texts.end());
    }
    EXPECT_EQ(taken.size(), 40u);
    EXPECT_EQ(taken.back(), "39");
    EXPECT_TRUE(connection->is_open());
}

// A message past the length bound is refused unread, text or inflated binary alike: what came
// before it is delivered, then the connection ends with a Deserialization error, and nothing
// after it comes through. A message of exactly the bound passes.
TEST(WsMessageBound, AMessagePastTheBoundEndsTheConnectionAsUnreadable) {
    struct Case {
        const char* name;
        bool gzip;
    };
    for (const Case& c : {Case{"text", false}, Case{"gzip", true}}) {
        SCOPED_TRACE(c.name);
        WsTestServer server;
        NetConnector connector(WsTrust{}, WsDeadlines{}, WsLimits{.message_bytes = 1024});
        auto connection = open_upgraded(connector, server);
        const auto push = [&](std::string text) {
            if (c.gzip) server.push_gzip(text);
            else server.push_text(std::move(text));
        };
        push("before");
        push(std::string(1024, 'a'));
        push(std::string(1025, 'b'));
        push("after");
        const Drained drained = drain_to_end(*connection);
        EXPECT_EQ(drained.texts, (std::vector<std::string>{"before", std::string(1024, 'a')}));
        ASSERT_TRUE(drained.error.has_value());
        const auto* refused = drained.error->get_if<model::ExchangeError::Deserialization>();
        ASSERT_NE(refused, nullptr) << drained.error->to_string();
        EXPECT_EQ(refused->text, "stream message longer than 1024 bytes");
        EXPECT_FALSE(connection->is_open());
    }
}

TEST(WsMessageBound, TheDefaultBoundRefusesAMessagePastEightMebibytes) {
    WsTestServer server;
    NetConnector connector;
    auto connection = open_upgraded(connector, server);
    server.push_text(std::string(size_t{8} << 20, '1'));
    server.push_text(std::string((size_t{8} << 20) + 1, '2'));
    const Drained drained = drain_to_end(*connection, 20s);
    ASSERT_EQ(drained.texts.size(), 1u);
    EXPECT_EQ(drained.texts[0].size(), size_t{8} << 20);
    ASSERT_TRUE(drained.error.has_value());
    EXPECT_TRUE(drained.error->is<model::ExchangeError::Deserialization>()) << drained.error->to_string();
}

}  // namespace ws_limits_test
}  // namespace tarvex::net
