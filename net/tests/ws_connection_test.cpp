// The real connector and its worker against a WebSocket server of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tarvex/net/testing/loopback_port.hpp"
#include "tarvex/net/testing/ws_test_server.hpp"
#include "tarvex/net/testing/ws_wait.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net {
namespace ws_connection_test {

using testing::Drained;
using testing::ReceivedFrame;
using testing::WsTestServer;
using testing::drain;
using testing::drain_to_end;
using testing::eventually;
using testing::is_no_text;
using namespace std::chrono_literals;

using Kind = ReceivedFrame::Kind;

// Gives each test a fresh server and connector. The handles are locals of the test bodies, so they
// are released before either member is destroyed.
class WsConnectionTest : public ::testing::Test {
protected:
    // Returns as soon as there is a handle, while the handshake may still be running. A failed
    // attempt shows up later through recv, not here.
    std::unique_ptr<WsConnection> open(const std::string& url) {
        auto connection = connector_.connect(url);
        EXPECT_TRUE(connection.has_value());
        return std::move(*connection);
    }
    // Waits until the server has counted the connection, so that what a test pushes next has a
    // peer to go to.
    std::unique_ptr<WsConnection> open_upgraded() {
        auto connection = open(server_.url());
        EXPECT_TRUE(server_.wait_for_connections(1));
        return connection;
    }

    WsTestServer server_;
    NetConnector connector_;
};

TEST_F(WsConnectionTest, TextsThenCloseGiveTheTextsThenTheEndAndLaterSendsFail) {
    auto connection = open_upgraded();
    EXPECT_TRUE(connection->is_open());
    EXPECT_TRUE(is_no_text(connection->recv()));  // nothing yet: no text, still open
    EXPECT_TRUE(connection->is_open());
    EXPECT_FALSE(connection->has_delivered());

    // The Close follows the texts at once, so the worker may see it before the host has taken
    // anything. The three texts must still come out ahead of the end.
    for (const char* text : {"one", "two", "three"}) server_.push_text(text);
    server_.close_connection();

    const Drained drained = drain_to_end(*connection);
    EXPECT_EQ(drained.texts, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(drained.ended);
    EXPECT_FALSE(drained.error.has_value());  // the server's Close is the end marker, not an error
    EXPECT_FALSE(connection->is_open());
    EXPECT_TRUE(connection->has_delivered());
    // The end marker is given once; after it, recv goes back to reporting no text.
    EXPECT_TRUE(is_no_text(connection->recv()));

    const auto sent = connection->send("too late");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().to_string(), "not connected");
}

TEST_F(WsConnectionTest, BinaryMessagesBecomeTextsWhenTheyDecode) {
    auto connection = open_upgraded();
    // The first two bytes are the gzip magic number, so this message is taken for gzip and fails
    // only when it is inflated.
    const std::string corrupt_gzip = std::string("\x1f\x8b", 2) + "not gzip data at all";
    // A gzip header takes at least ten bytes, so twelve leave no more than two bytes of what
    // follows it and the stream breaks off early.
    const std::string truncated_gzip = testing::gzip("{\"cut\":true}").substr(0, 12);
    server_.push_gzip(R"({"topic":"trade","price":"42.5"})");
    server_.push_binary(corrupt_gzip);                  // dropped
    server_.push_binary("");                            // an empty text
    server_.push_binary(std::string("\x1f", 1));        // too short to be gzip: the byte as text
    server_.push_binary("\xff\xfe not UTF-8");          // dropped
    server_.push_binary(truncated_gzip);                // dropped
    server_.push_binary(testing::gzip("\xc3\x28"));     // inflates to invalid UTF-8: dropped
    server_.push_binary(R"({"plain":"json"})");
    server_.push_text("last");

    // Nine messages went out and four of them are dropped, which leaves five. Delivery is in
    // order, so a wrongly delivered message would push a later one out of these five.
    const Drained drained = drain(*connection, 5);
    EXPECT_EQ(drained.texts, (std::vector<std::string>{R"({"topic":"trade","price":"42.5"})", "", std::string("\x1f", 1),
                                                       R"({"plain":"json"})", "last"}));
    EXPECT_FALSE(drained.ended);
    EXPECT_TRUE(connection->is_open());
}

TEST_F(WsConnectionTest, GzipMessageInflatingPastTheBoundIsDroppedWhole) {
    auto connection = open_upgraded();
    // This is 16,777,217 bytes, one more than 16 MiB. A run of one letter compresses to a small
    // message, so the bound has to apply to the inflated size, not to what arrives on the wire.
    server_.push_gzip(std::string(16 * 1024 * 1024 + 1, 'a'));
    server_.push_text("after the bomb");
    // Asking for a single text is enough: had any inflated part been delivered, it would have come
    // before this one.
    const Drained drained = drain(*connection, 1, 20s);
    EXPECT_EQ(drained.texts, (std::vector<std::string>{"after the bomb"}));
}

TEST_F(WsConnectionTest, PingIsAnsweredWithTheSamePayload) {
    auto connection = open_upgraded();
    server_.push_ping("abc");
    // The test never calls recv here, so the pong has to come from the worker without help from
    // the host.
    ASSERT_TRUE(server_.wait_for_frames(1));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Pong, "abc"}}));
    EXPECT_TRUE(connection->is_open());
}

TEST_F(WsConnectionTest, PingFramesLeaveInOrderWithTheTextsAndThePongsAreDropped) {
    auto connection = open(server_.url());
    ASSERT_TRUE(connection->send_ping().has_value());  // queued before the handshake
    ASSERT_TRUE(connection->send("between").has_value());
    ASSERT_TRUE(connection->send_ping().has_value());
    ASSERT_TRUE(server_.wait_for_frames(3));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Ping, ""}, {Kind::Text, "between"}, {Kind::Ping, ""}}));
    // The server's pongs never reach the host: the first message it takes is the server's text.
    server_.push_text("after the pongs");
    const Drained drained = drain(*connection, 1);
    EXPECT_EQ(drained.texts, std::vector<std::string>{"after the pongs"});
    EXPECT_TRUE(connection->is_open());

    server_.close_connection();
    EXPECT_TRUE(drain_to_end(*connection).ended);
    // Pings follow the same rule as texts: once the end has been taken, they are refused.
    const auto late = connection->send_ping();
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().to_string(), "not connected");
}

TEST_F(WsConnectionTest, TextsQueuedBeforeTheHandshakeAreWrittenAfterItInOrder) {
    auto connection = open(server_.url("/stream?streams=btcusdt@trade"));
    ASSERT_TRUE(connection->send("first").has_value());
    // An empty text is a message in its own right and must reach the server as a frame, not be
    // skipped.
    ASSERT_TRUE(connection->send("").has_value());
    ASSERT_TRUE(connection->send("third").has_value());
    ASSERT_TRUE(server_.wait_for_frames(3));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Text, "first"}, {Kind::Text, ""}, {Kind::Text, "third"}}));
    EXPECT_EQ(server_.upgrade_targets(), std::vector<std::string>{"/stream?streams=btcusdt@trade"});

    // The handshake carried the client's standard headers and nothing of our own.
    std::vector<std::string> names;
    for (const auto& [name, value] : server_.handshake_headers()) names.push_back(name);
    // Sorting makes the check independent of the order in which the headers were written. Any
    // additional header, such as a User-Agent, would still fail it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Connection", "Host", "Sec-WebSocket-Key", "Sec-WebSocket-Version", "Upgrade"}));
}

TEST_F(WsConnectionTest, ReleasingAnIdleHandleSendsACloseFrameWithoutStatus) {
    auto connection = open_upgraded();
    // Destroying the handle is enough to end the connection; no call to close is needed. The empty
    // payload below means that the Close carries no status code.
    connection.reset();
    ASSERT_TRUE(server_.wait_for_frames(1));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Close, ""}}));
    EXPECT_TRUE(server_.wait_for_end());
}

TEST_F(WsConnectionTest, CloseTakesEffectAfterTheNextQueuedTextIsWritten) {
    auto connection = open_upgraded();
    server_.push_text("before");
    // Taking a text first proves that the worker is past the handshake. A close during connecting
    // behaves differently and discards what is queued.
    ASSERT_EQ(drain(*connection, 1).texts, (std::vector<std::string>{"before"}));

    ASSERT_TRUE(connection->close().has_value());
    // The handle reads closed at once, yet the next send is still accepted, because the worker has
    // not acted on the close so far.
    EXPECT_FALSE(connection->is_open());
    ASSERT_TRUE(connection->send("still written").has_value());

    ASSERT_TRUE(server_.wait_for_frames(2));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Text, "still written"}, {Kind::Close, ""}}));
    // The worker finishes in its own time after writing the Close, so the refusal of further sends
    // is polled for.
    EXPECT_TRUE(eventually([&] { return !connection->send("x").has_value(); }));
}

TEST_F(WsConnectionTest, CloseWhileSilentWaitsForTheNextServerMessageWhichIsStillDelivered) {
    auto connection = open_upgraded();
    server_.push_text("hello");
    ASSERT_EQ(drain(*connection, 1).texts, (std::vector<std::string>{"hello"}));  // serving, and silent now
    ASSERT_TRUE(connection->close().has_value());
    // The worker is waiting for input and has nothing to write, so this message is what lets it
    // act on the close.
    server_.push_text("late news");
    ASSERT_TRUE(server_.wait_for_frames(1));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Close, ""}}));
    EXPECT_TRUE(eventually([&] {
        auto item = connection->recv();
        // The result is nested two deep, so both layers must hold a value before the text can be
        // compared.
        return item && item->has_value() && **item == "late news";
    }));
}

TEST_F(WsConnectionTest, CloseWhileConnectingWritesNothingQueuedAndSendsACloseFrame) {
    auto connection = open(server_.url());
    ASSERT_TRUE(connection->send("queued before the close").has_value());
    ASSERT_TRUE(connection->close().has_value());
    ASSERT_TRUE(server_.wait_for_frames(1));
    // Waiting for the end of the stream before comparing makes the list final: the queued text can
    // no longer turn up after the check.
    EXPECT_TRUE(server_.wait_for_end());
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Close, ""}}));
}

TEST_F(WsConnectionTest, ADroppedStreamEndsWithTheEndMarker) {
    auto connection = open_upgraded();
    server_.push_text("only");
    // The stream breaks off here without a Close frame, and the host sees the same end marker as
    // after an orderly one.
    server_.drop_connection();
    const Drained drained = drain_to_end(*connection);
    EXPECT_EQ(drained.texts, (std::vector<std::string>{"only"}));
    EXPECT_TRUE(drained.ended);
    EXPECT_FALSE(drained.error.has_value());
}

TEST_F(WsConnectionTest, ABurstOfSmallMessagesArrivesWholeAndInOrder) {
    // Far more messages than the worker reads back to back before it yields to its io_context,
    // some of them empty.
    auto connection = open_upgraded();
    std::string frames;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // Every third text is empty, starting with the first: "", "1", "2", "", "4", "5" and so
        // on. The numbers expose a lost or reordered message, and 1000 of the 3000 are empty.
        expected.push_back(i % 3 == 0 ? "" : std::to_string(i));
        frames += testing::text_frames(expected.back(), 1);
    }
    // All frames go out as one block, so the worker can find many of them ready at the same time.
    server_.push_raw(std::move(frames));
    server_.close_connection();
    const Drained drained = drain_to_end(*connection);
    EXPECT_EQ(drained.texts, expected);
    EXPECT_TRUE(drained.ended);
}

// Every way a connection attempt fails ends in one Network error and a handle that reads closed,
// has delivered nothing, and refuses later sends.
void expect_failed_attempt(WsConnection& connection) {
    // Draining comes first because the checks on the handle below hold only once the error has
    // been taken.
    const Drained drained = drain_to_end(connection);
    EXPECT_TRUE(drained.texts.empty());
    // A failed ASSERT leaves only this helper, and the calling test goes on with its own checks.
    ASSERT_TRUE(drained.error.has_value());
    EXPECT_TRUE(drained.error->is<model::ExchangeError::Network>()) << drained.error->to_string();
    EXPECT_TRUE(drained.error->to_string().starts_with("network error: ")) << drained.error->to_string();
    EXPECT_FALSE(connection.is_open());
    EXPECT_FALSE(connection.has_delivered());
    // The error is the last item: no end marker and no second error follows it.
    EXPECT_TRUE(is_no_text(connection.recv()));
    const auto sent = connection.send("x");
    ASSERT_FALSE(sent.has_value());
    EXPECT_TRUE(sent.error().is<model::ExchangeError::NotConnected>());
}

TEST_F(WsConnectionTest, ATextThatIsNotAUrlGivesAnOpenHandleThenANetworkError) {
    auto connection = open("not a url");
    // This must hold however far the worker has got, so the handle stays open until recv hands
    // over the error.
    EXPECT_TRUE(connection->is_open());
    (void)connection->send("discarded");  // queued or refused, depending on how far the worker got
    expect_failed_attempt(*connection);
}

TEST_F(WsConnectionTest, AnUnreachablePortGivesOneNetworkError) {
    // A port that was free a moment ago: nothing listens there.
    const uint16_t port = testing::closed_loopback_port();
    auto connection = open("ws://127.0.0.1:" + std::to_string(port) + "/");
    expect_failed_attempt(*connection);
}

TEST_F(WsConnectionTest, ARefusedUpgradeGivesANetworkError) {
    // Set before connecting, so that the attempt is certain to meet the refusal.
    server_.refuse_upgrades(true);
    auto connection = open(server_.url());
    // The worker may already have met the refusal and closed: the send is then refused instead of
    // queued, and either way nothing reaches the server.
    (void)connection->send("never sent");
    expect_failed_attempt(*connection);
    // Shows that the attempt did reach the server and was turned down there, rather than failing
    // earlier for another reason. A refused upgrade is not counted as a connection.
    EXPECT_TRUE(server_.wait_for_refusals(1));
    EXPECT_EQ(server_.connections(), 0u);
}

// Here the connector is passed in rather than shared, since each test picks the authorities it
// trusts.
class WsTlsTest : public ::testing::Test {
protected:
    static std::unique_ptr<WsConnection> open(NetConnector& connector, const std::string& url) {
        auto connection = connector.connect(url);
        EXPECT_TRUE(connection.has_value());
        return std::move(*connection);
    }

    // Must stay declared before the server, which is built from it: members are initialised in
    // declaration order.
    const testing::TestCertificates certificates_ = testing::make_test_certificates({"localhost"}, {"127.0.0.1"});
    WsTestServer server_{certificates_};
};

TEST_F(WsTlsTest, AServerCertifiedByATrustedAuthorityCarriesTextsBothWays) {
    // The server's certificate comes from the test's own authority, which the system roots do not
    // include, so it has to be added here.
    NetConnector connector(WsTrust{.system_roots = true, .extra_ca_pem = certificates_.ca_pem});
    auto connection = open(connector, server_.url());
    ASSERT_TRUE(connection->send("hello").has_value());
    ASSERT_TRUE(server_.wait_for_frames(1));
    EXPECT_EQ(server_.frames(), (std::vector<ReceivedFrame>{{Kind::Text, "hello"}}));
    server_.push_gzip("compressed over TLS");
    EXPECT_EQ(drain(*connection, 1).texts, (std::vector<std::string>{"compressed over TLS"}));
}

TEST_F(WsTlsTest, AServerWhoseCertificateIsNotTrustedIsRefused) {
    NetConnector connector;  // the system roots only
    auto connection = open(connector, server_.url());
    expect_failed_attempt(*connection);
    // The TLS handshake fails before any upgrade request is sent, so the server counts no
    // connection.
    EXPECT_EQ(server_.connections(), 0u);
}

TEST(WsTlsHostTest, ACertificateForAnotherHostIsRefused) {
    const auto certificates = testing::make_test_certificates({"venue.test"}, {});
    WsTestServer server(certificates);
    // The issuing authority is trusted here, which leaves the host name as the only ground for
    // refusal: the certificate names venue.test, while the server runs on the loopback address.
    NetConnector connector(WsTrust{.system_roots = false, .extra_ca_pem = certificates.ca_pem});
    auto connection = connector.connect(server.url());
    ASSERT_TRUE(connection.has_value());
    expect_failed_attempt(**connection);
    EXPECT_EQ(server.connections(), 0u);
}

}  // namespace ws_connection_test
}  // namespace tarvex::net
