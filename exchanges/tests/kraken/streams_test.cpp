// The streams over a scripted connector: subscription texts and their memory, the poll's order
// (public drain, account stream, supervision), and the account stream's opening and re-opening,
// the Futures one waiting across polls for its challenge.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

constexpr std::string_view challenge = "c094497e-9b5f-40da-a122-3751c39b107f";
// printf '%s' "$CHALLENGE" | openssl dgst -sha256 -binary |
//   openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A   (K: secret_hex)
constexpr std::string_view signed_challenge =
    "Tc1Av4mqIfgyeJOXMM4u2sgQSX0Gu/Qa3/NW79wBZON3rtjDwjnL19wFT/e/MCU+o+Pw2jUeejRC5ANe/3HrjQ==";

std::string spot_sub(std::string_view channel, std::string_view symbol) {
    return R"({"method":"subscribe","params":{"channel":")" + std::string(channel) + R"(","symbol":[")" + std::string(symbol) + R"("]}})";
}
std::string futures_sub(std::string_view feed, std::string_view product) {
    return R"({"event":"subscribe","feed":")" + std::string(feed) + R"(","product_ids":[")" + std::string(product) + R"("]})";
}
std::string challenge_reply() { return R"({"event":"challenge","message":")" + std::string(challenge) + R"("})"; }
std::vector<std::string> futures_account_texts() {
    std::vector<std::string> texts{R"({"event":"challenge","api_key":"kraken-test-key"})"};
    for (std::string_view feed : {"open_orders", "balances"})
        texts.push_back(R"({"event":"subscribe","feed":")" + std::string(feed) +
                        R"(","api_key":"kraken-test-key","original_challenge":")" + std::string(challenge) +
                        R"(","signed_challenge":")" + std::string(signed_challenge) + R"("})");
    return texts;
}

TEST(KrakenStreams, SpotSubscriptionsShareOneConnectionAndAreRememberedOnce) {
    ScriptedKraken venue;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
    }
    const std::vector<std::string> texts{spot_sub("trade", "BTC/USD"), spot_sub("book", "BTC/USD"), spot_sub("ticker", "BTC/USD")};
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://spot.stream.test/v2"});
    std::vector<std::string> twice = texts;
    twice.insert(twice.end(), texts.begin(), texts.end());
    EXPECT_EQ(venue.streams->connections.at(0)->sent, twice);
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter), texts);
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*venue.adapter).empty());
    // A market text with a quote stays inside its JSON string.
    ASSERT_TRUE(venue.adapter->subscribe_trades({"A\"B", "USD"}));
    EXPECT_EQ(venue.streams->connections.at(0)->sent.back(), spot_sub("trade", "A\\\"B/USD"));
}

TEST(KrakenStreams, FuturesSubscriptionsRecordOneProductEntry) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://futures.stream.test:8443/ws/v1"});
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::string>{futures_sub("trade", "PF_XBTUSD"), futures_sub("book", "PF_XBTUSD")}));
    EXPECT_EQ(KrakenAdapterAccess::symbol_entries(*venue.adapter),
              (std::vector<std::pair<std::string, model::Symbol>>{{"PF_XBTUSD", btc_usdt}}));
}

TEST(KrakenStreams, FailedSubscribesRememberNothing) {
    ScriptedKraken unconnected(MarketKind::UsdMFutures, test_credentials(), false);
    EXPECT_EQ(unconnected.adapter->subscribe_trades(btc_usd), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(KrakenAdapterAccess::subscriptions(*unconnected.adapter).empty());
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*unconnected.adapter).empty());
    ScriptedKraken refused(MarketKind::CoinMFutures);
    EXPECT_TRUE(failure_of(refused.adapter->subscribe_ticker(btc_usd)).is<model::ExchangeError::Exchange>());
    EXPECT_TRUE(refused.streams->urls.empty());
    ScriptedKraken failing(MarketKind::UsdMFutures);
    failing.streams->next.refuse_send = 0;
    EXPECT_EQ(failing.adapter->subscribe_trades(btc_usd), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(KrakenAdapterAccess::subscriptions(*failing.adapter).empty());
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*failing.adapter).empty());
}

TEST(KrakenStreams, APollDecodesEveryPendingTextDropsTheBadOnesAndRepairsTheStream) {
    ScriptedKraken venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    auto& stream = *venue.streams->connections.at(0);
    stream.incoming = {text(R"({"method":"subscribe","success":true,"result":{"channel":"trade"}})"), text("not json"),
                       text(spot_trade_message), text(R"({"channel":"heartbeat"})")};
    auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{model::TradePrint{btc_usd, dec("42000.5"), dec("0.25"), model::Side::Buy, 1695628116925}}));

    stream.end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(venue.streams->connections.at(1)->sent, std::vector<std::string>{spot_sub("trade", "BTC/USD")});
}

TEST(KrakenStreams, TheSpotAccountStreamOpensWithATokenAndIsReopenedOnce) {
    ScriptedKraken venue;
    venue.reply(spot_result(R"({"token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","expires":900})"));
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/private/GetWebSocketsToken");
    EXPECT_EQ(*venue.sent().body, "nonce=1700000000000");
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://spot.auth.test/v2"});
    const std::vector<std::string> texts{
        R"({"method":"subscribe","params":{"channel":"executions","token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","snap_orders":true}})",
        R"({"method":"subscribe","params":{"channel":"balances","token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","snap_balances":true}})"};
    EXPECT_EQ(venue.streams->connections.at(0)->sent, texts);
    EXPECT_TRUE(KrakenAdapterAccess::private_active(*venue.adapter));

    auto& account = *venue.streams->connections.at(0);
    account.incoming = {text(spot_execution_message), text("{"), text(R"({"channel":"balances","type":"snapshot","data":[]})")};
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::OrderUpdate);
    EXPECT_EQ(events[1], (Event{std::vector<model::Balance>{}}));

    // Ended: the stream is opened again at once with a fresh token.
    venue.reply(spot_result(R"({"token":"second"})"));
    account.end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_NE(venue.streams->connections.at(1)->sent.at(0).find(R"("token":"second")"), std::string::npos);
    // A re-opening that fails leaves the stream absent; later polls neither retry nor report it.
    venue.reply(spot_result(R"({"expires":1})"));
    venue.streams->connections.at(1)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
    EXPECT_EQ(venue.rest->sent.size(), 3u);
}

TEST(KrakenStreams, SpotAccountOpeningFailures) {
    ScriptedKraken anonymous(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(KrakenAdapterAccess::open_private(*anonymous.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    ScriptedKraken tokenless;
    tokenless.reply(spot_result(R"({"token":5})")).reply(spot_result("[]"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(KrakenAdapterAccess::open_private(*tokenless.adapter),
                  std::unexpected(model::ExchangeError::deserialization("missing WebSockets token")));
    ScriptedKraken unconnected(MarketKind::Spot, test_credentials(), false);
    unconnected.reply(spot_result(R"({"token":"t"})"));
    EXPECT_EQ(KrakenAdapterAccess::open_private(*unconnected.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedKraken refusing;
    refusing.reply(spot_result(R"({"token":"t"})"));
    refusing.streams->next.refuse_send = 1;
    EXPECT_EQ(KrakenAdapterAccess::open_private(*refusing.adapter), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(refusing.streams->connections.at(0)->released);
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*refusing.adapter));
    EXPECT_TRUE(anonymous.streams->urls.empty() && tokenless.streams->urls.empty());
}

TEST(KrakenStreams, TheFuturesAccountStreamWaitsAcrossPollsForItsChallenge) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://futures.stream.test:8443/ws/v1"});
    auto* account = venue.streams->connections.at(0).get();
    EXPECT_EQ(account->sent, std::vector<std::string>{futures_account_texts()[0]});
    EXPECT_TRUE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));
    // Nothing yet: the opening waits.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_TRUE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));
    // Other messages before the challenge are passed over; what follows it is decoded.
    account->incoming = {text(R"({"event":"info","version":1})"), text(challenge_reply()),
                         text(R"({"feed":"balances_snapshot","holding":{"xbt":"0.5","usd":10}})")};
    EXPECT_EQ(venue.adapter->poll_events(),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"usd", dec("10"), dec("0")}, {"xbt", dec("0.5"), dec("0")}}}}));
    EXPECT_EQ(account->sent, futures_account_texts());
    EXPECT_TRUE(KrakenAdapterAccess::private_active(*venue.adapter));
    EXPECT_FALSE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));

    // Dropped: re-opened in the same poll, and reported once the challenge, a poll later, is
    // answered.
    account->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    account = venue.streams->connections.at(1).get();
    EXPECT_EQ(account->sent, std::vector<std::string>{futures_account_texts()[0]});
    *venue.clock += challenge_wait_ms - 1;
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    account->incoming = {text(challenge_reply())};
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{reconnected}));
    EXPECT_EQ(account->sent, futures_account_texts());

    // A re-opening whose challenge does not come within ten seconds fails for good.
    account->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    account = venue.streams->connections.at(2).get();
    *venue.clock += challenge_wait_ms;
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
    EXPECT_TRUE(account->released);
    account = nullptr;
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_EQ(venue.streams->urls.size(), 3u);
}

TEST(KrakenStreams, FuturesChallengeFailuresDropTheConnection) {
    struct Case {
        std::vector<net::WsReceived> incoming;
    };
    const Case cases[] = {
        {{text("not json")}},
        {{text(R"({"event":"challenge"})")}},
        {{net::WsReceived(std::unexpected(model::ExchangeError::network("reset")))}},
        // An ended connection brings no challenge any more.
        {{net::WsReceived(std::optional<std::string>{})}},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue(MarketKind::UsdMFutures);
        ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
        for (const auto& item : c.incoming) venue.streams->connections.at(0)->incoming.push_back(item);
        EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
        EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
        EXPECT_TRUE(venue.streams->connections.at(0)->released);
    }
    ScriptedKraken anonymous(MarketKind::UsdMFutures, std::nullopt);
    EXPECT_EQ(KrakenAdapterAccess::open_private(*anonymous.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials")));
    ScriptedKraken unconnected(MarketKind::UsdMFutures, test_credentials(), false);
    EXPECT_EQ(KrakenAdapterAccess::open_private(*unconnected.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedKraken refusing(MarketKind::UsdMFutures);
    refusing.streams->next.refuse_send = 1;  // the first subscription after the challenge
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*refusing.adapter));
    refusing.streams->connections.at(0)->incoming.push_back(text(challenge_reply()));
    EXPECT_EQ(refusing.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*refusing.adapter));
    // A bad secret fails the signing of the challenge.
    ScriptedKraken unsigned_(MarketKind::UsdMFutures, Credentials(SecretString(api_key), SecretString("?")));
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*unsigned_.adapter));
    unsigned_.streams->connections.at(0)->incoming.push_back(text(challenge_reply()));
    EXPECT_EQ(unsigned_.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*unsigned_.adapter));
}

TEST(KrakenStreams, TheAccountStreamRunsBetweenThePublicDrainAndItsSupervision) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    auto& market = *venue.streams->connections.at(0);
    auto& account = *venue.streams->connections.at(1);
    account.incoming = {text(challenge_reply()),
                        text(R"({"feed":"open_orders","order":{"instrument":"PF_XBTUSD","direction":0,"type":"lmt","qty":1,"filled":0,"limit_price":5,"order_id":"o"},"is_cancel":false})")};
    market.incoming = {text(futures_trade_message)};
    market.end();
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::OrderUpdate);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
}

}  // namespace kraken_streams_test
}  // namespace tarvex::exchanges::kraken
