// The streams over scripted connections: the subscription texts and their memory, the repair of
// a dropped public stream on both roads (the poll's supervision and the next subscription), the
// draining of both streams, and the private stream's login and final re-opening.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

// The remembered topics of one market, in the order in which subscribe_all asks for them. The
// tests compare whole lists, so this order matters.
const std::vector<std::string> btc_topics = {"publicTrade.BTCUSDT", "orderbook.50.BTCUSDT", "tickers.BTCUSDT"};
// The texts sent for btc_topics, index for index. Each topic goes out in a text of its own and not
// as one list of three.
const std::vector<std::string> btc_texts = {R"({"op":"subscribe","args":["publicTrade.BTCUSDT"]})",
                                            R"({"op":"subscribe","args":["orderbook.50.BTCUSDT"]})",
                                            R"({"op":"subscribe","args":["tickers.BTCUSDT"]})"};

// Subscribes in the order of btc_topics and btc_texts. The assertions sit in a void helper, so a
// failure leaves this function but not the test that called it, which goes on to its own checks.
void subscribe_all(BybitAdapter& a, const model::Symbol& symbol) {
    ASSERT_TRUE(a.subscribe_trades(symbol));
    ASSERT_TRUE(a.subscribe_order_book(symbol));
    ASSERT_TRUE(a.subscribe_ticker(symbol));
}

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// Sending and remembering are separate: a repeated subscription is sent again but adds nothing to
// the memory from which a new connection is restored.
TEST(BybitStreams, SubscribingSendsTheThreeTopicsOnOneConnectionAndRemembersEachOnce) {
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    subscribe_all(*venue.adapter, btc_usdt);
    ASSERT_EQ(venue.streams->connections.size(), 1u);
    // One URL for three subscriptions shows that the first one opened the connection and the other
    // two used it. The path ends in "linear" for this kind of market.
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://stream.test:9443/v5/public/linear"});
    EXPECT_EQ(venue.streams->connections[0]->sent, btc_texts);
    // The second round adds three texts to the three already sent, which makes six, while the
    // topic list and the symbol map stay as they were after the first.
    subscribe_all(*venue.adapter, btc_usdt);
    EXPECT_EQ(venue.streams->connections[0]->sent.size(), 6u);  // sent again
    EXPECT_EQ(BybitAdapterAccess::subscriptions(*venue.adapter), btc_topics);
    EXPECT_EQ(BybitAdapterAccess::symbols(*venue.adapter),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTCUSDT", btc_usdt}}));
}

// An Unsubscribe tells the venue of each of the market's topics; a reconnection then restores
// only the market kept.
TEST(BybitStreams, AnUnsubscribeTellsTheVenueAndLeavesNothingToRestore) {
    ScriptedBybit venue;
    const model::Symbol eth{"ETH", "USDT"};
    subscribe_all(*venue.adapter, btc_usdt);
    subscribe_all(*venue.adapter, eth);
    // Both markets are subscribed by now, so the connection has six texts. The unsubscribe adds
    // one for each of the three topics, which makes nine.
    venue.adapter->unsubscribe(btc_usdt);
    const auto& sent = venue.streams->connections[0]->sent;
    ASSERT_EQ(sent.size(), 9u);
    // Skips the six subscriptions and compares what is left, the three unsubscribe texts in topic
    // order.
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.end()),
              (std::vector<std::string>{R"({"op":"unsubscribe","args":["publicTrade.BTCUSDT"]})",
                                        R"({"op":"unsubscribe","args":["orderbook.50.BTCUSDT"]})",
                                        R"({"op":"unsubscribe","args":["tickers.BTCUSDT"]})"}));
    // The topics of the market kept stay in their order, because a restored connection sends them
    // in the order of this list.
    EXPECT_EQ(BybitAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::string>{"publicTrade.ETHUSDT", "orderbook.50.ETHUSDT", "tickers.ETHUSDT"}));
    // A text that was already waiting when the connection ended is still read, and a market no
    // longer subscribed still decodes.
    venue.streams->connections[0]->incoming.push_back(std::string(trade_message));
    venue.streams->connections[0]->end();
    EXPECT_EQ(venue.adapter->poll_events().size(), 4u);  // both trades of the text, then the repair
    // The new connection gets three texts, not six. A topic left in the memory would bring back a
    // market the caller had given up.
    EXPECT_EQ(venue.streams->connections[1]->sent,
              (std::vector<std::string>{R"({"op":"subscribe","args":["publicTrade.ETHUSDT"]})",
                                        R"({"op":"subscribe","args":["orderbook.50.ETHUSDT"]})",
                                        R"({"op":"subscribe","args":["tickers.ETHUSDT"]})"}));
}

// The base has quotes and the quote is a single backslash. Put into the text as they are, they
// would close the topic string and add a second "op" to the message. The expected text has them
// escaped, so the venue reads one odd topic name.
TEST(BybitStreams, AMarketTextIsWrittenInsideItsTopicString) {
    ScriptedBybit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades({"X\"],\"op\":\"unsubscribe", "\\"}));
    EXPECT_EQ(venue.streams->connections[0]->sent.at(0),
              R"({"op":"subscribe","args":["publicTrade.X\"],\"op\":\"unsubscribe\\"]})");
}

// A subscription that could not open a connection must leave no trace: a topic or market
// remembered here would be asked for later although the caller was told of the failure.
TEST(BybitStreams, SubscriptionsFailWithoutAConnectorOrOnAMarketNotServed) {
    // The last argument leaves the adapter without a connector, so the subscription fails before
    // anything is sent.
    ScriptedBybit bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(failure_of(bare.adapter->subscribe_trades(btc_usdt)), model::ExchangeError::not_connected());
    EXPECT_TRUE(BybitAdapterAccess::subscriptions(*bare.adapter).empty());
    EXPECT_TRUE(BybitAdapterAccess::symbols(*bare.adapter).empty());
    ScriptedBybit refusing;
    // Here a connector exists but its attempt fails, and the caller gets that error unchanged, not
    // the general not_connected.
    refusing.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(failure_of(refusing.adapter->subscribe_ticker(btc_usdt)), model::ExchangeError::network("refused"));
    EXPECT_TRUE(BybitAdapterAccess::symbols(*refusing.adapter).empty());
}

TEST(BybitStreams, AFailedSendIsNotRememberedAndItsConnectionIsNotSentOnAgain) {
    ScriptedBybit venue;
    // Set before the first subscription, because the connection takes its script when it opens.
    // The value 1 lets one send pass and refuses the next: the trades go out and the order book
    // does not.
    venue.streams->next.refuse_send = 1;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    // The refused send reaches the caller as not_connected, and the check below shows that its
    // topic was not added to the memory.
    EXPECT_EQ(failure_of(venue.adapter->subscribe_order_book(btc_usdt)), model::ExchangeError::not_connected());
    EXPECT_EQ(BybitAdapterAccess::subscriptions(*venue.adapter), std::vector<std::string>{btc_topics[0]});
    // The refusing connection has ended; the next subscription opens a new one and sends every
    // remembered text there first, instead of failing on the dead one for ever.
    venue.streams->connections[0]->open = false;
    // Without this reset the second connection would also refuse its second send, which is the
    // order book's text.
    venue.streams->next.refuse_send.reset();
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    // The remembered trades text goes first and the new one after it. Only the text that had been
    // sent with success was remembered, so the order book appears once.
    EXPECT_EQ(venue.streams->connections[1]->sent, (std::vector<std::string>{btc_texts[0], btc_texts[1]}));
    EXPECT_TRUE(venue.streams->connections[0]->released);
}

// A single poll does the whole repair: it reads what was still waiting, reports the loss, opens a
// new connection and sends the remembered texts there.
TEST(BybitStreams, TheNextPollRepairsADroppedStreamWithEveryRememberedText) {
    ScriptedBybit venue;
    subscribe_all(*venue.adapter, btc_usdt);
    venue.streams->connections[0]->incoming.push_back(std::string(trade_message));
    venue.streams->connections[0]->end();
    const std::vector<Event> events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 4u);
    // The order matters to a consumer: the trades belong to the old connection and must come
    // before Disconnected. Whatever follows Reconnected comes from the new one.
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections[1]->sent, btc_texts);
    // The repair uses the same market path as the first opening, which is the spot one for the
    // default configuration.
    EXPECT_EQ(venue.streams->connections[1]->url, "wss://stream.test:9443/v5/public/spot");
}

// Covers the second road back: the poll could not reopen the stream, so the next subscription has
// to restore it and not just send its own text.
TEST(BybitStreams, ASubscriptionAfterAFailedRepairResendsTheOtherTexts) {
    ScriptedBybit venue;
    subscribe_all(*venue.adapter, btc_usdt);
    venue.streams->connections[0]->end();
    // Connecting fails from here until the reset below, so the poll can report the loss but no
    // Reconnected.
    venue.streams->fail_connect = model::ExchangeError::network("down");
    EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(BybitAdapterAccess::public_connected(*venue.adapter));
    // Each poll tries again, and says so while the venue stays out of reach.
    EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{disconnected});
    // No poll runs between this reset and the subscription, so the subscription is what opens the
    // connection.
    venue.streams->fail_connect.reset();
    const model::Symbol eth{"ETH", "USDT"};
    ASSERT_TRUE(venue.adapter->subscribe_trades(eth));
    // Two connections in total: the failed attempts added none.
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    // The three remembered texts come first and the new one last, four in all.
    std::vector<std::string> expected = btc_texts;
    expected.push_back(R"({"op":"subscribe","args":["publicTrade.ETHUSDT"]})");
    EXPECT_EQ(venue.streams->connections[1]->sent, expected);
}

TEST(BybitStreams, PollingDecodesWithTheSubscribedMarketsAndDropsWhatDoesNotDecode) {
    ScriptedBybit venue;
    // With nothing subscribed there is no connection to drain or repair, so a poll gives no event,
    // not even Disconnected.
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    // This subscription teaches the adapter that "ETHBTC" is ETH and BTC. The trade below can be
    // split because of it, while the BTCUSDT delta cannot.
    subscribe_all(*venue.adapter, {"ETH", "BTC"});
    auto& incoming = venue.streams->connections[0]->incoming;
    incoming.push_back(std::string(R"({"op":"subscribe","success":true,"ret_msg":"","conn_id":"1"})"));
    incoming.push_back(std::string("not json"));
    incoming.push_back(std::string(R"({"topic":"publicTrade.ETHBTC","data":[{"s":"ETHBTC","p":"0.05","v":"1","S":"Buy","T":7}]})"));
    // A side that does not read loses this message but not the stream: the poll drops it and goes
    // on to the next text.
    incoming.push_back(std::string(R"({"topic":"publicTrade.ETHBTC","data":[{"s":"ETHBTC","p":"0.05","v":"1","S":"Long"}]})"));
    // A market this adapter did not subscribe keeps its whole text as base.
    incoming.push_back(std::string(book_delta_message));
    // A receive error ends the connection: the drain stops there and the poll repairs it.
    incoming.push_back(std::unexpected(model::ExchangeError::network("reset")));
    // Queued behind the receive error and so not read. Its two trades would otherwise raise the
    // count to six.
    incoming.push_back(std::string(trade_message));
    const std::vector<Event> events = venue.adapter->poll_events();
    // One trade, one delta, Disconnected and Reconnected. The answer, the text that is no JSON and
    // the trade with the unknown side gave nothing.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (Event{model::TradePrint{{"ETH", "BTC"}, dec("0.05"), dec("1"), model::Side::Buy, 7}}));
    EXPECT_EQ(*events[1].symbol_ref(), (model::Symbol{"BTCUSDT", ""}));
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
}

// Login and subscription are both sent while the stream opens. No answer of the venue is queued,
// so an opening that waited for one would not get this far.
TEST(BybitStreams, ThePrivateStreamLogsInAndSubscribesWithoutWaiting) {
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_TRUE(venue.streams->urls.empty());  // nothing opens it on its own
    // The private stream is opened through the access helper, since the poll above has shown that
    // polling does not open it.
    ASSERT_TRUE(BybitAdapterAccess::open_private(*venue.adapter));
    ASSERT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_EQ(venue.streams->connections[0]->url, "wss://stream.test:9443/v5/private");
    // printf '%s' 'GET/realtime1658385584423' | openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    EXPECT_EQ(venue.streams->connections[0]->sent,
              (std::vector<std::string>{
                  R"({"op":"auth","args":["XXXXXXXXXXXXXXXXXX",1658385584423,"72d295ca74df16bf8470aadd5088c55147a2daaabe7e9484ad498c34dd3513e7"]})",
                  R"({"op":"subscribe","args":["order","wallet"]})"}));
    EXPECT_EQ(venue.streams->connections[0]->sent[1].size(), 44u);
    // Its texts are decoded without the derivative pass.
    venue.streams->connections[0]->incoming.push_back(std::string(wallet_message));
    venue.streams->connections[0]->incoming.push_back(std::string(order_message));
    // The same poll that serves the public stream drains this one, and the events keep the order
    // of arrival: wallet, then order.
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BalanceUpdate);
    EXPECT_EQ(events[1].kind(), model::EventKind::OrderUpdate);
}

// The key is written into the login as an escaped JSON string. Its quotes would otherwise end the
// argument early and shift the time and the signature after it.
TEST(BybitStreams, AKeyWithAQuoteStaysInsideTheLogin) {
    ScriptedBybit venue(config_for(MarketKind::Spot), Credentials(SecretString("k\",\"x"), SecretString("s")));
    ASSERT_TRUE(BybitAdapterAccess::open_private(*venue.adapter));
    // Compares just the start of the text, up to the time, since the signature is not what this
    // test is about.
    EXPECT_TRUE(venue.streams->connections[0]->sent[0].starts_with(R"({"op":"auth","args":["k\",\"x",1658385584423,")"));
}

// Differs from the public stream, which tries again at every poll: here a re-opening that fails
// ends the supervision, and later polls neither report nor connect.
TEST(BybitStreams, ADroppedPrivateStreamIsReopenedOnceAndAFailureIsFinal) {
    ScriptedBybit venue;
    ASSERT_TRUE(BybitAdapterAccess::open_private(*venue.adapter));
    venue.streams->connections[0]->end();
    // The first loss is repaired within one poll. The new connection gets both texts again, login
    // and subscription, because a login holds for one connection.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections[1]->sent.size(), 2u);
    EXPECT_TRUE(venue.streams->connections[0]->released);

    // For the second loss the script lets the login pass and refuses what follows. The connection
    // did open, so it is the third in the list, but a half-finished opening counts as a failure
    // and the connection is released.
    venue.streams->connections[1]->end();
    venue.streams->next.refuse_send = 1;  // the subscription after the login
    EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(BybitAdapterAccess::private_connected(*venue.adapter));
    EXPECT_TRUE(venue.streams->connections[2]->released);
    // The empty poll and the unchanged count of three show that no further attempt is made and
    // that the loss is not reported twice.
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(venue.streams->connections.size(), 3u);
}

// The two needs have different errors, so a caller can tell missing credentials from a missing
// connector.
TEST(BybitStreams, OpeningThePrivateStreamNeedsCredentialsAndAConnector) {
    ScriptedBybit unsigned_venue(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(failure_of(BybitAdapterAccess::open_private(*unsigned_venue.adapter)),
              model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    ScriptedBybit bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(failure_of(BybitAdapterAccess::open_private(*bare.adapter)), model::ExchangeError::not_connected());
    // After the failed opening the stream is not marked as active, so a later poll has nothing of
    // it to supervise.
    EXPECT_FALSE(BybitAdapterAccess::private_active(*bare.adapter));
}

// The venue recommends a ping every 20 s, whatever else moves, and answers with a pong in each
// market's own shape. The pong is an answer: nothing is refused, no book falls out of step, and
// nothing is asked again.
TEST(BybitStreams, APingEveryTwentySecondsAndItsPongIsOnlyAnAnswer) {
    // The two shapes differ in "op": the spot answer repeats "ping" and has "pong" in ret_msg,
    // while the futures answer has "pong" in "op". Neither names a topic, which is why the decoder
    // gives no event for them.
    const std::pair<MarketKind, std::string_view> cases[] = {
        {MarketKind::Spot,
         R"({"success":true,"ret_msg":"pong","conn_id":"0970e817-426e-429a-a679-ff7f55e0b16a","op":"ping"})"},
        {MarketKind::UsdMFutures,
         R"({"req_id":"","op":"pong","args":["1675418560633"],"conn_id":"cfcb4ocsvfriu23r3er0-1b"})"},
    };
    const std::string ping = R"({"op":"ping"})";
    for (const auto& [market, pong] : cases) {
        SCOPED_TRACE(pong);
        // A new venue for each market, so that clock, connection and book start afresh.
        ScriptedBybit venue(config_for(market));
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& connection = *venue.streams->connections.at(0);
        // A copy, not a reference: the live list grows with each ping and is compared with this
        // state.
        const std::vector<std::string> subscribed = connection.sent;
        // Gives the book a starting point at update id 18521288, which the delta further down
        // continues.
        connection.incoming.push_back(std::string(book_snapshot_message));
        ASSERT_EQ(venue.adapter->poll_events().size(), 1u);
        // Nineteen steps of 1,000 ms, each with a trade text that gives two events. The clock ends
        // at 19,000 ms, still short of the interval, so nothing but the subscriptions may have
        // been sent.
        for (int second = 1; second < 20; ++second) {
            *venue.now += 1'000;
            connection.incoming.push_back(std::string(trade_message));  // what comes does not put it off
            ASSERT_EQ(venue.adapter->poll_events().size(), 2u);
        }
        EXPECT_EQ(connection.sent, subscribed);
        *venue.now += 1'000;
        // The twentieth second brings the clock to 20,000 ms and the ping is due. It goes out
        // during this poll and makes no event. Had the trades put it off, it would be missing
        // here.
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        std::vector<std::string> sent = subscribed;
        sent.push_back(ping);
        EXPECT_EQ(connection.sent, sent);

        connection.incoming.push_back(std::string(pong));
        // The id 18521289 is exactly one more than the snapshot's 18521288, so the delta fits. A
        // pong that had disturbed the book would show as a missing delta or as another request.
        connection.incoming.push_back(book_stream_message("delta", 18521289, R"("b":[["16493.50","0"]],"a":[])"));
        const auto events = venue.adapter->poll_events();
        ASSERT_EQ(events.size(), 1u);  // the delta: the book is in step
        EXPECT_EQ(events[0].kind(), model::EventKind::BookDelta);
        *venue.now += 20'000;
        // A full interval has passed since the first ping, so the second goes out in this poll,
        // and the pong read in it again gives no event.
        connection.incoming.push_back(std::string(pong));
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        sent.push_back(ping);
        EXPECT_EQ(connection.sent, sent);
        // One connection and no REST request: the pongs led neither to a repair nor to a new fetch
        // of the book.
        EXPECT_EQ(venue.streams->connections.size(), 1u);
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// The ticker text also has mark and index prices, but only funding is registered, so there are two
// events and not three. The ticker comes first.
TEST(BybitStreams, RegisteredDerivativesFollowTheTickerOfTheSameText) {
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    subscribe_all(*venue.adapter, btc_usdt);
    // Registering after the subscriptions is enough: the next text polled is read with the new
    // entry.
    BybitAdapterAccess::register_derivative(*venue.adapter, "BTCUSDT", DerivativeStream::Funding);
    venue.streams->connections[0]->incoming.push_back(std::string(ticker_message));
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Ticker);
    EXPECT_EQ(events[1].kind(), model::EventKind::Derivatives);
}

}  // namespace bybit_streams_test
}  // namespace tarvex::exchanges::bybit
