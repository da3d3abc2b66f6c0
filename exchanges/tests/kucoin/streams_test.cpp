// The public stream's subscriptions and polling, the book resynchronisation, and the private
// stream's opening and restart, over a scripted connector and transport.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_streams_test {

using model::BookDelta;
using model::BookLevel;
using model::Event;
using model::MarketKind;
using model::OrderBookSnapshot;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

std::string subscribe_text(uint64_t id, std::string_view topic) {
    return R"({"id":")" + std::to_string(id) + R"(","type":"subscribe","topic":")" + std::string(topic) +
           R"(","response":true})";
}
std::string private_text(uint64_t id, std::string_view topic) {
    return R"({"id":")" + std::to_string(id) + R"(","type":"subscribe","topic":")" + std::string(topic) +
           R"(","privateChannel":true,"response":true})";
}

class KucoinStreams : public ::testing::Test {
protected:
    explicit KucoinStreams(MarketKind market = MarketKind::Spot) : venue_(market) {}

    KucoinAdapter& adapter() { return *venue_.adapter; }
    ConnectionScript& connection(size_t index) { return *venue_.streams->connections.at(index); }
    ConnectionScript& latest() { return *venue_.streams->connections.back(); }
    void push(std::string_view text) { latest().incoming.push_back(std::optional<std::string>(std::string(text))); }
    void subscribe_all(const model::Symbol& symbol) {
        ASSERT_TRUE(adapter().subscribe_trades(symbol));
        ASSERT_TRUE(adapter().subscribe_order_book(symbol));
        ASSERT_TRUE(adapter().subscribe_ticker(symbol));
    }

    ScriptedKucoin venue_;
};

class KucoinFuturesStreams : public KucoinStreams {
protected:
    KucoinFuturesStreams() : KucoinStreams(MarketKind::UsdMFutures) {}
};

// Before: the stream was opened at the venue's host with no token, which the venue answers with
// 401. Now the first subscription asks the spot REST host for a public token and connects where
// its server says, with the token and a connectId.
TEST_F(KucoinStreams, TheFirstSubscriptionConnectsWithATokenAndEachTextCarriesTheClock) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    *venue_.clock += 5;
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    ASSERT_EQ(venue_.bullets->sent.size(), 1u);
    const net::HttpRequest& token = venue_.bullets->sent[0];
    EXPECT_EQ(token.method, net::HttpMethod::Post);
    EXPECT_EQ(token.url, "https://spot.rest.test/api/v1/bullet-public");
    EXPECT_TRUE(token.headers.empty());  // unsigned
    EXPECT_FALSE(token.body);
    EXPECT_TRUE(venue_.rest->sent.empty());
    EXPECT_EQ(venue_.streams->urls, std::vector<std::string>{token_url("wss://spot.stream.test/", 1, test_clock)});
    const std::vector<std::string> sent{subscribe_text(test_clock, "/market/match:BTC-USDT"),
                                        subscribe_text(test_clock + 5, "/market/level2:BTC-USDT"),
                                        subscribe_text(test_clock + 5, "/market/ticker:BTC-USDT")};
    EXPECT_EQ(connection(0).sent, sent);
    EXPECT_EQ(KucoinAdapterAccess::subscriptions(adapter()),
              (std::vector<std::string>{"/market/match:BTC-USDT", "/market/level2:BTC-USDT", "/market/ticker:BTC-USDT"}));
    EXPECT_EQ(KucoinAdapterAccess::venue_symbols(adapter()),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTC-USDT", btc_usdt}}));
}

TEST_F(KucoinFuturesStreams, FuturesTopicsNameTheContractWithXbt) {
    subscribe_all(btc_usdt);
    ASSERT_TRUE(adapter().subscribe_trades({"btc", "USDT"}));  // only an exact BTC becomes XBT
    ASSERT_EQ(venue_.bullets->sent.size(), 1u);
    EXPECT_EQ(venue_.bullets->sent[0].url, "https://futures.rest.test/api/v1/bullet-public");
    EXPECT_EQ(venue_.streams->urls,
              std::vector<std::string>{token_url("wss://futures.stream.test:8443/", 1, test_clock)});
    EXPECT_EQ(connection(0).sent, (std::vector<std::string>{
                                      subscribe_text(test_clock, "/contractMarket/execution:XBTUSDTM"),
                                      subscribe_text(test_clock, "/contractMarket/level2:XBTUSDTM"),
                                      subscribe_text(test_clock, "/contractMarket/ticker:XBTUSDTM"),
                                      subscribe_text(test_clock, "/contractMarket/execution:btcUSDTM")}));
    EXPECT_EQ(KucoinAdapterAccess::venue_symbols(adapter()),
              (std::vector<std::pair<std::string, model::Symbol>>{{"XBTUSDTM", btc_usdt}, {"btcUSDTM", {"btc", "USDT"}}}));
    // A trade of the contract shows under the caller's market.
    push(futures_execution);
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].symbol(), btc_usdt);
}

// Before: every text was remembered, and one subscribed at another millisecond twice, so a
// reconnection subscribed the topic twice. Now the topic is remembered once, however often it is
// subscribed, and restored once.
TEST_F(KucoinStreams, ATopicSubscribedAgainIsRememberedOnce) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    *venue_.clock += 1;
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    EXPECT_EQ(connection(0).sent.size(), 3u);  // the venue answers each with its own ack
    EXPECT_EQ(KucoinAdapterAccess::subscriptions(adapter()), std::vector<std::string>{"/market/match:BTC-USDT"});
    EXPECT_EQ(KucoinAdapterAccess::venue_symbols(adapter()).size(), 1u);
    latest().end();
    *venue_.clock += 1;
    adapter().poll_events();
    EXPECT_EQ(latest().sent, std::vector<std::string>{subscribe_text(test_clock + 2, "/market/match:BTC-USDT")});
}

// Before: the market text was inserted into the message without escaping, so a quote in it
// rewrote the message. Now it stays string content.
TEST_F(KucoinStreams, MarketTextsStayInsideTheTopic) {
    ASSERT_TRUE(adapter().subscribe_ticker({"X\",\"type\":\"unsubscribe", "\\"}));
    EXPECT_EQ(connection(0).sent.at(0),
              R"({"id":"1700000000000","type":"subscribe","topic":"/market/ticker:X\",\"type\":\"unsubscribe-\\","response":true})");
}

TEST_F(KucoinStreams, RefusalsAndFailuresRememberNothing) {
    ScriptedKucoin bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(bare.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedKucoin margin(MarketKind::Margin);
    EXPECT_TRUE(failure_of(margin.adapter->subscribe_ticker(btc_usdt)).is<model::ExchangeError::Exchange>());
    EXPECT_TRUE(margin.streams->urls.empty());

    venue_.streams->fail_connect = model::ExchangeError::network("unreachable");
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::network("unreachable")));
    venue_.streams->fail_connect.reset();
    venue_.streams->next.refuse_send = 0;
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(KucoinAdapterAccess::subscriptions(adapter()).empty());
    EXPECT_TRUE(KucoinAdapterAccess::venue_symbols(adapter()).empty());
}

TEST_F(KucoinStreams, APollDecodesInOrderAndRepairsADroppedStreamAfterTheEvents) {
    subscribe_all(btc_usdt);
    push(R"({"id":"1","type":"welcome"})");
    push("not json");
    push(spot_match);
    push(spot_ticker);
    latest().end();
    *venue_.clock += 10;
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::Ticker);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    // The remembered topics are subscribed again in the order first subscribed, on a connection
    // with a token of its own.
    EXPECT_EQ(latest().sent, (std::vector<std::string>{subscribe_text(test_clock + 10, "/market/match:BTC-USDT"),
                                                       subscribe_text(test_clock + 10, "/market/level2:BTC-USDT"),
                                                       subscribe_text(test_clock + 10, "/market/ticker:BTC-USDT")}));
    EXPECT_EQ(latest().url, token_url("wss://spot.stream.test/", 2, test_clock + 10));
    EXPECT_EQ(venue_.bullets->sent.size(), 2u);

    latest().end();
    venue_.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(KucoinAdapterAccess::public_connected(adapter()));
}

// Before: level2 topics carry only changes, so after a reconnection the levels from before the
// drop stayed for good, and a new subscription started from an empty book. Now the first change
// after the subscription and after each new connection brings the REST book along, and changes
// it covers are dropped.
TEST_F(KucoinStreams, TheFirstLevel2ChangeBringsTheBookAndCoveredChangesAreDropped) {
    subscribe_all(btc_usdt);
    venue_.rest->reply(200, ok(R"({"sequence":"14103845","bids":[["18890","1"]],"asks":[],"time":5})"));
    push(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[["1","1"]],"asks":[]},"sequenceEnd":14103845,"time":1}})");
    push(spot_level2);
    auto events = adapter().poll_events();
    ASSERT_EQ(venue_.rest->sent.size(), 1u);
    EXPECT_EQ(venue_.rest->sent[0].url, "https://spot.rest.test/api/v1/market/orderbook/level2_100?symbol=BTC-USDT");
    const OrderBookSnapshot snapshot{btc_usdt, 14103845, {BookLevel{dec("18890"), dec("1")}}, {}, 5};
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], Event{snapshot});
    EXPECT_EQ(std::get<BookDelta>(events[1].value).final_update_id, 14103847u);

    push(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[],"asks":[["2","0"]]},"sequenceStart":14103848,"sequenceEnd":14103848,"time":2}})");
    EXPECT_EQ(adapter().poll_events().size(), 1u);  // in step: no fetch
    EXPECT_EQ(venue_.rest->sent.size(), 1u);

    // A new connection: the next change fetches again. A failed fetch applies nothing: the book
    // waits for a snapshot, asked again on a later poll.
    push(spot_match);
    latest().end();
    ASSERT_EQ(adapter().poll_events().size(), 3u);
    venue_.rest->fail(model::ExchangeError::timeout());
    push(spot_level2);
    EXPECT_TRUE(adapter().poll_events().empty());
    ASSERT_EQ(venue_.rest->sent.size(), 2u);
    EXPECT_FALSE(venue_.rest->sent[1].resend);
    EXPECT_EQ(venue_.rest->sent[1].deadline, net::Duration::from_secs(3));
}

// Before: a lost change went unnoticed. A change that does not start where the one before ended
// brings the book along again.
TEST_F(KucoinStreams, AChangeAfterAGapBringsAFreshBook) {
    subscribe_all(btc_usdt);
    venue_.rest->reply(200, ok(R"({"sequence":"14103845","bids":[],"asks":[],"time":5})"));
    push(spot_level2);  // 14103844 to 14103847
    ASSERT_EQ(adapter().poll_events().size(), 2u);
    venue_.rest->reply(200, ok(R"({"sequence":"14103850","bids":[["18890","1"]],"asks":[],"time":6})"));
    push(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[["1","1"]],"asks":[]},"sequenceStart":14103850,"sequenceEnd":14103851,"time":2}})");
    const auto events = adapter().poll_events();
    ASSERT_EQ(venue_.rest->sent.size(), 2u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{OrderBookSnapshot{btc_usdt, 14103850, {BookLevel{dec("18890"), dec("1")}}, {}, 6}}));
    EXPECT_EQ(std::get<BookDelta>(events[1].value).first_update_id, 14103850u);
}

TEST_F(KucoinFuturesStreams, FuturesChangesAreCoveredByTheirSequence) {
    subscribe_all(btc_usdt);
    // The book is fetched by the contract, at the futures host, in its form.
    venue_.rest->reply(200, ok(R"({"symbol":"XBTUSDTM","sequence":18,"bids":[],"asks":[[5001,2]],"ts":1551770400000000000})"));
    push(futures_level2);  // sequence 18: covered
    push(R"({"type":"message","topic":"/contractMarket/level2:XBTUSDTM","data":{"sequence":19,"change":"5001,sell,0","timestamp":2}})");
    auto events = adapter().poll_events();
    EXPECT_EQ(venue_.rest->sent.at(0).url, "https://futures.rest.test/api/v1/level2/depth100?symbol=XBTUSDTM");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[1], (Event{BookDelta{btc_usdt, 19, 19, {}, {BookLevel{dec("5001"), dec("0")}}, 2}}));
}

TEST_F(KucoinStreams, ThePrivateOpeningTakesATokenAndSubscribesOrdersThenBalances) {
    venue_.rest->reply(200, bullet_reply);
    ASSERT_TRUE(KucoinAdapterAccess::open_private(adapter()));
    const net::HttpRequest& token = venue_.rest->sent.at(0);
    EXPECT_EQ(token.method, net::HttpMethod::Post);
    EXPECT_EQ(token.url, "https://spot.rest.test/api/v1/bullet-private");
    EXPECT_EQ(token.headers.size(), 5u);
    EXPECT_FALSE(token.body);
    EXPECT_EQ(latest().url,
              "wss://private.stream.test/endpoint?token=vYNlCtbz4XNJ1QncwWilJnBtmmfe4geLQDUA62kKJsDC%2Bc6I4bRDQc73JfIrlFaVYIAE%3D.f1"
              "&connectId=1700000000000");
    EXPECT_EQ(latest().sent, (std::vector<std::string>{private_text(test_clock, "/spotMarket/tradeOrders"),
                                                       private_text(test_clock + 1, "/account/balance")}));
    EXPECT_TRUE(KucoinAdapterAccess::private_active(adapter()));

    // Its messages are decoded after the public stream's; when it ends it is opened again.
    push(spot_balance);
    push(spot_order_change);
    venue_.rest->reply(200, bullet_reply);
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BalanceUpdate);
    EXPECT_EQ(events[1].kind(), model::EventKind::OrderUpdate);
    latest().end();
    events = adapter().poll_events();
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(venue_.streams->connections.size(), 2u);
    EXPECT_EQ(venue_.rest->sent.size(), 2u);
}

TEST_F(KucoinFuturesStreams, TheFuturesPrivateTopicsAndAFinalFailedRestart) {
    venue_.rest->reply(200, bullet_reply);
    ASSERT_TRUE(KucoinAdapterAccess::open_private(adapter()));
    EXPECT_EQ(latest().sent, (std::vector<std::string>{private_text(test_clock, "/contractMarket/tradeOrders"),
                                                       private_text(test_clock + 1, "/contractAccount/wallet")}));
    EXPECT_EQ(venue_.rest->sent.at(0).url, "https://futures.rest.test/api/v1/bullet-private");
    latest().end();
    venue_.rest->reply(200, ok(R"({"token":"t","instanceServers":[]})"));
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(KucoinAdapterAccess::private_connected(adapter()));
    EXPECT_TRUE(adapter().poll_events().empty());  // no later poll retries
    EXPECT_EQ(venue_.rest->sent.size(), 2u);
}

TEST(KucoinPrivateOpening, ItsRefusalsComeInOrder) {
    ScriptedKucoin margin(MarketKind::Margin);
    EXPECT_TRUE(failure_of(KucoinAdapterAccess::open_private(*margin.adapter)).is<model::ExchangeError::Exchange>());
    ScriptedKucoin without(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*without.adapter)),
              model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    EXPECT_TRUE(margin.rest->sent.empty());
    EXPECT_TRUE(without.rest->sent.empty());

    ScriptedKucoin venue;
    venue.rest->reply(200, ok(R"({"token":"t"})"))
        .reply(200, ok(R"({"instanceServers":[]})"))
        .reply(200, ok(R"({"token":"t","instanceServers":[{"encrypt":true}]})"))
        .reply(200, ok(R"({"token":"t","token":"u"})"))
        .reply(200, R"({"code":"400003","msg":"KC-API-KEY not exists"})");
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*venue.adapter)),
              model::ExchangeError::not_found("bullet-private returned no instance server"));
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*venue.adapter)),
              model::ExchangeError::deserialization("missing field `token`"));
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*venue.adapter)),
              model::ExchangeError::deserialization("missing field `endpoint`"));
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*venue.adapter)),
              model::ExchangeError::deserialization("duplicate field `token`"));
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*venue.adapter)),
              model::ExchangeError::authentication_failed("KC-API-KEY not exists"));
    EXPECT_TRUE(venue.streams->urls.empty());

    ScriptedKucoin no_connector(config_for(MarketKind::Spot), test_credentials(), false);
    no_connector.rest->reply(200, bullet_reply);
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*no_connector.adapter)), model::ExchangeError::not_connected());

    ScriptedKucoin refused_send;
    refused_send.streams->next.refuse_send = 1;
    refused_send.rest->reply(200, bullet_reply);
    EXPECT_EQ(failure_of(KucoinAdapterAccess::open_private(*refused_send.adapter)), model::ExchangeError::not_connected());
    EXPECT_TRUE(refused_send.streams->connections.at(0)->released);
    EXPECT_FALSE(KucoinAdapterAccess::private_connected(*refused_send.adapter));
}

TEST_F(KucoinFuturesStreams, WatchedMarketsYieldTheirInstrumentData) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    KucoinAdapterAccess::watch(adapter(), "XBTUSDTM", DerivativeStream::Funding);
    push(mark_index_message);
    push(funding_message);
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("-0.002966"), dec("0"), 1551770400000}}}));
}

// Before: the public stream had no token, so every connection was turned away. A token serves
// one connection: each connection asks its own, and a failed request or a reply without a server
// is a failed connection, which fails the subscription that opens it and, on a reconnection, is
// reported as a drop and tried again at the next poll.
TEST_F(KucoinStreams, EachConnectionAsksItsOwnTokenAndAFailedAskIsAFailedConnection) {
    venue_.bullets->reply(502, "<html>Bad Gateway</html>");
    EXPECT_TRUE(failure_of(adapter().subscribe_trades(btc_usdt)).is<model::ExchangeError::Deserialization>());
    venue_.bullets->reply(200, ok(R"({"token":"t","instanceServers":[]})"));
    EXPECT_EQ(failure_of(adapter().subscribe_trades(btc_usdt)),
              model::ExchangeError::not_found("bullet-public returned no instance server"));
    EXPECT_TRUE(venue_.streams->urls.empty());
    EXPECT_TRUE(KucoinAdapterAccess::subscriptions(adapter()).empty());

    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    EXPECT_EQ(latest().url, token_url("wss://spot.stream.test/", 1, test_clock));
    latest().end();
    venue_.bullets->results.push_back(std::unexpected(model::ExchangeError::network("unreachable")));
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{disconnected});
    EXPECT_EQ(venue_.streams->urls.size(), 1u);  // nothing to connect to without a token
    *venue_.clock += 1'000;
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{reconnected});
    EXPECT_EQ(latest().url, token_url("wss://spot.stream.test/", 2, test_clock + 1'000));
    EXPECT_EQ(latest().sent, std::vector<std::string>{subscribe_text(test_clock + 1'000, "/market/match:BTC-USDT")});
    EXPECT_EQ(venue_.bullets->sent.size(), 5u);
}

// The token goes into the connection's URL as a query value, and into no error text.
TEST_F(KucoinStreams, TheTokenIsAQueryValueAndNoErrorTextHoldsIt) {
    constexpr std::string_view token = "2neAiuYvAU61ZD/+c6I4bRDQc73JfIrlFaVYIAE=.x&y";
    venue_.bullets->reply(200, ok(R"({"token":")" + std::string(token) +
                                  R"(","instanceServers":[{"endpoint":"wss://ws-api-spot.kucoin.test/endpoint","pingInterval":18000,"pingTimeout":10000}]})"));
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    EXPECT_EQ(latest().url, "wss://ws-api-spot.kucoin.test/endpoint?token=2neAiuYvAU61ZD%2F%2Bc6I4bRDQc73JfIrlFaVYIAE%3D.x%26y"
                            "&connectId=1700000000000");

    const std::string replies[] = {
        ok(R"({"token":")" + std::string(token) + R"(","instanceServers":[]})"),
        ok(R"({"token":")" + std::string(token) + R"(","instanceServers":[{"encrypt":true}]})"),
        ok(R"({"token":")" + std::string(token) + R"(","instanceServers":[{"endpoint":7}]})"),
        ok(R"({"token":")" + std::string(token) + R"(","token":")" + std::string(token) + R"("})"),
        ok(R"({"token":")" + std::string(token) + R"(","instanceServers":[{"endpoint":"wss://x","pingInterval":"often"}]})"),
        ok(R"(")" + std::string(token) + R"(")"),
        ok(R"([")" + std::string(token) + R"(",7])"),
        R"({"code":"400100","msg":"no token","data":")" + std::string(token) + R"("})",
    };
    for (const std::string& reply : replies) {
        ScriptedKucoin venue;
        venue.bullets->reply(200, reply);
        const model::ExchangeError failed = failure_of(venue.adapter->subscribe_ticker(btc_usdt));
        EXPECT_EQ(failed.to_string().find("2neAiuYvAU61ZD"), std::string::npos) << failed.to_string();
        EXPECT_FALSE(failed.to_string().empty());
        EXPECT_TRUE(venue.streams->urls.empty()) << reply;
    }
}

// Before: nothing kept the connection alive, and the venue closed it. A ping goes every ping
// interval of the token's server; its pong, and the venue's welcome, are answers: no event, no
// request, no fresh book. A connection on which nothing comes within the ping timeout after a
// ping is gone, and a new one with a token of its own takes its place.
TEST_F(KucoinStreams, PingsGoAsTheTokensServerAsksAndTheirPongsLeadToNothing) {
    venue_.bullets->reply(200, ok(R"({"token":"t1","instanceServers":[{"endpoint":"wss://s/","pingInterval":5000,"pingTimeout":2000}]})"));
    subscribe_all(btc_usdt);
    push(R"({"id":"1700000000000","type":"welcome"})");
    *venue_.clock += 4'999;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(latest().sent.size(), 3u);
    *venue_.clock += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    ASSERT_EQ(latest().sent.size(), 4u);
    EXPECT_EQ(latest().sent.back(), R"({"id":"1700000005000","type":"ping"})");
    for (int ping = 2; ping <= 4; ++ping) {
        push(R"({"id":"1700000005000","type":"pong"})");
        *venue_.clock += 5'000;
        EXPECT_TRUE(adapter().poll_events().empty());
        EXPECT_EQ(latest().sent.size(), 3u + ping);
    }
    EXPECT_TRUE(venue_.rest->sent.empty());
    EXPECT_EQ(venue_.streams->connections.size(), 1u);

    // The last ping has no answer: the connection is replaced.
    *venue_.clock += 2'000;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_TRUE(connection(0).closed_by_close);
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(latest().url, token_url("wss://spot.stream.test/", 1, test_clock + 22'000));
    EXPECT_EQ(latest().sent.size(), 3u);
}

// A request the venue refuses for its rate (an error of code 509) is sent again after a pause;
// the acks answer the requests in the order they were sent, and a pong answers none of them. A
// refusal of another kind is an answer too: the request is not sent again.
TEST_F(KucoinStreams, ARequestRefusedForTheRateIsSentAgainAfterAPause) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    push(R"({"id":"1700000000000","type":"ack"})");  // the trades
    push(R"({"id":"1","type":"pong"})");
    push(R"({"id":"1700000000000","type":"error","code":509,"data":"exceed max permits per second"})");  // the book
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(latest().sent.size(), 2u);
    *venue_.clock += 999;
    adapter().poll_events();
    EXPECT_EQ(latest().sent.size(), 2u);
    *venue_.clock += 1;
    adapter().poll_events();
    ASSERT_EQ(latest().sent.size(), 3u);
    EXPECT_EQ(latest().sent.back(), subscribe_text(test_clock + 1'000, "/market/level2:BTC-USDT"));

    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    push(R"({"id":"1700000001000","type":"ack"})");  // the book again
    push(R"({"id":"1700000001000","type":"error","code":404,"data":"topic /market/ticker:BTC-USDT is not found"})");
    *venue_.clock += 5'000;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(latest().sent.size(), 4u);
    EXPECT_EQ(StreamAnswer::RateRefused, kucoin_stream_answer(R"({"id":"1","type":"error","code":"509","data":"x"})"));
    EXPECT_EQ(StreamAnswer::Request, kucoin_stream_answer(R"({"id":"1","type":"error","code":401,"data":"token is invalid"})"));
    EXPECT_EQ(StreamAnswer::None, kucoin_stream_answer(R"({"id":"1","type":"welcome"})"));
    EXPECT_EQ(StreamAnswer::None, kucoin_stream_answer("not json"));
}

// 100 texts per 10 s at the venue, 80 at the adapter: the texts within the budget leave at once as
// written, and those it holds back leave joined, up to 100 markets to one topic.
TEST_F(KucoinStreams, TextsBeyondTheBudgetWaitAndLeaveJoinedByTopic) {
    std::vector<model::Symbol> markets;
    for (int i = 0; i < 250; ++i) markets.push_back({"M" + std::to_string(i), "USDT"});
    for (const model::Symbol& market : markets) ASSERT_TRUE(adapter().subscribe_trades(market));
    ASSERT_EQ(latest().sent.size(), 80u);
    EXPECT_EQ(latest().sent[79], subscribe_text(test_clock, "/market/match:M79-USDT"));
    EXPECT_EQ(KucoinAdapterAccess::waiting(adapter()), 170u);
    *venue_.clock += 9'999;
    adapter().poll_events();
    EXPECT_EQ(latest().sent.size(), 80u);
    *venue_.clock += 1;
    adapter().poll_events();
    ASSERT_EQ(latest().sent.size(), 82u);
    const auto joined = [&](int from, int to) {
        std::string topic = "/market/match:";
        for (int i = from; i < to; ++i) topic += (i == from ? "" : ",") + markets[i].base + "-USDT";
        return subscribe_text(test_clock + 10'000, topic);
    };
    EXPECT_EQ(latest().sent[80], joined(80, 180));
    EXPECT_EQ(latest().sent[81], joined(180, 250));
    EXPECT_EQ(KucoinAdapterAccess::waiting(adapter()), 0u);
}

// Before: an Unsubscribe sent nothing and every topic ever sent was restored. The venue is sent the
// unsubscription of the market's topics, its book is no longer repaired, and a new connection
// restores only the markets still subscribed.
TEST_F(KucoinStreams, AnUnsubscribeTellsTheVenueAndLeavesTheMarketBehind) {
    const model::Symbol eth_usdt{"ETH", "USDT"};
    subscribe_all(btc_usdt);
    subscribe_all(eth_usdt);
    adapter().unsubscribe(btc_usdt);
    const auto unsubscribe_text = [](std::string_view topic) {
        return R"({"id":"1700000000000","type":"unsubscribe","topic":")" + std::string(topic) + R"(","response":true})";
    };
    ASSERT_EQ(latest().sent.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(latest().sent.begin() + 6, latest().sent.end()),
              (std::vector<std::string>{unsubscribe_text("/market/match:BTC-USDT"), unsubscribe_text("/market/level2:BTC-USDT"),
                                        unsubscribe_text("/market/ticker:BTC-USDT")}));
    EXPECT_EQ(KucoinAdapterAccess::subscriptions(adapter()),
              (std::vector<std::string>{"/market/match:ETH-USDT", "/market/level2:ETH-USDT", "/market/ticker:ETH-USDT"}));

    push(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[["-1","1","1"]],"asks":[]},"sequenceStart":1,"sequenceEnd":1}})");
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_TRUE(venue_.rest->sent.empty());  // no repair of a book no longer streamed
    latest().end();
    adapter().poll_events();
    EXPECT_EQ(latest().sent, (std::vector<std::string>{subscribe_text(test_clock, "/market/match:ETH-USDT"),
                                                       subscribe_text(test_clock, "/market/level2:ETH-USDT"),
                                                       subscribe_text(test_clock, "/market/ticker:ETH-USDT")}));
}

}  // namespace kucoin_streams_test
}  // namespace tarvex::exchanges::kucoin
