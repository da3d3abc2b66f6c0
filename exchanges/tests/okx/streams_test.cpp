// The public stream's subscriptions and polling and the private stream's re-opening, over a
// scripted connector.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// One channel as a request's arg.
std::string arg_text(std::string_view channel, std::string_view inst_id) {
    return R"({"channel":")" + std::string(channel) + R"(","instId":")" + std::string(inst_id) + R"("})";
}

// One request of `op` ("subscribe") joining `args`.
std::string request_text(std::string_view op, const std::vector<std::string>& args) {
    std::string text = R"({"op":")" + std::string(op) + R"(","args":[)";
    for (const std::string& arg : args) text += (&arg == args.data() ? "" : ",") + arg;
    return text + "]}";
}

std::string subscribe_text(std::string_view channel, std::string_view inst_id) {
    return request_text("subscribe", {arg_text(channel, inst_id)});
}

const std::string private_subscription =
    R"({"op":"subscribe","args":[{"channel":"orders","instType":"SPOT"},{"channel":"account"}]})";

class OkxStreams : public ::testing::Test {
protected:
    OkxAdapter& adapter() { return *venue_.adapter; }
    ConnectionScript& connection(size_t index) { return *venue_.streams->connections.at(index); }
    ConnectionScript& latest() { return *venue_.streams->connections.back(); }
    void push(std::string_view text) { latest().incoming.push_back(std::optional<std::string>(std::string(text))); }
    void subscribe_all(OkxAdapter& a, const model::Symbol& symbol) {
        ASSERT_TRUE(a.subscribe_trades(symbol));
        ASSERT_TRUE(a.subscribe_order_book(symbol));
        ASSERT_TRUE(a.subscribe_ticker(symbol));
    }
    // A private stream as an opening would leave it, with what it received and whether it ended.
    std::shared_ptr<ConnectionScript> give_private(OkxAdapter& a, std::vector<std::string> incoming, bool ended) {
        auto script = std::make_shared<ConnectionScript>();
        for (std::string& text : incoming) script->incoming.push_back(std::optional<std::string>(std::move(text)));
        if (ended) script->end();
        OkxAdapterAccess::give_private_stream(a, std::make_unique<ScriptedConnection>(script));
        return script;
    }

    ScriptedOkx venue_;
};

TEST_F(OkxStreams, TheFirstSubscriptionConnectsAndEachChannelSendsItsText) {
    subscribe_all(adapter(), btc_usdt);
    EXPECT_EQ(venue_.streams->urls, std::vector<std::string>{"wss://stream.okx.test:443/ws/v5/public"});
    const std::vector<std::string> sent{subscribe_text("trades", "BTC-USDT"), subscribe_text("books", "BTC-USDT"),
                                        subscribe_text("tickers", "BTC-USDT")};
    EXPECT_EQ(connection(0).sent, sent);
    const std::vector<std::string> channels{arg_text("trades", "BTC-USDT"), arg_text("books", "BTC-USDT"),
                                            arg_text("tickers", "BTC-USDT")};
    EXPECT_EQ(OkxAdapterAccess::subscriptions(adapter()), channels);
    EXPECT_EQ(OkxAdapterAccess::symbols(adapter()),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTC-USDT", btc_usdt}}));
    // The same market again: sent again, remembered once.
    subscribe_all(adapter(), btc_usdt);
    EXPECT_EQ(connection(0).sent.size(), 6u);
    EXPECT_EQ(OkxAdapterAccess::subscriptions(adapter()), channels);
    EXPECT_EQ(OkxAdapterAccess::symbols(adapter()).size(), 1u);
}

TEST_F(OkxStreams, ADemoSwapAdapterSubscribesSwapIdsAtTheDemoHost) {
    ScriptedOkx demo(config_for(MarketKind::UsdMFutures, true));
    ASSERT_TRUE(demo.adapter->subscribe_ticker(btc_usdt));
    EXPECT_EQ(demo.streams->urls, std::vector<std::string>{"wss://demo.okx.test:443/ws/v5/public"});
    EXPECT_EQ(demo.streams->connections.at(0)->sent, std::vector<std::string>{subscribe_text("tickers", "BTC-USDT-SWAP")});
}

TEST_F(OkxStreams, RefusalsOpenNothing) {
    ScriptedOkx bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(bare.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_EQ(bare.adapter->subscribe_order_book(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_EQ(bare.adapter->subscribe_ticker(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(bare.adapter->poll_events().empty());

    ScriptedOkx inverse(config_for(MarketKind::CoinMFutures));
    EXPECT_TRUE(failure_of(inverse.adapter->subscribe_trades(btc_usdt)).to_string().starts_with(
        "exchange error (code unsupported): OKX: coin-margined (inverse) futures is not routed"));
    EXPECT_TRUE(inverse.streams->urls.empty());

    venue_.streams->fail_connect = model::ExchangeError::network("unreachable");
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::network("unreachable")));
    EXPECT_TRUE(OkxAdapterAccess::symbols(adapter()).empty());
}

// Before: an open connection was reused without looking whether it had ended, so every later
// subscribe failed on it. Now an ended connection is replaced and sent what was remembered.
TEST_F(OkxStreams, AnEndedConnectionIsReplacedBySubscribing) {
    venue_.streams->next.refuse_send = 0;
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(OkxAdapterAccess::subscriptions(adapter()).empty());
    EXPECT_TRUE(OkxAdapterAccess::symbols(adapter()).empty());
    connection(0).open = false;  // the send failed because the worker had ended
    venue_.streams->next.refuse_send.reset();
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    EXPECT_TRUE(connection(0).released);
    EXPECT_EQ(latest().sent, (std::vector<std::string>{subscribe_text("trades", "BTC-USDT"), subscribe_text("tickers", "BTC-USDT")}));

    // A connection that ends between two subscribes is replaced with the channels before resent,
    // joined with the new one in one request.
    latest().open = false;
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    ASSERT_EQ(venue_.streams->connections.size(), 3u);
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", {arg_text("trades", "BTC-USDT"),
                                                                                 arg_text("tickers", "BTC-USDT"),
                                                                                 arg_text("books", "BTC-USDT")})});
}

// Before: after a failed repair the next subscribe sent only its own text, and the markets
// subscribed earlier stayed silent. Now the fresh connection gets every remembered channel first,
// in one request with the new one.
TEST_F(OkxStreams, AfterAFailedRepairTheNextSubscribeSendsEveryRememberedText) {
    subscribe_all(adapter(), btc_usdt);
    push(trades_message);
    latest().end();
    venue_.streams->fail_connect = model::ExchangeError::network("refused");
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1], disconnected);
    EXPECT_FALSE(OkxAdapterAccess::public_connected(adapter()));
    // The next poll tries again, refused again: the back-off grows.
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{disconnected});
    EXPECT_EQ(venue_.streams->connections.size(), 1u);

    venue_.streams->fail_connect.reset();
    ASSERT_TRUE(adapter().subscribe_trades(model::Symbol{"ETH", "USDT"}));
    const std::vector<std::string> channels = OkxAdapterAccess::subscriptions(adapter());
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels.back(), arg_text("trades", "ETH-USDT"));
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", channels)});
}

// Before: the instrument id was pasted into the message, so a quote or backslash in a market
// text rewrote it. Now it stays string content.
TEST_F(OkxStreams, MarketTextsStayInsideTheInstrumentId) {
    ASSERT_TRUE(adapter().subscribe_trades(model::Symbol{"X\"}],\"op\":\"login", "\\"}));
    EXPECT_EQ(connection(0).sent.at(0), R"({"op":"subscribe","args":[{"channel":"trades","instId":"X\"}],\"op\":\"login-\\"}]})");
}

TEST_F(OkxStreams, APollDecodesInOrderThenReportsTheRepairs) {
    subscribe_all(adapter(), btc_usdt);
    push(subscribe_acknowledgement);
    push("pong");
    push(trades_message);
    push(R"({"arg":{"channel":"trades"},"data":[{"instId":"BTC-USDT","px":"1","sz":"1","side":"buy"},{"side":"x"}]})");
    push(tickers_message);
    latest().end();
    give_private(adapter(), {std::string(orders_message), std::string(login_reply)}, true);
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::Ticker);
    EXPECT_EQ(events[2].kind(), model::EventKind::OrderUpdate);
    EXPECT_EQ(events[3], disconnected);  // the private stream
    EXPECT_EQ(events[4], reconnected);
    EXPECT_EQ(events[5], disconnected);  // the public stream
    EXPECT_EQ(events[6], reconnected);
    ASSERT_EQ(venue_.streams->connections.size(), 3u);
    EXPECT_EQ(connection(1).url, "wss://stream.okx.test:443/ws/v5/private");
    EXPECT_EQ(latest().url, "wss://stream.okx.test:443/ws/v5/public");
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", OkxAdapterAccess::subscriptions(adapter()))});
}

TEST_F(OkxStreams, AnEndedPrivateStreamReopensWithALoginAndItsSubscription) {
    // printf '%s' '1709622489GET/users/self/verify' | openssl dgst -sha256 -hmac "$SECRET" -binary | openssl base64
    const std::string login =
        R"({"op":"login","args":[{"apiKey":"okx-test-key-8d0f1c2a","passphrase":"pass phrase!","timestamp":"1709622489",)"
        R"("sign":"V6taZH9BT+JqAugPbdIs96AOWj1FSXIKp/gxZpFGa7c="}]})";
    give_private(adapter(), {}, true);
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_EQ(connection(0).url, "wss://stream.okx.test:443/ws/v5/private");
    EXPECT_EQ(connection(0).sent, (std::vector<std::string>{login, private_subscription}));
    EXPECT_TRUE(OkxAdapterAccess::private_connected(adapter()));
    EXPECT_TRUE(OkxAdapterAccess::private_active(adapter()));
    // An open private stream is left alone.
    EXPECT_TRUE(adapter().poll_events().empty());

    ScriptedOkx demo_swap(config_for(MarketKind::UsdMFutures, true));
    give_private(*demo_swap.adapter, {}, true);
    ASSERT_EQ(demo_swap.adapter->poll_events().size(), 2u);
    EXPECT_EQ(demo_swap.streams->connections.at(0)->url, "wss://demo.okx.test:443/ws/v5/private");
    EXPECT_EQ(demo_swap.streams->connections.at(0)->sent.at(1),
              R"({"op":"subscribe","args":[{"channel":"orders","instType":"SWAP"},{"channel":"account"}]})");
}

TEST_F(OkxStreams, AFailedPrivateReopeningIsFinal) {
    for (size_t failing_send : {size_t{0}, size_t{1}}) {
        ScriptedOkx venue;
        venue.streams->next.refuse_send = failing_send;
        give_private(*venue.adapter, {}, true);
        EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{disconnected});
        EXPECT_TRUE(venue.streams->connections.at(0)->released);
        EXPECT_FALSE(OkxAdapterAccess::private_connected(*venue.adapter));
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        EXPECT_EQ(venue.streams->urls.size(), 1u);
    }
    ScriptedOkx unreachable;
    unreachable.streams->fail_connect = model::ExchangeError::network("refused");
    give_private(*unreachable.adapter, {}, true);
    EXPECT_EQ(unreachable.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_TRUE(unreachable.adapter->poll_events().empty());
}

TEST(OkxPrivateStream, TheOpeningsRefusalsComeInOrderBeforeAnyConnection) {
    const auto refusal = [](ScriptedOkx& venue) {
        auto opened = OkxAdapterAccess::open_private(*venue.adapter);
        EXPECT_TRUE(venue.streams->urls.empty());
        return failure_of(opened);
    };
    ScriptedOkx inverse(config_for(MarketKind::Margin), std::nullopt);
    EXPECT_TRUE(refusal(inverse).to_string().starts_with("exchange error (code unsupported): OKX: the margin market"));
    ScriptedOkx none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(refusal(none), model::ExchangeError::invalid_credentials("signed WebSocket requires credentials"));
    ScriptedOkx no_passphrase(config_for(MarketKind::Spot), credentials_without_passphrase());
    EXPECT_EQ(refusal(no_passphrase), model::ExchangeError::invalid_credentials("OKX requires a passphrase"));
    ScriptedOkx no_connector(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(failure_of(OkxAdapterAccess::open_private(*no_connector.adapter)), model::ExchangeError::not_connected());
}

const model::Symbol eth_usdt{"ETH", "USDT"};

std::vector<std::string> market_args(std::string_view inst_id) {
    return {arg_text("trades", inst_id), arg_text("books", inst_id), arg_text("tickers", inst_id)};
}

// The venue refuses a request for the connection's rate (beyond its 480 requests an hour): the
// request goes back to the queue, which sends nothing for a second and then sends it again, with
// what was asked meanwhile joined to it.
TEST_F(OkxStreams, ARateRefusalPutsTheRequestBackAndItLeavesAgainAfterThePause) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    push(R"({"event":"subscribe","arg":{"channel":"trades","instId":"BTC-USDT"},"connId":"a4d3ae55"})");
    push(R"({"event":"error","code":"60014","msg":"Requests too frequent.","connId":"a4d3ae55"})");
    EXPECT_TRUE(adapter().poll_events().empty());
    ASSERT_TRUE(adapter().subscribe_trades(eth_usdt));  // waits with it
    EXPECT_EQ(connection(0).sent.size(), 2u);
    *venue_.now += 999;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 2u);
    *venue_.now += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent,
              (std::vector<std::string>{subscribe_text("trades", "BTC-USDT"), subscribe_text("books", "BTC-USDT"),
                                        request_text("subscribe", {arg_text("books", "BTC-USDT"), arg_text("trades", "ETH-USDT")})}));
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_FALSE(connection(0).closed_by_close);
}

// The venue's answers to the stream's own texts (its pong, its answers to each channel, a refusal
// of another kind, a login's answer) and its notice of a retired port bring no event, ask for
// nothing and break no book's chain.
TEST_F(OkxStreams, TheVenuesAnswersAreAnswersAndNoFault) {
    subscribe_all(adapter(), btc_usdt);
    push(port_notice);
    push(books_snapshot_message);
    for (std::string_view answer : {subscribe_acknowledgement, books_unsubscribe_answer, books_subscribe_answer,
                                    std::string_view("pong"), error_event, login_reply})
        push(answer);
    push(books_update_message);
    const auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[1].kind(), model::EventKind::BookDelta);
    *venue_.now += 20'000;  // past the wait for a book asked for, had one been
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 3u);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
    EXPECT_FALSE(connection(0).closed_by_close);
    for (std::string_view answer : {subscribe_acknowledgement, books_unsubscribe_answer, std::string_view("pong"), error_event})
        EXPECT_NE(okx_stream_answer(answer), StreamAnswer::None) << answer;
    EXPECT_EQ(okx_stream_answer(login_reply), StreamAnswer::None);
    EXPECT_EQ(okx_stream_answer(port_notice), StreamAnswer::None);  // answers no request of the stream's
    EXPECT_EQ(okx_stream_answer(trades_message), StreamAnswer::None);
    EXPECT_EQ(okx_stream_answer(R"({"event":"subscribe","arg":{"channel":"trades","instId":"BTC-USDT"},"data":[]})"),
              StreamAnswer::None);
    EXPECT_EQ(okx_stream_answer(R"({"event":"error","code":"60014","msg":"Requests too frequent."})"), StreamAnswer::RateRefused);
}

// The venue breaks a connection that has pushed nothing for 30 s: after 25 s with nothing
// received the stream sends "ping", whose "pong" counts as something received.
TEST_F(OkxStreams, AQuietConnectionIsPingedAfter25SecondsWithNothingReceived) {
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    push(books_snapshot_message);
    ASSERT_EQ(adapter().poll_events().size(), 1u);
    *venue_.now += 24'999;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 1u);
    *venue_.now += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.back(), "ping");
    *venue_.now += 10'000;
    push("pong");
    EXPECT_TRUE(adapter().poll_events().empty());
    *venue_.now += 24'999;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 2u);
    *venue_.now += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent, (std::vector<std::string>{subscribe_text("books", "BTC-USDT"), "ping", "ping"}));
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

// An Unsubscribe sends the venue the unsubscription of the market's channels, in one request, and
// the market is no longer restored by a new connection; another market's channels stay.
TEST_F(OkxStreams, AnUnsubscribeTellsTheVenueAndANewConnectionRestoresOnlyWhatStays) {
    subscribe_all(adapter(), btc_usdt);
    subscribe_all(adapter(), eth_usdt);
    adapter().unsubscribe(btc_usdt);
    ASSERT_EQ(connection(0).sent.size(), 7u);
    EXPECT_EQ(connection(0).sent.back(), request_text("unsubscribe", market_args("BTC-USDT")));
    EXPECT_EQ(OkxAdapterAccess::subscriptions(adapter()), market_args("ETH-USDT"));
    adapter().unsubscribe(btc_usdt);  // no longer streamed: nothing more to say
    adapter().unsubscribe(model::Symbol{"SOL", "USDT"});
    EXPECT_EQ(connection(0).sent.size(), 7u);

    // The market's book is no longer kept in step: its messages in flight ask for nothing.
    push(books_snapshot_message);
    push(R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[["-1","1"]],"bids":[],"ts":"1"}]})");
    (void)adapter().poll_events();
    EXPECT_EQ(connection(0).sent.size(), 7u);

    latest().end();
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(latest().sent, std::vector<std::string>{request_text("subscribe", market_args("ETH-USDT"))});
}

TEST_F(OkxStreams, LiquidationsFollowTheRegistrationsOnly) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    push(liquidation_message);
    EXPECT_TRUE(adapter().poll_events().empty());
    OkxAdapterAccess::register_derivative(adapter(), "IOST-USDT-SWAP", DerivativeStream::Liquidation);
    push(liquidation_message);
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Derivatives);
}

}  // namespace okx_streams_test
}  // namespace tarvex::exchanges::okx
