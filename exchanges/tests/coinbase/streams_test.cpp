// The market stream: subscription texts with fresh tokens, the pairs remembered once, the order
// of checks, the poll, and the repair of a dropped connection with texts written afresh.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// The subscription text for a product and channel with the token it carries.
std::string subscription(std::string_view product, std::string_view channel, std::string_view token) {
    return R"({"type":"subscribe","product_ids":[")" + std::string(product) + R"("],"channel":")" + std::string(channel) +
           R"(","jwt":")" + std::string(token) + R"("})";
}

TEST(CoinbaseStreams, EachSlotSendsItsChannelWithAFreshStreamToken) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    venue.clock->now += 1000;
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
    venue.clock->now += 1000;
    ASSERT_TRUE(venue.adapter->subscribe_ticker(eth_usd));
    ASSERT_EQ(venue.streams->urls, (std::vector<std::string>{"wss://ws.coinbase.test"}));
    const auto& sent = venue.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 3u);
    const std::string_view channels[] = {"market_trades", "level2", "ticker"};
    const std::string_view products[] = {"BTC-USD", "BTC-USD", "ETH-USD"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string token = token_in(sent[i]);
        EXPECT_EQ(sent[i], subscription(products[i], channels[i], token));
        EXPECT_TRUE(verifies_with_public_key(token));
        const int64_t nbf = 1'709'622'489 + static_cast<int64_t>(i);
        // No uri on the stream.
        EXPECT_EQ(token_claims(token), R"({"exp":)" + std::to_string(nbf + 120) + R"(,"iss":"cdp","nbf":)" +
                                           std::to_string(nbf) + R"(,"sub":"organizations/org-1/apiKeys/key-1"})");
    }
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::pair<std::string, std::string_view>>{
                  {"BTC-USD", "market_trades"}, {"BTC-USD", "level2"}, {"ETH-USD", "ticker"}}));
}

TEST(CoinbaseStreams, ARepeatedSubscriptionIsSentAgainButRememberedOnce) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    venue.clock->now += 5000;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    EXPECT_EQ(venue.streams->connections.at(0)->sent.size(), 2u);
    EXPECT_NE(venue.streams->connections.at(0)->sent[0], venue.streams->connections.at(0)->sent[1]);
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter).size(), 1u);
}

TEST(CoinbaseStreams, SubscribeFailuresComeBeforeAnyConnectionAndLeaveNothingRemembered) {
    {
        ScriptedCoinbase venue(MarketKind::UsdMFutures);
        EXPECT_EQ(failure_of(venue.adapter->subscribe_order_book(btc_usd)),
                  failure_of(require_market("Coinbase", MarketKind::UsdMFutures, {MarketKind::Spot})));
        EXPECT_TRUE(venue.streams->urls.empty());
    }
    {
        ScriptedCoinbase venue(MarketKind::Spot, keyless_credentials());
        EXPECT_EQ(failure_of(venue.adapter->subscribe_ticker(btc_usd)),
                  model::ExchangeError::invalid_credentials("Coinbase requires an EC private key"));
        EXPECT_TRUE(venue.streams->urls.empty());
    }
    {
        ScriptedCoinbase venue(MarketKind::Spot, test_credentials(), false);
        EXPECT_EQ(failure_of(venue.adapter->subscribe_trades(btc_usd)), model::ExchangeError::not_connected());
        EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue.adapter).empty());
    }
    {
        ScriptedCoinbase venue;
        venue.streams->fail_connect = model::ExchangeError::network("refused");
        EXPECT_EQ(failure_of(venue.adapter->subscribe_trades(btc_usd)), model::ExchangeError::network("refused"));
        EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue.adapter).empty());
    }
    {
        ScriptedCoinbase venue;
        venue.streams->next.refuse_send = 0;
        EXPECT_EQ(failure_of(venue.adapter->subscribe_trades(btc_usd)), model::ExchangeError::not_connected());
        EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue.adapter).empty());
    }
}

TEST(CoinbaseStreams, APollDecodesWhatArrivedAndIgnoresTheRest) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    auto& incoming = venue.streams->connections.at(0)->incoming;
    for (std::string_view text : {subscriptions_message, trades_message, std::string_view("not json"), l2_update_message})
        incoming.push_back(std::optional<std::string>(std::string(text)));
    incoming.push_back(std::unexpected(model::ExchangeError::network("reset")));
    incoming.push_back(std::optional<std::string>(std::string(ticker_message)));  // after the error: a later poll's
    const auto events = venue.adapter->poll_events();
    // Two trades and one book delta; the error ends the draining, and the connection then reads
    // closed, so the same poll repairs it.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<model::TradePrint>(events[0].value));
    EXPECT_TRUE(std::holds_alternative<model::TradePrint>(events[1].value));
    EXPECT_TRUE(std::holds_alternative<model::BookDelta>(events[2].value));
    EXPECT_EQ(events[3], disconnected);
    EXPECT_EQ(events[4], reconnected);
}

TEST(CoinbaseStreams, ARepairSendsEveryPairOnceWithTokensMadeForIt) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));  // again: remembered once
    const std::vector<std::string> first_sent = venue.streams->connections.at(0)->sent;

    // Three minutes on, the first tokens have lapsed; the connection drops.
    venue.clock->now += 180'000;
    venue.streams->connections.at(0)->incoming.push_back(std::optional<std::string>(std::string(trades_message)));
    venue.streams->connections.at(0)->end();
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    const auto& resent = venue.streams->connections.at(1)->sent;
    ASSERT_EQ(resent.size(), 2u);
    const std::string_view channels[] = {"market_trades", "level2"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string token = token_in(resent[i]);
        EXPECT_EQ(resent[i], subscription("BTC-USD", channels[i], token));
        EXPECT_EQ(token_claims(token), R"({"exp":1709622789,"iss":"cdp","nbf":1709622669,"sub":"organizations/org-1/apiKeys/key-1"})");
        EXPECT_TRUE(verifies_with_public_key(token));
        EXPECT_EQ(std::ranges::count(first_sent, resent[i]), 0);
    }
}

TEST(CoinbaseStreams, AFailedRepairLeavesTheSlotEmptyAndTheNextSubscribeResendsFreshTexts) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    venue.streams->connections.at(0)->end();
    venue.streams->fail_connect = model::ExchangeError::network("down");
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    // Nothing to supervise any more: later polls stay quiet.
    EXPECT_TRUE(venue.adapter->poll_events().empty());

    venue.streams->fail_connect.reset();
    venue.clock->now += 60'000;
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    const auto& sent = venue.streams->connections.at(1)->sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], subscription("BTC-USD", "market_trades", token_in(sent[0])));
    EXPECT_EQ(sent[1], subscription("BTC-USD", "ticker", token_in(sent[1])));
    EXPECT_TRUE(token_claims(token_in(sent[0])).starts_with(R"({"exp":1709622669,)"));
}

TEST(CoinbaseStreams, ATokenThatCannotBeMadeEndsTheRepairWithoutReconnected) {
    // The key is read anew for every token; a credentials record whose key no longer reads (a
    // test seam: the adapter is rebuilt around a closed connection) makes the repair fail.
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    CoinbaseAdapterAccess::break_key(*venue.adapter);
    venue.streams->connections.at(0)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_TRUE(venue.adapter->poll_events().empty());
}

TEST(CoinbaseStreams, AClosedConnectionWithNothingRememberedIsReleasedQuietly) {
    ScriptedCoinbase venue;
    venue.streams->next.refuse_send = 0;
    EXPECT_FALSE(venue.adapter->subscribe_trades(btc_usd));
    venue.streams->connections.at(0)->end();
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_TRUE(venue.streams->connections.at(0)->released);
}

}  // namespace coinbase_streams_test
}  // namespace tarvex::exchanges::coinbase
