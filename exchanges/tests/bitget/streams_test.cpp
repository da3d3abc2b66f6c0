// The public stream's subscriptions and polling, and the private stream's start and restart,
// over a scripted connector.
#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

// Checks what the Bitget adapter sends and which events it gives back, with no network: a scripted
// connector hands out connections whose incoming texts, refused sends and end are set by the
// tests, and whose sent texts are compared whole. The polling tests queue texts or end a
// connection, move the scripted clock where timing matters, and then call poll_events, which
// decodes, repairs ended streams and sends what is due. Expected messages come from small text
// builders that repeat the adapter's key and channel order, so a change of order on one side must
// be made on the other. State that the public interface does not show, such as remembered
// channels, is read through BitgetAdapterAccess.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// One channel as a request's arg.
std::string arg_text(std::string_view inst_type, std::string_view channel, std::string_view inst_id) {
    // The values are pasted in without escaping, so this builder suits only texts free of quotes
    // and backslashes. The test with such characters writes its expected message by hand.
    return R"({"instType":")" + std::string(inst_type) + R"(","channel":")" + std::string(channel) + R"(","instId":")" +
           std::string(inst_id) + R"("})";
}

// One request of `op` ("subscribe") joining `args`.
std::string request_text(std::string_view op, const std::vector<std::string>& args) {
    // The key order is part of the expectation, because the tests compare whole strings, not
    // parsed JSON.
    std::string text = R"({"op":")" + std::string(op) + R"(","args":[)";
    // The first element is recognised by its address, so the loop must bind by reference: a copy
    // would have another address and the list would open with a comma. Two args "a" and "b" give
    // "a,b"; an empty vector gives an empty list.
    for (const std::string& arg : args) text += (&arg == args.data() ? "" : ",") + arg;
    return text + "]}";
}

// A request with a single arg is what one subscribe call sends while the adapter is within its
// message limit. Joined requests, as after a reconnect, use request_text directly.
std::string subscribe_text(std::string_view inst_type, std::string_view channel, std::string_view inst_id) {
    return request_text("subscribe", {arg_text(inst_type, channel, inst_id)});
}

// Orders and account share one request, orders first. The account arg is keyed by "coin" where the
// others have "instId", so arg_text cannot build it.
std::string private_subscription(std::string_view inst_type) {
    const std::string word(inst_type);
    return R"({"op":"subscribe","args":[{"instType":")" + word + R"(","channel":"orders","instId":"default"},)" +
           R"({"instType":")" + word + R"(","channel":"account","coin":"default"}]})";
}

// The signature, made with (the secret is api_secret of the fixture):
// printf '%s' '1709622489GET/user/verify' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
const std::string login =
    R"({"op":"login","args":[{"apiKey":"bg_7c1e9f04d2a84b6e","passphrase":"tarvex pass 1","timestamp":"1709622489",)"
    R"("sign":"6EZkZkDDEaJZC+a7XSHDU9rC/yRkUH7JlLbJ7a9Ijh0="}]})";

// GoogleTest builds a new fixture object for each test, so connections, clock and remembered
// channels do not carry over. Tests that need another market, other credentials or no connector
// make their own ScriptedBitget beside it.
class BitgetStreams : public ::testing::Test {
protected:
    BitgetAdapter& adapter() { return *venue_.adapter; }
    // Connections are numbered in the order they were opened, so an index depends on what the test
    // subscribed or started first. The list holds pointers, so adding a connection does not move
    // the script a reference names. An index out of range throws.
    ConnectionScript& connection(size_t index) { return *venue_.streams->connections.at(index); }
    // Needs at least one opened connection. The result changes once the adapter reconnects, so a
    // test that still wants the old connection must keep a reference or use its index.
    ConnectionScript& latest() { return *venue_.streams->connections.back(); }
    // Only queues a text, as its own string; the adapter sees it at the next poll.
    static void push(ConnectionScript& to, std::string_view text) {
        to.incoming.push_back(std::optional<std::string>(std::string(text)));
    }
    // The order trade, books, ticker fixes the order of the sent texts and of the remembered
    // channels, and market_args repeats it. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void subscribe_all(BitgetAdapter& a, const model::Symbol& symbol) {
        ASSERT_TRUE(a.subscribe_trades(symbol));
        ASSERT_TRUE(a.subscribe_order_book(symbol));
        ASSERT_TRUE(a.subscribe_ticker(symbol));
    }

    ScriptedBitget venue_;
};

TEST_F(BitgetStreams, TheFirstSubscriptionConnectsAndEachChannelSendsItsText) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    // One url after two subscriptions: the second call reuses the open connection.
    EXPECT_EQ(venue_.streams->urls, std::vector<std::string>{"wss://ws.bitget.test/v2/ws/public"});
    const std::vector<std::string> sent{subscribe_text("SPOT", "trade", "BTCUSDT"),
                                        subscribe_text("SPOT", "ticker", "BTCUSDT")};
    EXPECT_EQ(connection(0).sent, sent);
    const std::vector<std::string> channels{arg_text("SPOT", "trade", "BTCUSDT"), arg_text("SPOT", "ticker", "BTCUSDT")};
    EXPECT_EQ(BitgetAdapterAccess::subscriptions(adapter()), channels);
    // Two channels of one market share one entry, which maps the venue's instrument id back to the
    // symbol used in events.
    EXPECT_EQ(BitgetAdapterAccess::venue_symbols(adapter()),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTCUSDT", btc_usdt}}));
    // The same channel again: sent again, remembered once.
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    // Two first-time texts and the repeat make three sends, while the remembered list still holds
    // two channels. A duplicate there would be asked for twice after a reconnect.
    EXPECT_EQ(connection(0).sent.size(), 3u);
    EXPECT_EQ(BitgetAdapterAccess::subscriptions(adapter()), channels);
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    EXPECT_EQ(connection(0).sent.back(), subscribe_text("SPOT", "books", "BTCUSDT"));

    // The first registration of an instrument id wins.
    ASSERT_TRUE(adapter().subscribe_trades(model::Symbol{"BTCU", "SDT"}));
    // "BTCU" with "SDT" joins to the same id, BTCUSDT, as "BTC" with "USDT", so the map does not
    // grow.
    EXPECT_EQ(BitgetAdapterAccess::venue_symbols(adapter()).size(), 1u);

    // The same calls on USD-margined futures differ only in the instType of each arg.
    ScriptedBitget futures(config_for(MarketKind::UsdMFutures));
    subscribe_all(*futures.adapter, btc_usdt);
    EXPECT_EQ(futures.streams->connections.at(0)->sent,
              (std::vector<std::string>{subscribe_text("USDT-FUTURES", "trade", "BTCUSDT"),
                                        subscribe_text("USDT-FUTURES", "books", "BTCUSDT"),
                                        subscribe_text("USDT-FUTURES", "ticker", "BTCUSDT")}));
}

TEST_F(BitgetStreams, RefusalsRememberNothing) {
    // The last argument, false, leaves the adapter without a connector, so there is nothing to
    // open a stream with.
    ScriptedBitget bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(bare.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_EQ(bare.adapter->subscribe_order_book(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_EQ(bare.adapter->subscribe_ticker(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(BitgetAdapterAccess::subscriptions(*bare.adapter).empty());
    EXPECT_TRUE(BitgetAdapterAccess::venue_symbols(*bare.adapter).empty());
    // Polling an adapter that has no stream is allowed and gives no events.
    EXPECT_TRUE(bare.adapter->poll_events().empty());

    for (MarketKind refused : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedBitget venue(config_for(refused));
        // Only the start of the message is compared, so the wording after "Bitget: " may change
        // without breaking the test.
        EXPECT_TRUE(failure_of(venue.adapter->subscribe_ticker(btc_usdt))
                        .to_string()
                        .starts_with("exchange error (code unsupported): Bitget: "));
        // The market is refused before the connector is asked for anything.
        EXPECT_TRUE(venue.streams->urls.empty());
    }

    // Connecting fails here, and the connector's own error must reach the caller unchanged.
    venue_.streams->fail_connect = model::ExchangeError::network("unreachable");
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::network("unreachable")));
    EXPECT_TRUE(BitgetAdapterAccess::venue_symbols(adapter()).empty());
    venue_.streams->fail_connect.reset();
    // refuse_send is the zero-based number of the send that the next connection refuses. With 0
    // the connection opens but its first text fails, so the channel and the symbol must both stay
    // unremembered. The connect failure has to be cleared first, or this step would not be
    // reached.
    venue_.streams->next.refuse_send = 0;
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(BitgetAdapterAccess::subscriptions(adapter()).empty());
    EXPECT_TRUE(BitgetAdapterAccess::venue_symbols(adapter()).empty());
}

// Before: the values were pasted into the template, so a quote or backslash in a market text
// rewrote the message. Now they stay string content.
TEST_F(BitgetStreams, MarketTextsStayInsideTheInstrumentId) {
    // The two parts join into one id with four quotes and a final backslash. In the expected text
    // each quote has a backslash before it and the backslash is doubled, so the message still has
    // one op and one arg.
    ASSERT_TRUE(adapter().subscribe_trades(model::Symbol{"X\"}],\"op\":\"login", "\\"}));
    EXPECT_EQ(connection(0).sent.at(0),
              R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"trade","instId":"X\"}],\"op\":\"login\\"}]})");
}

TEST_F(BitgetStreams, APollDecodesInOrderThenRepairsTheStreams) {
    // Subscribing before the private start makes the public stream connection 0 and the private
    // one connection 1.
    subscribe_all(adapter(), btc_usdt);
    ASSERT_TRUE(BitgetAdapterAccess::start_private(adapter()));
    ConnectionScript& public_stream = connection(0);
    ConnectionScript& private_stream = connection(1);
    push(public_stream, subscribe_acknowledgement);
    push(public_stream, error_event);
    push(public_stream, "pong");
    push(public_stream, trade_message);
    // The first bad row loses the whole message.
    push(public_stream, R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"data":[{"price":"1","size":"1","side":"buy"},)"
                        R"({"price":"1","size":"1","side":"Buy"}]})");
    push(public_stream, ticker_message);
    public_stream.end();
    push(private_stream, login_reply);
    push(private_stream, orders_message);
    private_stream.end();
    // One poll reads what both connections had queued before their end, so messages that came
    // ahead of a disconnect are not lost.
    auto events = adapter().poll_events();
    // Two trades, one ticker and one order update make four, and a Disconnected with a Reconnected
    // for each of the two streams makes eight. The acknowledgement, the error, the pong, the login
    // reply and the message with the side "Buy" add none.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[2].kind(), model::EventKind::Ticker);
    EXPECT_EQ(events[3].kind(), model::EventKind::OrderUpdate);
    EXPECT_EQ(events[4], disconnected);  // the private stream
    EXPECT_EQ(events[5], reconnected);
    EXPECT_EQ(events[6], disconnected);  // the public stream
    EXPECT_EQ(events[7], reconnected);
    // The two pairs of connection events compare equal, so they cannot show which stream was
    // repaired first. The urls of connections 2 and 3 do: private, then public.
    ASSERT_EQ(venue_.streams->connections.size(), 4u);
    EXPECT_TRUE(connection(0).released);
    EXPECT_TRUE(connection(1).released);
    EXPECT_EQ(connection(2).url, "wss://ws.bitget.test/v2/ws/private");
    // A restart sends the same texts as a first start, and the login must come before the
    // subscription.
    EXPECT_EQ(connection(2).sent, (std::vector<std::string>{login, private_subscription("SPOT")}));
    EXPECT_EQ(latest().url, "wss://ws.bitget.test/v2/ws/public");
    // Three channels were subscribed with three texts, but a reconnect restores them with one
    // joined request.
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", BitgetAdapterAccess::subscriptions(adapter()))});
    // Open streams are left alone.
    EXPECT_TRUE(adapter().poll_events().empty());
}

TEST_F(BitgetStreams, ThePrivateStartLogsInAndSubscribesAtOnce) {
    ScriptedBitget futures(config_for(MarketKind::UsdMFutures));
    ASSERT_TRUE(BitgetAdapterAccess::start_private(*futures.adapter));
    ASSERT_EQ(futures.streams->connections.size(), 1u);
    const ConnectionScript& opened = *futures.streams->connections.at(0);
    EXPECT_EQ(opened.url, "wss://ws.bitget.test/v2/ws/private");
    // No login reply was queued and no poll was made, yet both texts have left: the start does not
    // wait for the venue to accept the login.
    EXPECT_EQ(opened.sent, (std::vector<std::string>{login, private_subscription("USDT-FUTURES")}));
    EXPECT_TRUE(BitgetAdapterAccess::private_connected(*futures.adapter));
    EXPECT_TRUE(BitgetAdapterAccess::private_active(*futures.adapter));
}

TEST(BitgetPrivateStream, TheStartsRefusalsComeInOrderBeforeAnyConnection) {
    // Used for refusals that must come before the connector is touched: each also checks that no
    // url was asked for and that the private stream was not left active.
    const auto refusal = [](ScriptedBitget& venue) {
        auto started = BitgetAdapterAccess::start_private(*venue.adapter);
        EXPECT_TRUE(venue.streams->urls.empty());
        EXPECT_FALSE(BitgetAdapterAccess::private_active(*venue.adapter));
        return failure_of(started);
    };
    // This venue has two faults, an unsupported market and no credentials. Getting the market
    // error shows that the market is checked first.
    ScriptedBitget margin(config_for(MarketKind::Margin), std::nullopt);
    EXPECT_TRUE(refusal(margin).to_string().starts_with("exchange error (code unsupported): Bitget: the margin market"));
    ScriptedBitget none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(refusal(none), model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    ScriptedBitget no_passphrase(config_for(MarketKind::Spot), credentials_without_passphrase());
    EXPECT_EQ(refusal(no_passphrase), model::ExchangeError::invalid_credentials("Bitget requires a passphrase"));
    // With the market and credentials in order, the missing connector is the next reason to
    // refuse.
    ScriptedBitget no_connector(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(failure_of(BitgetAdapterAccess::start_private(*no_connector.adapter)), model::ExchangeError::not_connected());
    // This start gets as far as the connector, whose error comes back as it is.
    ScriptedBitget unreachable;
    unreachable.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(failure_of(BitgetAdapterAccess::start_private(*unreachable.adapter)), model::ExchangeError::network("refused"));
}

TEST_F(BitgetStreams, AFailedPrivateRestartIsFinal) {
    // A start sends the login as text 0 and the subscription as text 1, so the two rounds break
    // the restart at each of its sends.
    for (size_t failing_send : {size_t{0}, size_t{1}}) {
        ScriptedBitget venue;
        ASSERT_TRUE(BitgetAdapterAccess::start_private(*venue.adapter));
        venue.streams->connections.at(0)->end();
        // Set after the first start, so that it applies to the replacement connection and not to
        // the one already open.
        venue.streams->next.refuse_send = failing_send;
        // A lone Disconnected with no Reconnected after it is how a caller learns that the private
        // stream is gone.
        EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{disconnected});
        EXPECT_TRUE(venue.streams->connections.at(1)->released);
        EXPECT_FALSE(BitgetAdapterAccess::private_connected(*venue.adapter));
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        // The original and one replacement: the second poll made no third attempt.
        EXPECT_EQ(venue.streams->urls.size(), 2u);
    }
    ScriptedBitget unreachable;
    ASSERT_TRUE(BitgetAdapterAccess::start_private(*unreachable.adapter));
    unreachable.streams->connections.at(0)->end();
    // The same outcome when the replacement cannot even be opened.
    unreachable.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(unreachable.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_TRUE(unreachable.adapter->poll_events().empty());
}

// A row of price and size zero is no level: the REST book, the stream's snapshot and its updates
// keep their other rows and are not refused. Messages with "data" before "arg" are the general
// reader's, in their usual form the one-pass reading's: both give the same events.
TEST(BitgetPlaceholders, BooksAndUpdatesKeepTheirOtherRowsInEitherReading) {
    using model::BookLevel;
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        ScriptedBitget venue(config_for(market));
        // The placeholder comes first among the asks and last among the bids, and is spelled both
        // "0" and "0.0", so neither its position nor its spelling may matter.
        venue.reply_data(R"({"asks":[["0","0"],["30003.5","1"]],"bids":[["29997","2"],["0.0","0.00"]],"ts":"3"})");
        EXPECT_EQ(venue.adapter->order_book(btc_usdt, 5),
                  (model::OrderBookSnapshot{btc_usdt, 3, {BookLevel{dec("29997"), dec("2")}},
                                            {BookLevel{dec("30003.5"), dec("1")}}, 3}));
    }
    // The checksums are of the levels without the placeholders: b'26274.8:0.0009:26274.9:0.0009',
    // then b'26274.9:0.0009'.
    const auto book = [](std::string_view action, std::string_view bids, std::string_view asks, std::string_view checksum,
                         bool data_first) {
        const std::string arg = R"("arg":{"instType":"SPOT","channel":"books","instId":"BTCUSDT"})";
        const std::string data = R"("data":[{"asks":)" + std::string(asks) + R"(,"bids":)" + std::string(bids) +
                                 R"(,"checksum":)" + std::string(checksum) + R"(,"ts":"9"}])";
        // Only the order of "arg" and "data" changes with data_first; the content is the same, so
        // both readings can be held to one expected result.
        return R"({"action":")" + std::string(action) + R"(",)" + (data_first ? data + "," + arg : arg + "," + data) +
               R"(,"ts":9})";
    };
    for (const bool data_first : {false, true}) {
        SCOPED_TRACE(data_first);
        ScriptedBitget venue;
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        for (const std::string& text :
             {book("snapshot", R"([["0","0"],["26274.8","0.0009"]])", R"([["26274.9","0.0009"],["0","0"]])", "-306279066",
                   data_first),
              book("update", R"([["26274.8","0"],["0","0"]])", R"([["-0","0"]])", "1458487571", data_first)}) {
            venue.streams->connections.back()->incoming.push_back(text);
            // Guards the test itself: the one-pass reading must accept the usual order and decline
            // the other, or both rounds would go through the same reader.
            EXPECT_EQ(bitget_scan_hot_message(text, symbol_map({})).has_value(), !data_first) << text;
        }
        // A size of zero alone does not make a placeholder: the bid 26274.8 with size 0 stays in
        // the delta, as the removal of that level. The rows with price 0 and -0 are dropped, which
        // leaves the delta's asks empty.
        EXPECT_EQ(venue.adapter->poll_events(),
                  (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 9, {BookLevel{dec("26274.8"), dec("0.0009")}},
                                                                     {BookLevel{dec("26274.9"), dec("0.0009")}}, 9}},
                                      Event{model::BookDelta{btc_usdt, 9, 9, {BookLevel{dec("26274.8"), dec("0")}}, {}, 9}}}));
    }
}

// Must keep the order of subscribe_all, since tests compare it with what that helper caused to be
// sent and remembered.
std::vector<std::string> market_args(std::string_view inst_id) {
    return {arg_text("SPOT", "trade", inst_id), arg_text("SPOT", "books", inst_id), arg_text("SPOT", "ticker", inst_id)};
}

// The venue closes a connection that sends more than 10 messages a second: of four markets
// subscribed in one tick, eight texts leave at once and the rest a second later, joined in one
// request.
TEST_F(BitgetStreams, FourMarketsInOneTickStayWithinTheVenuesMessagesASecond) {
    const model::Symbol markets[] = {{"M0", "USDT"}, {"M1", "USDT"}, {"M2", "USDT"}, {"M3", "USDT"}};
    for (const model::Symbol& market : markets) subscribe_all(adapter(), market);
    std::vector<std::string> sent;
    for (const char* id : {"M0USDT", "M1USDT", "M2USDT"})
        for (const std::string& arg : market_args(id)) sent.push_back(request_text("subscribe", {arg}));
    // Three markets give nine single requests; cutting to eight drops the ticker of M2, the first
    // channel that has to wait.
    sent.resize(8);
    EXPECT_EQ(connection(0).sent, sent);
    *venue_.now_ms += 999;
    // At 999 ms the waiting channels are still held back, and polling early neither sends nor
    // loses them.
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 8u);
    *venue_.now_ms += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    std::vector<std::string> waited{arg_text("SPOT", "ticker", "M2USDT")};
    for (const std::string& arg : market_args("M3USDT")) waited.push_back(arg);
    // The four channels left of twelve, M2's ticker and M3's three, go out as one message at 1000
    // ms, so the backlog costs a single send.
    sent.push_back(request_text("subscribe", waited));
    EXPECT_EQ(connection(0).sent, sent);
}

// The venue closes a connection that has received no "ping" for 2 minutes: one leaves every 30 s,
// whatever the venue sends, and its "pong" is an answer, as are the venue's answers to each
// channel and its refusals: no event, nothing asked, no book put out of step.
TEST_F(BitgetStreams, APingLeavesEvery30SecondsAndTheVenuesAnswersAreNoFault) {
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    ConnectionScript& stream = connection(0);
    push(stream, books_snapshot_message);
    for (std::string_view answer : {subscribe_acknowledgement, error_event, std::string_view("pong")}) push(stream, answer);
    push(stream, books_update_message);
    // The snapshot and the update give one event each; the three answers between them give none
    // and do not break the book's sequence.
    EXPECT_EQ(adapter().poll_events().size(), 2u);
    *venue_.now_ms += 29'999;
    push(stream, trade_message);
    EXPECT_EQ(adapter().poll_events().size(), 2u);
    // At 29,999 ms only the subscription has been sent.
    EXPECT_EQ(stream.sent.size(), 1u);
    *venue_.now_ms += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    // The ping is due at 30,000 ms although a trade arrived just before: incoming traffic does not
    // put it off.
    EXPECT_EQ(stream.sent.back(), "ping");
    push(stream, "pong");
    *venue_.now_ms += 29'999;
    EXPECT_TRUE(adapter().poll_events().empty());
    *venue_.now_ms += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    // The second ping comes 30 s after the first. The exact list also shows that the book was not
    // requested again.
    EXPECT_EQ(stream.sent, (std::vector<std::string>{subscribe_text("SPOT", "books", "BTCUSDT"), "ping", "ping"}));
    *venue_.now_ms += 20'000;  // past the wait for a book asked for, had one been
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    // After 80 s in all, the first connection is still in use and the adapter has not closed it.
    EXPECT_FALSE(stream.closed_by_close);

    EXPECT_EQ(bitget_stream_answer("pong"), StreamAnswer::KeepAlive);
    EXPECT_EQ(bitget_stream_answer(subscribe_acknowledgement), StreamAnswer::Channel);
    EXPECT_EQ(bitget_stream_answer(error_event), StreamAnswer::Request);
    // An error that names a channel in its arg counts as an answer about that channel, unlike
    // error_event above, which is classed as an answer to the request.
    EXPECT_EQ(bitget_stream_answer(R"({"event":"error","arg":{"instType":"SPOT","channel":"ticker","instId":"X"},"code":30001})"),
              StreamAnswer::Channel);
    EXPECT_EQ(bitget_stream_answer(login_reply), StreamAnswer::None);
    EXPECT_EQ(bitget_stream_answer(ticker_message), StreamAnswer::None);
    // A text that carries "data" is not taken for an answer, even when it has an event and an arg.
    EXPECT_EQ(bitget_stream_answer(R"({"event":"subscribe","arg":{"instType":"SPOT","channel":"trade","instId":"X"},"data":[]})"),
              StreamAnswer::None);
}

// An Unsubscribe sends the venue the unsubscription of the market's channels, in one request, and
// the market is no longer restored by a new connection; another market's channels stay.
TEST_F(BitgetStreams, AnUnsubscribeTellsTheVenueAndANewConnectionRestoresOnlyWhatStays) {
    const model::Symbol eth_usdt{"ETH", "USDT"};
    subscribe_all(adapter(), btc_usdt);
    subscribe_all(adapter(), eth_usdt);
    adapter().unsubscribe(btc_usdt);
    // Six subscriptions and one joined unsubscription make seven texts, below the eight that may
    // leave at once, so nothing is held back by the limit.
    ASSERT_EQ(connection(0).sent.size(), 7u);
    EXPECT_EQ(connection(0).sent.back(), request_text("unsubscribe", market_args("BTCUSDT")));
    EXPECT_EQ(BitgetAdapterAccess::subscriptions(adapter()), market_args("ETHUSDT"));
    adapter().unsubscribe(btc_usdt);  // no longer streamed: nothing more to say
    EXPECT_EQ(connection(0).sent.size(), 7u);

    // The market's book is no longer checked: its messages in flight ask for nothing.
    push(connection(0), books_update_message);
    (void)adapter().poll_events();
    // An update with no snapshot before it would be a gap in a followed book. Here the market was
    // dropped, so no new request follows.
    EXPECT_EQ(connection(0).sent.size(), 7u);

    latest().end();
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    // After the poll, latest() is the replacement connection, not the one ended above. It carries
    // one request with the three remaining channels.
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", market_args("ETHUSDT"))});
}

TEST_F(BitgetStreams, DerivativesFollowTheWatchOnly) {
    ScriptedBitget futures(config_for(MarketKind::UsdMFutures));
    ASSERT_TRUE(futures.adapter->subscribe_ticker(btc_usdt));
    ConnectionScript& stream = *futures.streams->connections.at(0);
    push(stream, futures_ticker_message);
    // The message is the same one pushed again below; with nothing watched it gives a single
    // event.
    EXPECT_EQ(futures.adapter->poll_events().size(), 1u);
    // Watches are set by the venue's instrument id, not by the symbol, and one for each kind of
    // derivative data.
    BitgetAdapterAccess::watch(*futures.adapter, "BTCUSDT", DerivativeStream::MarkIndex);
    BitgetAdapterAccess::watch(*futures.adapter, "BTCUSDT", DerivativeStream::Funding);
    push(stream, futures_ticker_message);
    auto events = futures.adapter->poll_events();
    // One event as before plus one Derivatives event for each of the two watches, placed after it.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind(), model::EventKind::Derivatives);
    EXPECT_EQ(events[2].kind(), model::EventKind::Derivatives);
}

}  // namespace bitget_streams_test
}  // namespace tarvex::exchanges::bitget
