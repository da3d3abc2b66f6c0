// The streams over a scripted connector: subscription texts and their memory, unsubscriptions,
// pings answered through the queue of the stream they came on, the public stream's repair, and
// the private stream's start with its login and its restart.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

// Runs the adapter against scripted connections and checks which addresses it opens, which texts
// it sends and which events a poll returns. Subscribing or starting the private stream opens a
// connection and sends at once; incoming texts are queued on its script and are handled when
// `poll_events` runs, which also notices an ended connection and replaces it. Connections are
// numbered in the order they were opened, so `at(0)` is the original and `at(1)` its replacement.
// `HtxAdapterAccess` exposes the adapter's memory of topics and symbols, from which a replacement
// is set up. Each test builds its own venue.
const Event disconnected{Event::Disconnected{}};
// Follows `disconnected` within the same poll when the replacement is up. If the replacement
// fails, `disconnected` comes alone.
const Event reconnected{Event::Reconnected{}};

// Builds the expected text with its members in the exact order sent, since the comparisons are on
// strings and not on parsed JSON. It does not escape its arguments, so it suits plain market names
// only.
std::string sub(std::string_view topic, std::string_view id) {
    return R"({"sub":")" + std::string(topic) + R"(","id":")" + std::string(id) + R"("})";
}

// The script's queue holds optional strings; this wraps a literal so that frames can be listed in
// braces.
std::optional<std::string> text(std::string_view t) { return std::string(t); }

// The login signatures, each made with the command above it; the linear login signs the four
// signature parameters of REST requests:
// Q='AccessKeyId=htx-test-key-5e1d&SignatureMethod=HmacSHA256&SignatureVersion=2&Timestamp=2024-03-05T07%3A08%3A09'
// printf '%s\n%s\n%s\n%s' GET api.spot.htx.test /ws/v2 'accessKey=htx-test-key-5e1d&signatureMethod=HmacSHA256&signatureVersion=2.1&timestamp=2024-03-05T07%3A08%3A09' |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view spot_login_signature = "jFWQrzfGj9iqEyfOL8fmGKPm2xnDogYNNIVrHXM4ylY=";
// printf '%s\n%s\n%s\n%s' GET api.linear.htx.test /linear-swap-notification "$Q" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view linear_login_signature = "Ai6gEYGRT5lYPkxTFd8QxHjnwSOa65NIZaoAm2eH1Fc=";

TEST(HtxStreams, ASpotMarketsThreeSubscriptionsShareOneConnectionAndAreRememberedOnce) {
    ScriptedHtx venue;
    // The second round repeats all three subscriptions to separate two things: the texts are sent
    // again, but the memory must not grow.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usdt));
    }
    const std::vector<std::string> texts{sub("market.btcusdt.trade.detail", "btcusdt"),
                                         sub("market.btcusdt.depth.step0", "btcusdt"), sub("market.btcusdt.ticker", "btcusdt")};
    // Six calls and a single address: the first subscription opens the connection and the rest
    // reuse it.
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://ws.spot.htx.test/ws"});
    std::vector<std::string> twice = texts;
    twice.insert(twice.end(), texts.begin(), texts.end());
    EXPECT_EQ(venue.streams->connections.at(0)->sent, twice);
    // Each topic stands once, in the order first subscribed. A duplicate here would be sent twice
    // to every replacement connection.
    EXPECT_EQ(HtxAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::string>{"market.btcusdt.trade.detail", "market.btcusdt.depth.step0", "market.btcusdt.ticker"}));
    EXPECT_EQ(HtxAdapterAccess::symbols(*venue.adapter), (std::vector<std::pair<std::string, model::Symbol>>{{"btcusdt", btc_usdt}}));
}

// The counterpart of `sub`, differing only in its first key, with the same need for plain
// arguments.
std::string unsub(std::string_view topic, std::string_view id) {
    return R"({"unsub":")" + std::string(topic) + R"(","id":")" + std::string(id) + R"("})";
}

// An Unsubscribe tells the venue of each channel of the market, and a new connection restores
// only the markets still held.
TEST(HtxStreams, AnUnsubscriptionIsSentForEachChannelAndTheMarketIsNotRestored) {
    ScriptedHtx venue;
    const model::Symbol eth{"ETH", "USDT"};
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_trades(eth));
    // Refers to the script behind the stored pointer, so it stays usable after the replacement
    // connection is added to the list.
    auto& first = *venue.streams->connections.at(0);
    venue.adapter->unsubscribe(btc_usdt);
    venue.adapter->unsubscribe(btc_usdt);  // no longer held: nothing more to say
    // Three subscriptions, then two unsubscriptions in the order the channels were taken. No
    // ticker was subscribed, so none is given up, the second call adds nothing, and the ETH
    // channel is left alone.
    EXPECT_EQ(first.sent, (std::vector<std::string>{sub("market.btcusdt.trade.detail", "btcusdt"),
                                                    sub("market.btcusdt.depth.step0", "btcusdt"),
                                                    sub("market.ethusdt.trade.detail", "ethusdt"),
                                                    unsub("market.btcusdt.trade.detail", "btcusdt"),
                                                    unsub("market.btcusdt.depth.step0", "btcusdt")}));
    EXPECT_EQ(HtxAdapterAccess::subscriptions(*venue.adapter), std::vector<std::string>{"market.ethusdt.trade.detail"});

    // The connection ends outside any call to the adapter. The next poll finds this out, and that
    // one poll both reports the loss and sets up the replacement.
    first.end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    // The replacement is filled from the remembered topics. Had the unsubscription only sent its
    // texts without clearing the memory, the BTC channels would come back here.
    EXPECT_EQ(venue.streams->connections.at(1)->sent, std::vector<std::string>{sub("market.ethusdt.trade.detail", "ethusdt")});
}

TEST(HtxStreams, ALinearMarketUsesTheLinearStreamAndTheDetailTopicAndIsRepairedThere) {
    ScriptedHtx venue(MarketKind::UsdMFutures);
    const model::Symbol eth{"ETH", "USDT"};
    ASSERT_TRUE(venue.adapter->subscribe_ticker(eth));
    ASSERT_TRUE(venue.adapter->subscribe_trades(eth));
    // The linear market is named by its contract code, ETH-USDT, in both the topic and the id, and
    // its ticker is the `detail` channel. The ticker was subscribed first, so it also stands
    // first.
    const std::vector<std::string> texts{sub("market.ETH-USDT.detail", "ETH-USDT"), sub("market.ETH-USDT.trade.detail", "ETH-USDT")};
    EXPECT_EQ(venue.streams->connections.at(0)->sent, texts);
    venue.streams->connections.at(0)->delivered = true;
    venue.streams->connections.at(0)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    // The replacement goes to the linear address again, not to the spot one.
    EXPECT_EQ(venue.streams->urls, (std::vector<std::string>{"wss://ws.linear.htx.test/linear-swap-ws",
                                                             "wss://ws.linear.htx.test/linear-swap-ws"}));
    // The restored texts equal the first ones in content and in order, so nothing about the linear
    // spelling is lost in the memory.
    EXPECT_EQ(venue.streams->connections.at(1)->sent, texts);
}

TEST(HtxStreams, TheTickerVolumeIsTheBaseAmount) {
    // As the venue writes it: "amount" is the base traded, "vol" the quote turnover.
    ScriptedHtx venue;
    // Subscribing has to come first: it opens the connection that the next line feeds, and it
    // records `btcusdt` as `btc_usdt`, which gives the decoded ticker its symbol.
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usdt));
    venue.streams->connections.at(0)->incoming.emplace_back(std::optional<std::string>(ticker_message));
    // The same event that the decoder test expects from this message, here after passing through
    // the adapter's queue and poll.
    EXPECT_EQ(venue.adapter->poll_events(),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("52735.63"), dec("52732.88"), dec("52732.89"),
                                                      dec("13259.24137056181"), 1630982370526}}}));
}

TEST(HtxStreams, SubscribingWithoutAConnectorOrOnAnUnroutedMarketRemembersNothing) {
    // The last argument leaves the adapter without a connector. The call must fail before it
    // records either the topic or the symbol.
    ScriptedHtx unconnected(MarketKind::Spot, test_credentials(), false);
    EXPECT_EQ(unconnected.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(HtxAdapterAccess::subscriptions(*unconnected.adapter).empty());
    EXPECT_TRUE(HtxAdapterAccess::symbols(*unconnected.adapter).empty());
    // These two markets have no public stream to subscribe on. The empty address list shows that
    // the refusal comes before any connection is tried.
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedHtx refused(market);
        EXPECT_TRUE(failure_of(refused.adapter->subscribe_order_book(btc_usdt)).is<model::ExchangeError::Exchange>());
        EXPECT_TRUE(refused.streams->urls.empty());
    }
    ScriptedHtx failing;
    // Here the connection opens but the very first send fails. The topic must not stay remembered,
    // or a later repair would subscribe to something the caller was told had failed.
    failing.streams->next.refuse_send = 0;
    EXPECT_EQ(failing.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(HtxAdapterAccess::subscriptions(*failing.adapter).empty());
}

// Before: the values were pasted into the templates as they were, so a quote or backslash in a
// market or a key rewrote the message sent to the venue. Now they stay string content.
TEST(HtxStreams, MarketAndKeyTextsStayInsideTheirStrings) {
    ScriptedHtx venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(model::Symbol{"X\",\"sub\":\"", "\\"}));
    EXPECT_EQ(venue.streams->connections.at(0)->sent.at(0),
              R"({"sub":"market.x\",\"sub\":\"\\.trade.detail","id":"x\",\"sub\":\"\\"})");
    ScriptedHtx keyed(MarketKind::UsdMFutures, Credentials(SecretString("k\"ey"), SecretString(api_secret)));
    ASSERT_TRUE(HtxAdapterAccess::start_private(*keyed.adapter));
    // Only the beginning is compared, as the timestamp and signature that follow are not the
    // subject here.
    EXPECT_TRUE(keyed.streams->connections.at(0)->sent.at(0).starts_with(R"({"op":"auth","type":"api","AccessKeyId":"k\"ey",)"))
        << keyed.streams->connections.at(0)->sent.at(0);
}

TEST(HtxStreams, PingsAreAnsweredWithTheirValueAndYieldNoEvent) {
    ScriptedHtx venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    auto& stream = *venue.streams->connections.at(0);
    // All four frames are handled in one poll. The unreadable one stands before the trades and the
    // second ping, so stopping at it would lose both.
    stream.incoming = {text(R"({"ping":1492420473027})"), text("not json"), text(trade_message), text(R"({"ping":7})")};
    const auto events = venue.adapter->poll_events();
    // Both events are the two rows of the trade message; the pings and the unreadable text add
    // none.
    EXPECT_EQ(events.size(), 2u);
    // Sent so far are the subscription, then the two pongs in the order of their pings, so the
    // first pong is at index 1 and the second is last.
    EXPECT_EQ(stream.sent.back(), R"({"pong":7})");
    EXPECT_EQ(stream.sent.at(1), R"({"pong":1492420473027})");
    // The unreadable text has not cost the stream its subscription.
    EXPECT_EQ(HtxAdapterAccess::subscriptions(*venue.adapter).size(), 1u);
}

TEST(HtxStreams, PrivateStartLogsInAndSubscribesOnSpotAndLinear) {
    // The full list of texts is part of the case because their order matters: the login must go
    // out before the subscriptions that depend on it.
    struct Case {
        MarketKind market;
        std::string url;
        std::vector<std::string> sent;
    };
    // The two logins differ in message form, key spelling and signature version, 2.1 for spot and
    // 2 for linear, so neither can be reused for the other. The timestamp is sent with plain
    // colons, while the signed text above carries it percent-encoded. The signatures can be
    // constants only because the test clock is fixed.
    const Case cases[] = {
        {MarketKind::Spot,
         "wss://ws.spot.htx.test/ws/v2",
         {R"({"action":"req","ch":"auth","params":{"authType":"api","accessKey":"htx-test-key-5e1d","signatureMethod":"HmacSHA256","signatureVersion":"2.1","timestamp":"2024-03-05T07:08:09","signature":")" +
              std::string(spot_login_signature) + R"("}})",
          R"({"action":"sub","ch":"orders#*"})", R"({"action":"sub","ch":"accounts.update#2"})"}},
        {MarketKind::UsdMFutures,
         "wss://ws.linear.htx.test/linear-swap-notification",
         {R"({"op":"auth","type":"api","AccessKeyId":"htx-test-key-5e1d","SignatureMethod":"HmacSHA256","SignatureVersion":"2","Timestamp":"2024-03-05T07:08:09","Signature":")" +
              std::string(linear_login_signature) + R"("})",
          R"({"op":"sub","topic":"orders_cross.*","cid":"orders"})", R"({"op":"sub","topic":"accounts_cross.*","cid":"accounts"})"}},
    };
    for (const Case& c : cases) {
        ScriptedHtx venue(c.market);
        ASSERT_TRUE(HtxAdapterAccess::start_private(*venue.adapter));
        EXPECT_TRUE(HtxAdapterAccess::private_active(*venue.adapter));
        EXPECT_EQ(venue.streams->urls, std::vector<std::string>{c.url});
        // No reply is scripted, yet all three texts are there: the subscriptions follow the login
        // at once and do not wait for its answer.
        EXPECT_EQ(venue.streams->connections.at(0)->sent, c.sent);
    }
}

TEST(HtxStreams, PrivateStartRefusals) {
    // Without credentials there is nothing to sign with, so the start fails with its own error,
    // before connecting.
    ScriptedHtx anonymous(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(HtxAdapterAccess::start_private(*anonymous.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials")));
    ScriptedHtx unconnected(MarketKind::Spot, test_credentials(), false);
    EXPECT_EQ(HtxAdapterAccess::start_private(*unconnected.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedHtx refused(MarketKind::Margin);
    EXPECT_FALSE(HtxAdapterAccess::start_private(*refused.adapter));
    ScriptedHtx failing;
    // Lets the login through and refuses the send after it, which leaves a connection that is
    // logged in but not subscribed.
    failing.streams->next.refuse_send = 1;
    EXPECT_EQ(HtxAdapterAccess::start_private(*failing.adapter), std::unexpected(model::ExchangeError::not_connected()));
    // A start that fails halfway must let go of its connection and not keep it as the private
    // stream; otherwise the adapter would seem connected and receive no orders.
    EXPECT_TRUE(failing.streams->connections.at(0)->released);
    EXPECT_FALSE(HtxAdapterAccess::private_connected(*failing.adapter));
    // Missing credentials and an unrouted market are both found before an address is opened.
    EXPECT_TRUE(anonymous.streams->urls.empty() && refused.streams->urls.empty());
}

TEST(HtxStreams, ThePrivateStreamIsDecodedPingedAndRestartedOnce) {
    ScriptedHtx linear(MarketKind::UsdMFutures);
    ASSERT_TRUE(HtxAdapterAccess::start_private(*linear.adapter));
    auto& first = *linear.streams->connections.at(0);
    // One frame of each sort: a ping, a notification, a broken text and a login reply. Only the
    // notification may yield an event, and the broken text must not end the stream.
    first.incoming = {text(R"({"op":"ping","ts":"1"})"), text(swap_account_notification), text("{"),
                      text(R"({"op":"auth","type":"api","err-code":0})")};
    EXPECT_EQ(linear.adapter->poll_events(),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("80.25"), dec("20.25")}}}}));
    // The pong leaves through the same private connection that the ping came on.
    EXPECT_EQ(first.sent.back(), R"({"op":"pong","ts":"1"})");

    first.end();
    EXPECT_EQ(linear.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(linear.streams->connections.size(), 2u);
    // Three texts again, the login and both subscriptions: a new connection knows nothing of the
    // old login, so the whole start is repeated.
    EXPECT_EQ(linear.streams->connections.at(1)->sent.size(), 3u);

    // A restart that fails leaves the stream absent: later polls neither retry nor report it.
    linear.streams->connections.at(1)->end();
    // The error is set after the first restart has succeeded, so it strikes the second one.
    linear.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(linear.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(linear.adapter->poll_events(), (std::vector<Event>{}));
    // The first start, the good restart and the failed one make three attempts. A retry in the
    // last poll would make four.
    EXPECT_EQ(linear.streams->urls.size(), 3u);
    // Active records that the private stream was asked for, not that a connection exists; it stays
    // true although the last restart failed.
    EXPECT_TRUE(HtxAdapterAccess::private_active(*linear.adapter));

    // The spot private stream speaks the public stream's message form.
    ScriptedHtx spot;
    ASSERT_TRUE(HtxAdapterAccess::start_private(*spot.adapter));
    // The ping here has its time inside `data`, and the pong must carry it in the same place.
    spot.streams->connections.at(0)->incoming = {text(R"({"action":"ping","data":{"ts":9}})"), text(balance_push)};
    EXPECT_EQ(spot.adapter->poll_events(), (std::vector<Event>{Event{std::vector<model::Balance>{{"usdt", dec("3"), dec("2")}}}}));
    EXPECT_EQ(spot.streams->connections.at(0)->sent.back(), R"({"action":"pong","data":{"ts":9}})");
}

TEST(HtxStreams, TheDerivativesStreamYieldsWatchedContractsOnly) {
    ScriptedHtx venue(MarketKind::UsdMFutures);
    // The script is shared between the test and the connection handed to the adapter, so the test
    // can still queue frames and read what was sent after giving the connection away.
    auto script = std::make_shared<ConnectionScript>();
    HtxAdapterAccess::give_derivatives_stream(*venue.adapter, std::make_unique<ScriptedConnection>(script));
    // Only funding is watched, so of the two notifications below the liquidation must be dropped
    // although its contract matches.
    HtxAdapterAccess::watch(*venue.adapter, "BTC-USDT", DerivativeStream::Funding);
    // Opens the public stream beside the derivatives one. Its subscription text goes to another
    // script, which is why the last check finds nothing but the pong in this one.
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    script->incoming = {text(R"({"op":"ping","ts":3})"), text(liquidation_notification), text(funding_notification)};
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("0.0001"), dec("0"), 1639123200000}}}));
    EXPECT_EQ(script->sent, std::vector<std::string>{R"({"op":"pong","ts":3})"});
}

TEST(HtxConstruction, ChoosesTheHostsAndStreamsByMarket) {
    ScriptedHtx spot;
    EXPECT_EQ(spot.adapter->name(), "htx");
    EXPECT_EQ(HtxAdapterAccess::rest_base(*spot.adapter), "https://api.spot.htx.test");
    // The signing host is the REST host without its scheme, the same host that stands in the
    // signed text of the spot login.
    EXPECT_EQ(HtxAdapterAccess::sign_host(*spot.adapter), "api.spot.htx.test");
    EXPECT_EQ(HtxAdapterAccess::public_url(*spot.adapter), "wss://ws.spot.htx.test/ws");
    EXPECT_EQ(HtxAdapterAccess::private_url(*spot.adapter), "wss://ws.spot.htx.test/ws/v2");
    // Client ids start from the clock in milliseconds, so the fixed test clock makes the first one
    // predictable.
    EXPECT_EQ(HtxAdapterAccess::next_client_id(*spot.adapter), test_clock_ms);
    // Coin-margined futures get the linear addresses when constructed, even though subscribing on
    // that market is refused in an earlier test: the choice of host does not mean that the market
    // is routed.
    for (MarketKind market : {MarketKind::UsdMFutures, MarketKind::CoinMFutures}) {
        ScriptedHtx linear(market);
        EXPECT_EQ(HtxAdapterAccess::rest_base(*linear.adapter), "https://api.linear.htx.test");
        EXPECT_EQ(HtxAdapterAccess::public_url(*linear.adapter), "wss://ws.linear.htx.test/linear-swap-ws");
        EXPECT_EQ(HtxAdapterAccess::private_url(*linear.adapter), "wss://ws.linear.htx.test/linear-swap-notification");
    }
    // Default endpoints are only built and read here; no connection is opened.
    const HtxEndpoints production;
    EXPECT_EQ(production.spot_rest.url("/v1"), "https://api.huobi.pro/v1");
    EXPECT_EQ(production.linear_stream.url("/linear-swap-ws"), "wss://api.hbdm.com/linear-swap-ws");
    EXPECT_EQ(htx_contract_code({"eth", "usdc"}), "ETH-USDC");
    // Upper-casing reaches beyond ASCII: the two bytes C3 A9, a small e with acute accent, become
    // C3 89, its capital. A byte-by-byte ASCII conversion would leave them as they were and fail
    // here.
    EXPECT_EQ(htx_contract_code({"\xC3\xA9th", "usdt"}), "\xC3\x89TH-USDT");
    // Margin shares the joined lower-case spelling of spot, while coin-margined futures take the
    // dashed upper-case contract form.
    EXPECT_EQ(htx_symbol_text(MarketKind::Margin, {"BTC", "USDT"}), "btcusdt");
    EXPECT_EQ(htx_symbol_text(MarketKind::CoinMFutures, {"btc", "usd"}), "BTC-USD");
}

}  // namespace htx_streams_test
}  // namespace tarvex::exchanges::htx
