// Connection supervision over a scripted connector: when an ended stream connection is replaced,
// what is sent on the replacement, and what the poll reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scripted_ws.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/supervision.hpp"

namespace tarvex::exchanges {
namespace supervision_test {

using model::Event;
using testing::ConnectionScript;
using testing::ConnectorScript;
using testing::ScriptedConnection;
using testing::ScriptedConnector;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};
constexpr std::string_view url = "wss://stream.venue.test/ws";

class SupervisionTest : public ::testing::Test {
protected:
    // Puts a connection of the given state into the adapter's slot.
    std::shared_ptr<ConnectionScript> install(bool open, bool delivered = true) {
        auto script = std::make_shared<ConnectionScript>();
        script->open = open;
        script->delivered = delivered;
        slot_ = std::make_unique<ScriptedConnection>(script);
        return script;
    }
    void supervise(net::WsConnector* connector) {
        supervise_connection(connector, url, slot_, subscriptions_, events_);
    }
    void supervise() { supervise(&connector_); }
    // What an adapter's poll does: drain every connection, then supervise.
    void poll() {
        while (slot_) {
            auto item = slot_->recv();
            if (!item || !item->has_value()) break;
        }
        supervise();
    }
    ConnectionScript& current() { return *script_->connections.back(); }

    std::shared_ptr<ConnectorScript> script_ = std::make_shared<ConnectorScript>();
    ScriptedConnector connector_{script_};
    std::unique_ptr<net::WsConnection> slot_;
    std::vector<std::string> subscriptions_;
    std::vector<Event> events_;
};

TEST_F(SupervisionTest, NothingHappensWhileTheSlotIsEmptyOrItsConnectionOpen) {
    subscriptions_ = {"sub-1"};
    supervise();
    EXPECT_FALSE(slot_);

    auto open = install(true);
    supervise();
    EXPECT_FALSE(open->released);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(script_->urls.empty());
}

TEST_F(SupervisionTest, ALiveStreamThatDroppedIsReplacedAndResubscribedInOrder) {
    subscriptions_ = {"sub-trades", "sub-book"};
    events_.push_back(Event{Event::Subscribed{"trades"}});
    auto dropped = install(false);
    supervise();

    EXPECT_EQ(events_, (std::vector<Event>{Event{Event::Subscribed{"trades"}}, disconnected, reconnected}));
    EXPECT_TRUE(dropped->released);
    ASSERT_EQ(script_->connections.size(), 1u);
    EXPECT_EQ(current().url, url);
    EXPECT_EQ(current().sent, subscriptions_);
    ASSERT_TRUE(slot_);
    EXPECT_TRUE(slot_->is_open());
}

TEST_F(SupervisionTest, AConnectionEndedByCloseIsReplaced) {
    subscriptions_ = {"sub"};
    auto closing = install(true);
    ASSERT_TRUE(slot_->close().has_value());
    supervise();
    EXPECT_EQ(events_, (std::vector<Event>{disconnected, reconnected}));
    EXPECT_TRUE(closing->released);
    EXPECT_EQ(current().sent, subscriptions_);
}

TEST_F(SupervisionTest, FailedRepairsReportOnlyTheDisconnectionAndLeaveTheSlotEmpty) {
    struct Case {
        const char* name;
        bool with_connector;
        bool connect_fails;
        std::optional<size_t> refuse_send;
    };
    const Case cases[] = {
        {"no connector", false, false, std::nullopt},
        {"connect fails", true, true, std::nullopt},
        {"second send refused", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_ = std::make_shared<ConnectorScript>();
        ScriptedConnector connector(script_);
        if (c.connect_fails) script_->fail_connect = model::ExchangeError::network("unreachable");
        script_->next.refuse_send = c.refuse_send;
        subscriptions_ = {"a", "b", "c"};
        events_.clear();
        install(false);

        supervise(c.with_connector ? &connector : nullptr);
        EXPECT_EQ(events_, (std::vector<Event>{disconnected}));
        EXPECT_FALSE(slot_);
        if (c.refuse_send) {
            ASSERT_EQ(script_->connections.size(), 1u);
            EXPECT_EQ(current().sent, (std::vector<std::string>{"a"}));  // "c" is never sent
            EXPECT_TRUE(current().released);
        }

        // The empty slot stays quiet until the adapter opens a connection of its own.
        supervise(c.with_connector ? &connector : nullptr);
        EXPECT_EQ(events_.size(), 1u);
    }
}

// Fault mended: a dead connection with nothing to restore used to stay in the slot, and every
// later subscription was sent on it and failed.
TEST_F(SupervisionTest, AnEndedConnectionWithoutSubscriptionsIsReleasedNotKept) {
    auto dead = install(false);
    supervise();
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(dead->released);
    EXPECT_FALSE(slot_);

    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "sub-trades").has_value());
    ASSERT_EQ(script_->connections.size(), 1u);
    EXPECT_EQ(current().sent, (std::vector<std::string>{"sub-trades"}));
}

// Fault mended: while the venue is unreachable, every attempt fails before delivering anything.
// Each poll that finds the latest attempt failed starts one new attempt but reports no
// reconnection, so the live source's back-off grows instead of staying at rest.
TEST_F(SupervisionTest, AttemptsThatNeverDeliverAreNotReportedAsReconnections) {
    subscriptions_ = {"sub"};
    script_->next.delivered = false;
    script_->next.incoming.push_back(std::unexpected(model::ExchangeError::network("Connection refused")));
    install(false, /*delivered=*/false);

    for (int poll_number = 1; poll_number <= 3; ++poll_number) {
        events_.clear();
        poll();
        EXPECT_EQ(events_, (std::vector<Event>{disconnected})) << "poll " << poll_number;
        EXPECT_EQ(script_->connections.size(), static_cast<size_t>(poll_number));
        EXPECT_EQ(current().sent, subscriptions_);  // each attempt carries the subscriptions
    }

    // The venue is back: the next attempt delivers, and a later drop is a real reconnection.
    script_->next = ConnectionScript{};
    events_.clear();
    poll();
    EXPECT_EQ(events_, (std::vector<Event>{disconnected}));
    current().incoming.push_back(std::optional<std::string>("{\"trade\":1}"));
    current().end();
    events_.clear();
    poll();
    EXPECT_EQ(events_, (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(current().sent, subscriptions_);
}

TEST_F(SupervisionTest, RememberedSubscriptionsAreResentInOrderAfterADrop) {
    for (const char* text : {"trades:BTC-USDT", "book:BTC-USDT", "ticker:BTC-USDT"}) {
        ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, text).has_value());
    }
    ASSERT_EQ(script_->connections.size(), 1u);
    auto first = script_->connections[0];
    first->incoming.push_back(std::optional<std::string>("hello"));
    first->end();

    poll();
    EXPECT_EQ(events_, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(script_->connections.size(), 2u);
    EXPECT_EQ(current().sent, (std::vector<std::string>{"trades:BTC-USDT", "book:BTC-USDT", "ticker:BTC-USDT"}));
    EXPECT_TRUE(first->released);
}

TEST_F(SupervisionTest, SendSubscriptionOpensReusesAndReplacesTheConnection) {
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "one").has_value());
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "two").has_value());
    ASSERT_EQ(script_->connections.size(), 1u);  // the open connection is reused
    EXPECT_EQ(current().sent, (std::vector<std::string>{"one", "two"}));

    current().open = false;  // the stream has ended and a poll saw it
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "three").has_value());
    ASSERT_EQ(script_->connections.size(), 2u);
    EXPECT_TRUE(script_->connections[0]->released);
    EXPECT_EQ(current().sent, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(subscriptions_, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(SupervisionTest, SendSubscriptionFailuresAreReturnedAndNotRemembered) {
    const auto without_connector = send_subscription(nullptr, url, slot_, subscriptions_, "one");
    ASSERT_FALSE(without_connector.has_value());
    EXPECT_TRUE(without_connector.error().is<model::ExchangeError::NotConnected>());

    script_->fail_connect = model::ExchangeError::network("unreachable");
    const auto connect_failed = send_subscription(&connector_, url, slot_, subscriptions_, "one");
    ASSERT_FALSE(connect_failed.has_value());
    EXPECT_EQ(connect_failed.error(), model::ExchangeError::network("unreachable"));
    EXPECT_FALSE(slot_);

    script_->fail_connect.reset();
    script_->next.refuse_send = 0;
    const auto send_failed = send_subscription(&connector_, url, slot_, subscriptions_, "one");
    ASSERT_FALSE(send_failed.has_value());
    EXPECT_TRUE(send_failed.error().is<model::ExchangeError::NotConnected>());
    EXPECT_TRUE(subscriptions_.empty());
}

// A venue's message counter moves only for messages that go out: the message is written once
// the connection is ready, so a failed connect leaves it unwritten and a failed send has used it.
TEST_F(SupervisionTest, TheMessageIsWrittenOnlyOnceTheConnectionIsReady) {
    int written = 0;
    const SubscriptionMessage next = [&] { return "sub-" + std::to_string(++written); };
    script_->fail_connect = model::ExchangeError::network("unreachable");
    EXPECT_FALSE(send_subscription(&connector_, url, slot_, subscriptions_, next).has_value());
    EXPECT_EQ(written, 0);

    script_->fail_connect.reset();
    script_->next.refuse_send = 0;
    EXPECT_FALSE(send_subscription(&connector_, url, slot_, subscriptions_, next).has_value());
    EXPECT_EQ(written, 1);
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, next).has_value());
    EXPECT_EQ(current().sent, std::vector<std::string>{"sub-2"});
    EXPECT_EQ(subscriptions_, std::vector<std::string>{"sub-2"});
}

TEST_F(SupervisionTest, AnIdenticalTextIsSentAgainButRememberedOnce) {
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "one").has_value());
    ASSERT_TRUE(send_subscription(&connector_, url, slot_, subscriptions_, "one").has_value());
    EXPECT_EQ(current().sent, (std::vector<std::string>{"one", "one"}));
    EXPECT_EQ(subscriptions_, std::vector<std::string>{"one"});
}

}  // namespace supervision_test
}  // namespace tarvex::exchanges
