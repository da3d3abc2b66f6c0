// The public stream slot as an adapter uses it, over a scripted connector: subscriptions open the
// connection once and are remembered, a poll drains in arrival order and then repairs an ended
// connection with every remembered message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scripted_ws.hpp"
#include "tarvex/exchanges/public_stream.hpp"

namespace tarvex::exchanges {
namespace public_stream_test {

using model::Event;
using testing::ConnectorScript;
using testing::ScriptedConnector;

constexpr std::string_view stream_url = "wss://stream.venue.test/public";

class PublicStreamTest : public ::testing::Test {
protected:
    // What an adapter's poll does with its public stream: drain, then supervise.
    std::vector<std::string> poll() {
        std::vector<std::string> decoded;
        stream_.drain([&](const std::string& text) { decoded.push_back(text); });
        stream_.supervise(&connector_, events_);
        return decoded;
    }

    std::shared_ptr<ConnectorScript> script_ = std::make_shared<ConnectorScript>();
    ScriptedConnector connector_{script_};
    PublicStream stream_{std::string(stream_url)};
    std::vector<Event> events_;
};

TEST_F(PublicStreamTest, SubscriptionsOpenOneConnectionAndAreRemembered) {
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-trades"));
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-book"));
    EXPECT_EQ(script_->urls, std::vector<std::string>{std::string(stream_url)});
    EXPECT_EQ(script_->connections.at(0)->sent, (std::vector<std::string>{"sub-trades", "sub-book"}));
    EXPECT_EQ(std::vector<std::string>(stream_.subscriptions().begin(), stream_.subscriptions().end()),
              (std::vector<std::string>{"sub-trades", "sub-book"}));
}

TEST_F(PublicStreamTest, RefusedSubscriptionsAreNotRemembered) {
    EXPECT_EQ(stream_.subscribe(nullptr, "sub"), std::unexpected(model::ExchangeError::not_connected()));
    script_->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(stream_.subscribe(&connector_, "sub"), std::unexpected(model::ExchangeError::network("refused")));
    EXPECT_TRUE(stream_.subscriptions().empty());
    EXPECT_FALSE(stream_.connected());
}

TEST_F(PublicStreamTest, SendsAnswersOnTheConnectionWithoutRememberingThem) {
    EXPECT_EQ(stream_.send("pong"), std::unexpected(model::ExchangeError::not_connected()));
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub"));
    ASSERT_TRUE(stream_.send("pong"));
    EXPECT_EQ(script_->connections.at(0)->sent, (std::vector<std::string>{"sub", "pong"}));
    EXPECT_EQ(stream_.subscriptions().size(), 1u);
    script_->connections.at(0)->refuse_send = 0;  // sends are counted from here on
    EXPECT_EQ(stream_.send("pong"), std::unexpected(model::ExchangeError::not_connected()));
}

TEST_F(PublicStreamTest, APollDrainsInOrderThenRepairsTheEndedStream) {
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-trades"));
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-book"));
    auto& first = *script_->connections.at(0);
    first.incoming = {std::optional<std::string>{"a"}, std::optional<std::string>{"b"}};
    EXPECT_EQ(poll(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(events_.empty());

    first.incoming = {std::optional<std::string>{"c"}};
    first.end();
    EXPECT_EQ(poll(), std::vector<std::string>{"c"});
    EXPECT_EQ(events_, (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    EXPECT_TRUE(first.released);
    ASSERT_EQ(script_->connections.size(), 2u);
    EXPECT_EQ(script_->connections[1]->url, stream_url);
    EXPECT_EQ(script_->connections[1]->sent, (std::vector<std::string>{"sub-trades", "sub-book"}));
}

TEST_F(PublicStreamTest, AFailureEndsTheDrainAndIsNotDecoded) {
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub"));
    script_->connections.at(0)->incoming = {std::optional<std::string>{"a"},
                                             std::unexpected(model::ExchangeError::network("reset"))};
    EXPECT_EQ(poll(), std::vector<std::string>{"a"});
    EXPECT_EQ(events_.front(), Event{Event::Disconnected{}});
    EXPECT_EQ(script_->connections.size(), 2u);
}

// Each connection the slot opens counts, whether a subscription or a repair opened it; a repair
// that failed and a reused connection do not.
TEST_F(PublicStreamTest, CountsTheConnectionsItOpens) {
    EXPECT_EQ(stream_.generation(), 0u);
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub"));
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-2"));
    EXPECT_EQ(stream_.generation(), 1u);

    script_->connections.back()->end();
    poll();
    EXPECT_EQ(stream_.generation(), 2u);

    script_->connections.back()->end();
    script_->fail_connect = model::ExchangeError::network("refused");
    poll();
    EXPECT_FALSE(stream_.connected());
    EXPECT_EQ(stream_.generation(), 2u);

    script_->fail_connect.reset();
    ASSERT_TRUE(stream_.subscribe(&connector_, "sub-3"));
    EXPECT_EQ(stream_.generation(), 3u);
    EXPECT_EQ(script_->connections.back()->sent, (std::vector<std::string>{"sub", "sub-2", "sub-3"}));
}

}  // namespace public_stream_test
}  // namespace tarvex::exchanges
