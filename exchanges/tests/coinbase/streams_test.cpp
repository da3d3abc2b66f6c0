// The market stream: subscription texts with fresh tokens where a key is held and none without
// one, the connection's heartbeats, the pairs remembered once, the order of checks, the poll, the
// repair of a dropped connection with texts written afresh, and an Unsubscribe the venue hears.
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
    return channel_request("subscribe", product, channel, token);
}

// The claims of a stream token made at `nbf` (whole seconds): no uri on the stream.
std::string stream_claims(int64_t nbf) {
    return R"({"exp":)" + std::to_string(nbf + 120) + R"(,"iss":"cdp","nbf":)" + std::to_string(nbf) +
           R"(,"sub":"organizations/org-1/apiKeys/key-1"})";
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
    // The connection's heartbeats lead, in the same moment as the first subscription.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], heartbeats_request(token_in(sent[0])));
    EXPECT_TRUE(verifies_with_public_key(token_in(sent[0])));
    EXPECT_EQ(token_claims(token_in(sent[0])), stream_claims(1'709'622'489));
    const std::string_view channels[] = {"market_trades", "level2", "ticker"};
    const std::string_view products[] = {"BTC-USD", "BTC-USD", "ETH-USD"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string token = token_in(sent[i + 1]);
        EXPECT_EQ(sent[i + 1], subscription(products[i], channels[i], token));
        EXPECT_TRUE(verifies_with_public_key(token));
        EXPECT_EQ(token_claims(token), stream_claims(1'709'622'489 + static_cast<int64_t>(i)));
    }
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::pair<std::string, std::string>>{
                  {"BTC-USD", "market_trades"}, {"BTC-USD", "level2"}, {"ETH-USD", "ticker"}}));
}

// The market data channels need no key: without one, nothing is signed and no text carries a
// "jwt"; the venue reads them all the same.
TEST(CoinbaseStreams, WithoutAKeyTheTextsCarryNoToken) {
    for (std::optional<Credentials> credentials : {std::optional<Credentials>(), std::optional(keyless_credentials()),
                                                  std::optional(Credentials())}) {
        ScriptedCoinbase venue(MarketKind::Spot, std::move(credentials));
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(eth_usd));
        EXPECT_EQ(venue.streams->connections.at(0)->sent,
                  (std::vector<std::string>{R"({"type":"subscribe","channel":"heartbeats"})",
                                            R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"market_trades"})",
                                            R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"level2"})",
                                            R"({"type":"subscribe","product_ids":["ETH-USD"],"channel":"ticker"})"}));
        venue.adapter->unsubscribe(btc_usd);
        EXPECT_EQ(std::vector(venue.streams->connections.at(0)->sent.begin() + 4, venue.streams->connections.at(0)->sent.end()),
                  (std::vector<std::string>{R"({"type":"unsubscribe","product_ids":["BTC-USD"],"channel":"market_trades"})",
                                            R"({"type":"unsubscribe","product_ids":["BTC-USD"],"channel":"level2"})"}));
    }
}

// Requests that wait together are joined in one "product_ids" per channel; the venue's own
// characters in a product id stay inside its string.
TEST(CoinbaseStreams, JoinedRequestsNameEveryProductOfTheirChannel) {
    const StreamChannel books[] = {{"level2", "BTC-USD", btc_usd}, {"level2", "ETH-USD", eth_usd}};
    EXPECT_EQ(coinbase_stream_request(StreamOp::Subscribe, books, {}),
              R"({"type":"subscribe","product_ids":["BTC-USD","ETH-USD"],"channel":"level2"})");
    EXPECT_EQ(coinbase_stream_request(StreamOp::Unsubscribe, books, "t.k.s"),
              R"({"type":"unsubscribe","product_ids":["BTC-USD","ETH-USD"],"channel":"level2","jwt":"t.k.s"})");
    const StreamChannel quoted[] = {{"level\"2", "A\"B", btc_usd}};
    EXPECT_EQ(coinbase_stream_request(StreamOp::Subscribe, quoted, {}),
              R"({"type":"subscribe","product_ids":["A\"B"],"channel":"level\"2"})");
    const StreamChannel heartbeats[] = {{"heartbeats", "", std::nullopt}};
    EXPECT_EQ(coinbase_stream_request(StreamOp::Subscribe, heartbeats, "t.k.s"),
              R"({"type":"subscribe","channel":"heartbeats","jwt":"t.k.s"})");
}

TEST(CoinbaseStreams, ARepeatedSubscriptionIsSentAgainButRememberedOnce) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    venue.clock->now += 5000;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    const auto& sent = venue.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 3u);  // the heartbeats, then the subscription twice
    EXPECT_EQ(sent[1], subscription("BTC-USD", "market_trades", token_in(sent[1])));
    EXPECT_EQ(sent[2], subscription("BTC-USD", "market_trades", token_in(sent[2])));
    EXPECT_NE(sent[1], sent[2]);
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
        // A key that is held must read: nothing is connected without it.
        ScriptedCoinbase venue(MarketKind::Spot, test_credentials("-----BEGIN EC PRIVATE KEY-----\n"));
        EXPECT_EQ(failure_of(venue.adapter->subscribe_ticker(btc_usd)),
                  model::ExchangeError::invalid_credentials("invalid EC private key"));
        EXPECT_TRUE(venue.streams->urls.empty());
        EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue.adapter).empty());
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
    ASSERT_EQ(resent.size(), 3u);
    EXPECT_EQ(resent[0], heartbeats_request(token_in(resent[0])));
    const std::string_view channels[] = {"market_trades", "level2"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string token = token_in(resent[i]);
        if (i > 0) {
            EXPECT_EQ(resent[i], subscription("BTC-USD", channels[i - 1], token));
        }
        EXPECT_EQ(token_claims(token), stream_claims(1'709'622'669));
        EXPECT_TRUE(verifies_with_public_key(token));
        EXPECT_EQ(std::ranges::count(first_sent, resent[i]), 0);
    }
}

// A connection that cannot be opened is tried again at each later poll, each failure reported,
// and the one that opens is sent every pair with tokens made then.
TEST(CoinbaseStreams, AFailedRepairIsTriedAgainAtLaterPollsWithFreshTexts) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    venue.streams->connections.at(0)->end();
    venue.streams->fail_connect = model::ExchangeError::network("down");
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(venue.streams->urls.size(), 3u);

    venue.streams->fail_connect.reset();
    venue.clock->now += 60'000;
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{reconnected}));
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    const auto& sent = venue.streams->connections.at(1)->sent;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], heartbeats_request(token_in(sent[0])));
    EXPECT_EQ(sent[1], subscription("BTC-USD", "market_trades", token_in(sent[1])));
    EXPECT_EQ(sent[2], subscription("BTC-USD", "ticker", token_in(sent[2])));
    EXPECT_EQ(token_claims(token_in(sent[1])), stream_claims(1'709'622'549));
}

// The key is read anew for every token; a credentials record whose key no longer reads (a test
// seam: the key read when the market was subscribed) makes no text go out without its token.
TEST(CoinbaseStreams, ATokenThatCannotBeMadeSendsNothingInItsPlace) {
    ScriptedCoinbase venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    CoinbaseAdapterAccess::break_key(*venue.adapter);
    venue.streams->connections.at(0)->end();
    (void)venue.adapter->poll_events();
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_TRUE(venue.streams->connections.at(1)->sent.empty());
    EXPECT_EQ(failure_of(venue.adapter->subscribe_ticker(btc_usd)),
              model::ExchangeError::invalid_credentials("invalid EC private key"));
    EXPECT_TRUE(venue.streams->connections.at(1)->sent.empty());
}

// An Unsubscribe tells the venue the end of each of the market's channels; the connection's
// heartbeats stay, the market's book is asked for no more, and a new connection restores only
// what is left.
TEST(CoinbaseStreams, AnUnsubscribeEndsTheMarketsChannelsAtTheVenueAndInEveryRepair) {
    ScriptedCoinbase venue;
    for (const model::Symbol& market : {btc_usd, eth_usd}) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(market));
    }
    venue.adapter->unsubscribe(btc_usd);
    const auto& sent = venue.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[5], channel_request("unsubscribe", "BTC-USD", "market_trades", token_in(sent[5])));
    EXPECT_EQ(sent[6], channel_request("unsubscribe", "BTC-USD", "level2", token_in(sent[6])));
    EXPECT_TRUE(verifies_with_public_key(token_in(sent[6])));
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::pair<std::string, std::string>>{{"ETH-USD", "market_trades"}, {"ETH-USD", "level2"}}));
    venue.adapter->unsubscribe(btc_usd);  // nothing left of it to end
    EXPECT_EQ(sent.size(), 7u);

    // A text that may have been of any book asks only for the books still subscribed.
    venue.streams->connections.at(0)->incoming.push_back(std::optional<std::string>("not json"));
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[7], channel_request("unsubscribe", "ETH-USD", "level2", token_in(sent[7])));
    EXPECT_EQ(sent[8], channel_request("subscribe", "ETH-USD", "level2", token_in(sent[8])));

    venue.streams->connections.at(0)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    const auto& restored = venue.streams->connections.at(1)->sent;
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[0], heartbeats_request(token_in(restored[0])));
    EXPECT_EQ(restored[1], subscription("ETH-USD", "market_trades", token_in(restored[1])));
    EXPECT_EQ(restored[2], subscription("ETH-USD", "level2", token_in(restored[2])));

    // With every market gone the heartbeats keep the connection, and nothing restores it once
    // it ends.
    venue.adapter->unsubscribe(eth_usd);
    EXPECT_EQ(restored.size(), 5u);
    EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue.adapter).empty());
    EXPECT_FALSE(venue.streams->connections.at(1)->closed_by_close);
    venue.streams->connections.at(1)->end();
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(venue.streams->connections.size(), 2u);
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
