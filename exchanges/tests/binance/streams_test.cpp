// The public stream's subscriptions and polling, the book resynchronisation, the user-data
// stream and the derivative pass, over a scripted connector and transport.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_streams_test {

using model::BookDelta;
using model::BookLevel;
using model::Event;
using model::MarketKind;
using model::OrderBookSnapshot;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

std::string subscribe_text(std::string_view stream, uint64_t id) {
    return R"({"method":"SUBSCRIBE","params":[")" + std::string(stream) + R"("],"id":)" + std::to_string(id) + "}";
}

class BinanceStreams : public ::testing::Test {
protected:
    BinanceAdapter& adapter() { return *venue_.adapter; }
    exchanges::testing::ConnectionScript& connection(size_t index) { return *venue_.streams->connections.at(index); }
    exchanges::testing::ConnectionScript& latest() { return *venue_.streams->connections.back(); }
    void push(std::string_view text) { latest().incoming.push_back(std::optional<std::string>(std::string(text))); }
    void subscribe_all(const model::Symbol& symbol) {
        ASSERT_TRUE(adapter().subscribe_trades(symbol));
        ASSERT_TRUE(adapter().subscribe_order_book(symbol));
        ASSERT_TRUE(adapter().subscribe_ticker(symbol));
    }

    ScriptedBinance venue_;
};

// A spot connection's texts leave a quarter of a second apart: the first at once, the two that
// waited for it joined into the next request, which takes the next id.
TEST_F(BinanceStreams, TheFirstSubscriptionConnectsAndEachMessageTakesTheNextId) {
    subscribe_all(btc_usdt);
    EXPECT_EQ(venue_.streams->urls, std::vector<std::string>{"wss://spot.stream.test:9443/ws"});
    EXPECT_EQ(connection(0).sent, std::vector<std::string>{subscribe_text("btcusdt@trade", 1)});
    *venue_.now += 249;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.size(), 1u);
    *venue_.now += 1;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent,
              (std::vector<std::string>{subscribe_text("btcusdt@trade", 1),
                                        R"({"method":"SUBSCRIBE","params":["btcusdt@depth","btcusdt@ticker"],"id":2})"}));
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()),
              (std::vector<std::string>{"btcusdt@trade", "btcusdt@depth", "btcusdt@ticker"}));
    EXPECT_EQ(BinanceAdapterAccess::symbols(adapter()),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTCUSDT", btc_usdt}}));
}

TEST_F(BinanceStreams, WithoutAConnectionOrConnectorNothingIsSentAndNoIdUsed) {
    ScriptedBinance bare(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(bare.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_EQ(BinanceAdapterAccess::next_subscription_id(*bare.adapter), 0u);

    venue_.streams->fail_connect = model::ExchangeError::network("unreachable");
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::network("unreachable")));
    EXPECT_EQ(BinanceAdapterAccess::next_subscription_id(adapter()), 0u);
    EXPECT_TRUE(BinanceAdapterAccess::symbols(adapter()).empty());
}

TEST_F(BinanceStreams, AFailedSendIsReturnedRemembersNothingAndUsesItsId) {
    venue_.streams->next.refuse_send = 0;
    EXPECT_EQ(adapter().subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(BinanceAdapterAccess::subscriptions(adapter()).empty());
    EXPECT_TRUE(BinanceAdapterAccess::symbols(adapter()).empty());
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    EXPECT_EQ(connection(0).sent, std::vector<std::string>{subscribe_text("btcusdt@trade", 2)});
}

// Before: a connection whose first send failed was kept although it had ended, and every later
// subscribe failed on it. Now an ended connection is replaced, whether a poll or the next
// subscribe finds it.
TEST_F(BinanceStreams, AnEndedConnectionWithNothingRememberedIsReplaced) {
    venue_.streams->next.refuse_send = 0;
    ASSERT_FALSE(adapter().subscribe_trades(btc_usdt));
    connection(0).open = false;  // the worker ended: the send failed for that reason
    venue_.streams->next.refuse_send.reset();
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    EXPECT_TRUE(connection(0).released);
    EXPECT_EQ(latest().sent, std::vector<std::string>{subscribe_text("btcusdt@trade", 2)});

    // The same when a poll finds the ended connection first.
    ScriptedBinance other;
    other.streams->next.refuse_send = 0;
    ASSERT_FALSE(other.adapter->subscribe_ticker(btc_usdt));
    other.streams->connections[0]->end();
    EXPECT_TRUE(other.adapter->poll_events().empty());  // nothing remembered: released, not reported
    EXPECT_FALSE(BinanceAdapterAccess::public_connected(*other.adapter));
    other.streams->next.refuse_send.reset();
    ASSERT_TRUE(other.adapter->subscribe_ticker(btc_usdt));
    EXPECT_EQ(other.streams->connections.size(), 2u);
}

// The venue hears the second subscription too, but the stream is one: a reconnection restores it once.
TEST_F(BinanceStreams, TheSameStreamTwiceIsSentTwiceAndRestoredOnce) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    *venue_.now += 250;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent,
              (std::vector<std::string>{subscribe_text("btcusdt@trade", 1), subscribe_text("btcusdt@trade", 2)}));
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()), std::vector<std::string>{"btcusdt@trade"});
    EXPECT_EQ(BinanceAdapterAccess::symbols(adapter()).size(), 1u);
    push(std::string(trade_message));
    latest().end();
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], disconnected);
    EXPECT_EQ(events[2], reconnected);
    EXPECT_EQ(latest().sent, std::vector<std::string>{subscribe_text("btcusdt@trade", 3)});
}

// An Unsubscribe tells the venue, through the connection's pacing: the market's streams in one
// UNSUBSCRIBE. A reconnection then restores only the market kept, and the book left is fetched
// no more.
TEST_F(BinanceStreams, AnUnsubscribeTellsTheVenueAndLeavesNothingToRestore) {
    const model::Symbol eth{"ETH", "USDT"};
    subscribe_all(btc_usdt);
    subscribe_all(eth);
    *venue_.now += 250;
    EXPECT_TRUE(adapter().poll_events().empty());
    ASSERT_EQ(connection(0).sent.size(), 2u);
    adapter().unsubscribe(btc_usdt);
    EXPECT_EQ(connection(0).sent.size(), 2u);  // a quarter second after the last
    *venue_.now += 250;
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(connection(0).sent.back(),
              R"({"method":"UNSUBSCRIBE","params":["btcusdt@trade","btcusdt@depth","btcusdt@ticker"],"id":3})");
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()),
              (std::vector<std::string>{"ethusdt@trade", "ethusdt@depth", "ethusdt@ticker"}));

    push(std::string(depth_message));  // sent before the venue had the unsubscription
    push(std::string(trade_message));
    latest().end();
    EXPECT_EQ(adapter().poll_events().size(), 4u);  // the delta and the trade, then the repair
    EXPECT_TRUE(venue_.rest->sent.empty());
    EXPECT_EQ(latest().sent, std::vector<std::string>{
                                 R"({"method":"SUBSCRIBE","params":["ethusdt@trade","ethusdt@depth","ethusdt@ticker"],"id":4})"});
}

// Before: the stream name was pasted into the message, so a quote or backslash in a market text
// rewrote it. Now it stays string content; case is lowered by the Unicode rules.
TEST_F(BinanceStreams, MarketTextsStayInsideTheStreamName) {
    ASSERT_TRUE(adapter().subscribe_trades(model::Symbol{"X\"],\"id\":9,\"m\":[\"", "\\"}));
    ASSERT_TRUE(adapter().subscribe_ticker(model::Symbol{"\xC3\x84" "BC", "USDT"}));
    *venue_.now += 250;
    (void)adapter().poll_events();
    EXPECT_EQ(connection(0).sent.at(0),
              R"({"method":"SUBSCRIBE","params":["x\"],\"id\":9,\"m\":[\"\\@trade"],"id":1})");
    EXPECT_EQ(connection(0).sent.at(1), subscribe_text("\xC3\xA4" "bcusdt@ticker", 2));
}

TEST_F(BinanceStreams, APollDecodesInOrderThenReportsTheRepairAfterTheEvents) {
    subscribe_all(btc_usdt);
    push(R"({"e":"markPriceUpdate","s":"BTCUSDT"})");
    push("not json");
    push(std::string(trade_message));
    push(R"({"stream":"btcusdt@ticker","data":)" + std::string(ticker_message) + "}");
    latest().end();
    venue_.rest->reply(200, std::string(depth_reply));
    auto events = adapter().poll_events();
    // The text that is no JSON may have been a depth update: the book's snapshot is asked at once.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::Ticker);
    EXPECT_EQ(events[2].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[3], disconnected);
    EXPECT_EQ(events[4], reconnected);
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    EXPECT_EQ(latest().sent, std::vector<std::string>{
                                 R"({"method":"SUBSCRIBE","params":["btcusdt@trade","btcusdt@depth","btcusdt@ticker"],"id":2})"});
    EXPECT_EQ(latest().url, "wss://spot.stream.test:9443/ws");
}

// Before: after a failed repair the next subscribe sent only its own text, and the markets
// subscribed earlier stayed silent. Now the fresh connection gets every remembered text first.
TEST_F(BinanceStreams, AfterAFailedRepairTheNextSubscribeSendsEveryRememberedText) {
    subscribe_all(btc_usdt);
    push(std::string(trade_message));
    latest().end();
    venue_.streams->fail_connect = model::ExchangeError::network("refused");
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], disconnected);
    // Each poll tries again, and says so while the venue stays out of reach.
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(BinanceAdapterAccess::public_connected(adapter()));

    venue_.streams->fail_connect.reset();
    const model::Symbol eth{"ETH", "USDT"};
    ASSERT_TRUE(adapter().subscribe_trades(eth));
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()).back(), "ethusdt@trade");
    EXPECT_EQ(latest().sent,
              std::vector<std::string>{
                  R"({"method":"SUBSCRIBE","params":["btcusdt@trade","btcusdt@depth","btcusdt@ticker","ethusdt@trade"],"id":2})"});
}

// Before: no road yielded a book snapshot, so the book lacked every level unchanged since the
// subscription and kept levels removed during a gap. Now the first update after the book's
// subscription and after each new connection brings a snapshot along.
TEST_F(BinanceStreams, TheFirstDepthUpdateBringsASnapshotAndCoveredUpdatesAreDropped) {
    subscribe_all(btc_usdt);
    venue_.rest->reply(200, R"({"lastUpdateId":158,"bids":[["0.0023","5"]],"asks":[]})");
    push(R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":150,"u":155,"b":[],"a":[]})");
    push(std::string(depth_message));
    auto events = adapter().poll_events();
    ASSERT_EQ(venue_.rest->sent.size(), 1u);
    EXPECT_EQ(venue_.rest->sent[0].url, "https://spot.rest.test/api/v3/depth?symbol=BTCUSDT&limit=1000");
    const OrderBookSnapshot snapshot{btc_usdt, 158, {BookLevel{dec("0.0023"), dec("5")}}, {}, 0};
    const BookDelta delta{btc_usdt, 157, 160, {BookLevel{dec("0.0024"), dec("10")}},
                          {BookLevel{dec("0.0026"), dec("100")}, BookLevel{dec("0.0027"), dec("0")}}, 1672515782136};
    EXPECT_EQ(events, (std::vector<Event>{Event{snapshot}, Event{delta}}));

    const std::string next = R"({"e":"depthUpdate","E":2,"s":"BTCUSDT","U":161,"u":161,"b":[],"a":[]})";
    push(next);
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{Event{BookDelta{btc_usdt, 161, 161, {}, {}, 2}}}));  // in sync
    EXPECT_EQ(venue_.rest->sent.size(), 1u);

    // A new connection: the next update fetches again. A failed fetch leaves the book as it was:
    // no update applies to it until a snapshot has come, asked again after the back-off.
    push(std::string(trade_message));
    latest().end();
    ASSERT_EQ(adapter().poll_events().size(), 3u);
    venue_.rest->fail(model::ExchangeError::timeout());
    push(std::string(depth_message));
    EXPECT_TRUE(adapter().poll_events().empty());
    *venue_.now += 249;
    push(std::string(depth_message));
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(venue_.rest->sent.size(), 2u);
    *venue_.now += 1;
    venue_.rest->reply(200, R"({"lastUpdateId":158,"bids":[["0.0023","5"]],"asks":[]})");
    push(std::string(depth_message));
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{Event{snapshot}, Event{delta}}));
    ASSERT_EQ(venue_.rest->sent.size(), 3u);
    // Each sent once within the short deadline a poll can wait for.
    for (const net::HttpRequest& request : venue_.rest->sent) {
        EXPECT_FALSE(request.resend);
        EXPECT_EQ(request.deadline, net::Duration::from_secs(3));
    }
}

TEST_F(BinanceStreams, AGapInTheUpdateIdsBringsAFreshSnapshot) {
    struct Case {
        const char* name;
        MarketKind market;
        std::string path;
        std::string first, after_gap;  // two updates whose ids do not follow on
    };
    const Case cases[] = {
        {"spot: U is not the previous u + 1", MarketKind::Spot, "/api/v3/depth",
         R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":157,"u":160,"b":[],"a":[]})",
         R"({"e":"depthUpdate","E":2,"s":"BTCUSDT","U":162,"u":165,"b":[["1","2"]],"a":[]})"},
        {"futures: pu is not the previous u", MarketKind::UsdMFutures, "/fapi/v1/depth",
         R"({"e":"depthUpdate","E":1,"T":1,"s":"BTCUSDT","U":150,"u":160,"pu":149,"b":[],"a":[]})",
         R"({"e":"depthUpdate","E":2,"T":2,"s":"BTCUSDT","U":162,"u":165,"pu":161,"b":[["1","2"]],"a":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBinance venue(config_for(c.market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& incoming = venue.streams->connections.back()->incoming;
        venue.rest->reply(200, R"({"lastUpdateId":158,"bids":[],"asks":[]})");
        incoming.push_back(c.first);
        ASSERT_EQ(venue.adapter->poll_events().size(), 2u);
        venue.rest->reply(200, R"({"lastUpdateId":163,"bids":[["3","4"]],"asks":[]})");
        incoming.push_back(c.after_gap);
        const auto events = venue.adapter->poll_events();
        ASSERT_EQ(venue.rest->sent.size(), 2u);
        EXPECT_NE(venue.rest->sent[1].url.find(c.path + "?"), std::string::npos);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], (Event{OrderBookSnapshot{btc_usdt, 163, {BookLevel{dec("3"), dec("4")}}, {}, 0}}));
        EXPECT_EQ(events[1].kind(), model::EventKind::BookDelta);
    }
}

// A venue may send the same update twice; it is held already, so it is no break in the ids and
// costs no snapshot.
TEST_F(BinanceStreams, AnUpdateSentTwiceIsDroppedWithoutAFreshSnapshot) {
    struct Case {
        const char* name;
        MarketKind market;
        std::string update, next;
    };
    const Case cases[] = {
        {"spot", MarketKind::Spot, R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":157,"u":160,"b":[["1","2"]],"a":[]})",
         R"({"e":"depthUpdate","E":2,"s":"BTCUSDT","U":161,"u":163,"b":[],"a":[["3","4"]]})"},
        {"futures", MarketKind::UsdMFutures,
         R"({"e":"depthUpdate","E":1,"T":1,"s":"BTCUSDT","U":150,"u":160,"pu":149,"b":[["1","2"]],"a":[]})",
         R"({"e":"depthUpdate","E":2,"T":2,"s":"BTCUSDT","U":161,"u":163,"pu":160,"b":[],"a":[["3","4"]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBinance venue(config_for(c.market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& incoming = venue.streams->connections.back()->incoming;
        venue.rest->reply(200, R"({"lastUpdateId":158,"bids":[],"asks":[]})");
        incoming.push_back(c.update);
        const auto first = venue.adapter->poll_events();
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(first[1].kind(), model::EventKind::BookDelta);

        incoming.push_back(c.update);  // in a poll of its own
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        incoming.push_back(c.update);  // and right before the next one
        incoming.push_back(c.next);
        const auto later = venue.adapter->poll_events();
        ASSERT_EQ(later.size(), 1u);
        const auto* delta = std::get_if<BookDelta>(&later[0].value);
        ASSERT_NE(delta, nullptr);
        EXPECT_EQ(delta->final_update_id, 163u);
        EXPECT_EQ(venue.rest->sent.size(), 1u);  // no snapshot beyond the first
    }
}

// A depth request that holds the poll for its whole deadline on the adapter's clock, then times
// out: a venue whose snapshot never answers.
class SilentDepthTransport final : public net::HttpTransport {
public:
    SilentDepthTransport(std::shared_ptr<uint64_t> now, std::shared_ptr<std::vector<std::string>> asked)
        : now_(std::move(now)), asked_(std::move(asked)) {}

    net::HttpResult execute(const net::HttpRequest& request) const override {
        asked_->push_back(request.url);
        *now_ += 3'000;
        return std::unexpected(model::ExchangeError::timeout());
    }

private:
    std::shared_ptr<uint64_t> now_;
    std::shared_ptr<std::vector<std::string>> asked_;
};

// While deltas flow and the snapshot never answers, the host polling at 20 Hz keeps most of its
// polls: each failed attempt holds one poll for its deadline, and the next waits from its end.
TEST(BinanceSilentSnapshot, TheHostKeepsPollingWhileTheSnapshotNeverAnswers) {
    auto now = std::make_shared<uint64_t>(1'700'000'000'000);
    auto asked = std::make_shared<std::vector<std::string>>();
    auto streams = std::make_shared<ConnectorScript>();
    AdapterSetup<BinanceEndpoints> setup;
    setup.transport = std::make_unique<SilentDepthTransport>(now, asked);
    setup.connector = std::make_unique<ScriptedConnector>(streams);
    setup.clock = [now] { return *now; };
    setup.endpoints = test_endpoints();
    BinanceAdapter adapter(std::move(setup), config_for(MarketKind::Spot), test_credentials());
    ASSERT_TRUE(adapter.subscribe_order_book(btc_usdt));
    auto& incoming = streams->connections.back()->incoming;

    const uint64_t end = *now + 20'000;
    size_t polls = 0;
    for (uint64_t id = 1; *now < end; ++id) {
        incoming.push_back(R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":)" + std::to_string(id) + R"(,"u":)" +
                           std::to_string(id) + R"(,"b":[["1","2"]],"a":[]})");
        EXPECT_TRUE(adapter.poll_events().empty());  // no book to change until a snapshot comes
        ++polls;
        *now += 50;
    }
    EXPECT_GE(polls, 250u);
    EXPECT_GE(asked->size(), 2u);  // asked again after the back-off
    EXPECT_LE(asked->size(), 3u);
    for (const std::string& url : *asked)
        EXPECT_EQ(url, "https://spot.rest.test/api/v3/depth?symbol=BTCUSDT&limit=1000");
}

TEST_F(BinanceStreams, AnUpdateWithANegativeQuantityIsDropped) {
    subscribe_all(btc_usdt);
    venue_.rest->reply(200, R"({"lastUpdateId":156,"bids":[],"asks":[]})");
    push(R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":157,"u":160,"b":[["0.0024","-1"]],"a":[]})");
    // The book missed it: nothing of it is applied, and the book is asked afresh at once.
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{Event{OrderBookSnapshot{btc_usdt, 156, {}, {}, 0}}}));
    const auto read = binance_decode_message(R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[],"a":[["5","-0.5"]]})",
                                             symbol_map({}));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), model::ExchangeError::deserialization("depth quantity negative"));
}

// A row of price and quantity zero is no level: the snapshot and the updates that carry one keep
// their other rows and are not refused, and the updates' ids still count, so the book stays in
// sync without a second snapshot. The combined-stream form ("data") is the general reader's; the
// plain form the one-pass reading's: both give the same events.
TEST(BinancePlaceholders, ASnapshotAndUpdatesKeepTheirOtherRowsInEitherReading) {
    const auto combined = [](std::string_view text) {
        return R"({"stream":"btcusdt@depth","data":)" + std::string(text) + "}";
    };
    const std::string spot = R"({"e":"depthUpdate","E":5,"s":"BTCUSDT","U":157,"u":160,)"
                             R"("b":[["0","0"],["0.0024","10"]],"a":[["0.0026","100"],["0.00","0.000"]]})";
    const std::string spot_next = R"({"e":"depthUpdate","E":6,"s":"BTCUSDT","U":161,"u":161,"b":[["0","0"]],"a":[]})";
    const std::string futures = R"({"e":"depthUpdate","E":5,"T":4,"s":"BTCUSDT","U":150,"u":160,"pu":149,)"
                                R"("b":[["0","0"],["0.0024","10"]],"a":[["0.0026","100"],["0.00","0.000"]]})";
    const std::string futures_next =
        R"({"e":"depthUpdate","E":6,"T":6,"s":"BTCUSDT","U":161,"u":161,"pu":160,"b":[["0","0"]],"a":[]})";
    struct Case {
        const char* name;
        MarketKind market;
        std::string update, next;
        bool one_pass;
    };
    const Case cases[] = {
        {"spot, one pass", MarketKind::Spot, spot, spot_next, true},
        {"spot, general reader", MarketKind::Spot, combined(spot), combined(spot_next), false},
        {"futures, one pass", MarketKind::UsdMFutures, futures, futures_next, true},
        {"futures, general reader", MarketKind::UsdMFutures, combined(futures), combined(futures_next), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBinance venue(config_for(c.market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        auto& incoming = venue.streams->connections.back()->incoming;
        venue.rest->reply(200, R"({"lastUpdateId":158,"bids":[["0.0023","5"],["0","0"]],"asks":[["-0","0"]]})");
        incoming.push_back(c.update);
        incoming.push_back(c.next);
        const uint64_t first = c.market == MarketKind::Spot ? 157 : 150;
        EXPECT_EQ(venue.adapter->poll_events(),
                  (std::vector<Event>{
                      Event{OrderBookSnapshot{btc_usdt, 158, {BookLevel{dec("0.0023"), dec("5")}}, {}, 0}},
                      Event{BookDelta{btc_usdt, first, 160, {BookLevel{dec("0.0024"), dec("10")}},
                                      {BookLevel{dec("0.0026"), dec("100")}}, 5}},
                      Event{BookDelta{btc_usdt, 161, 161, {}, {}, 6}}}));
        EXPECT_EQ(venue.rest->sent.size(), 1u);
        EXPECT_EQ(binance_scan_hot_message(c.update, symbol_map({})).has_value(), c.one_pass);
    }
}

TEST_F(BinanceStreams, DepthUpdatesOfMarketsWithoutABookSubscriptionPassUnchanged) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    push(std::string(depth_message));
    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BookDelta);
    EXPECT_TRUE(venue_.rest->sent.empty());
}

TEST_F(BinanceStreams, AnEndedUserDataStreamIsReopenedWithItsKeyAsOnePathSegment) {
    subscribe_all(btc_usdt);
    auto user = std::make_shared<exchanges::testing::ConnectionScript>();
    user->incoming.push_back(std::optional<std::string>(std::string(account_position)));
    user->end();
    BinanceAdapterAccess::give_user_stream(adapter(), std::make_unique<exchanges::testing::ScriptedConnection>(user));
    push(std::string(trade_message));
    venue_.rest->reply(200, R"({"listenKey":"pqia91ma19a5s61cv6a81va65sd099v8a65a1a5s61cv6a81va65sdf19v8a65a1/x y"})");

    auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::BalanceUpdate);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
    const net::HttpRequest& opening = venue_.rest->sent.at(0);
    EXPECT_EQ(opening.method, net::HttpMethod::Post);
    EXPECT_EQ(opening.url, "https://spot.rest.test/api/v3/userDataStream");
    EXPECT_EQ(opening.headers, (net::HeaderList{{"X-MBX-APIKEY", std::string(api_key)}}));
    EXPECT_FALSE(opening.body);
    EXPECT_EQ(latest().url,
              "wss://spot.stream.test:9443/ws/pqia91ma19a5s61cv6a81va65sd099v8a65a1a5s61cv6a81va65sdf19v8a65a1%2Fx%20y");
    EXPECT_EQ(BinanceAdapterAccess::listen_key(adapter()),
              "pqia91ma19a5s61cv6a81va65sd099v8a65a1a5s61cv6a81va65sdf19v8a65a1/x y");
}

TEST_F(BinanceStreams, AFailedUserDataReopeningIsFinal) {
    for (const std::string& body : {std::string(R"({"key":"x"})"), std::string("nope")}) {
        ScriptedBinance futures(config_for(MarketKind::UsdMFutures));
        auto user = std::make_shared<exchanges::testing::ConnectionScript>();
        user->end();
        BinanceAdapterAccess::give_user_stream(*futures.adapter, std::make_unique<exchanges::testing::ScriptedConnection>(user));
        futures.rest->reply(200, body);
        EXPECT_EQ(futures.adapter->poll_events(), std::vector<Event>{disconnected});
        EXPECT_EQ(futures.rest->sent.at(0).url, "https://futures.rest.test/fapi/v1/listenKey");
        EXPECT_FALSE(BinanceAdapterAccess::user_connected(*futures.adapter));
        EXPECT_TRUE(futures.adapter->poll_events().empty());
        EXPECT_EQ(futures.rest->sent.size(), 1u);
    }
}

TEST(BinanceUserData, TheOpeningsRefusalsComeInOrder) {
    ScriptedBinance without_credentials(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(BinanceAdapterAccess::open_user_data(*without_credentials.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials")));
    EXPECT_TRUE(without_credentials.rest->sent.empty());

    ScriptedBinance venue;
    venue.rest->reply(401, R"({"code":-2015,"msg":"Invalid API-key."})")
        .reply(200, R"({"listenKey":7})")
        .reply(200, "{")
        .reply(200, R"({"listenKey":"abc"})");
    EXPECT_EQ(BinanceAdapterAccess::open_user_data(*venue.adapter),
              std::unexpected(model::ExchangeError::authentication_failed("Invalid API-key.")));
    EXPECT_EQ(BinanceAdapterAccess::open_user_data(*venue.adapter),
              std::unexpected(model::ExchangeError::deserialization("missing listenKey")));
    EXPECT_EQ(BinanceAdapterAccess::open_user_data(*venue.adapter),
              std::unexpected(model::ExchangeError::deserialization("EOF while parsing an object at line 1 column 1")));
    ScriptedBinance no_connector(config_for(MarketKind::Spot), test_credentials(), false);
    no_connector.rest->reply(200, R"({"listenKey":"abc"})");
    EXPECT_EQ(BinanceAdapterAccess::open_user_data(*no_connector.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ASSERT_TRUE(BinanceAdapterAccess::open_user_data(*venue.adapter));
    EXPECT_TRUE(BinanceAdapterAccess::user_connected(*venue.adapter));
}

TEST_F(BinanceStreams, TheDerivativePassServesTheRegisteredMarketsOnly) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    BinanceAdapterAccess::register_derivative(adapter(), "BTCUSDT", DerivativeStream::Funding);
    BinanceAdapterAccess::register_derivative(adapter(), "BTCUSDT", DerivativeStream::MarkIndex);
    BinanceAdapterAccess::register_derivative(adapter(), "BTCUSDT", DerivativeStream::Liquidation);
    push(std::string(mark_price_message));
    push(std::string(force_order_message));
    push(R"({"e":"markPriceUpdate","E":1,"s":"ETHUSDT","p":"1","i":"1","r":"1"})");
    push(R"({"e":"markPriceUpdate","E":1,"s":"BTCUSDT","p":"1","i":"x"})");  // no rate, no index
    push(R"({"e":"forceOrder","o":{"s":"BTCUSDT","S":"HOLD","p":"1","q":"1"}})");
    using model::DerivativesEvent;
    EXPECT_EQ(adapter().poll_events(),
              (std::vector<Event>{
                  Event{DerivativesEvent{model::FundingRate{btc_usdt, dec("0.00038167"), dec("11794.15"), 1562305380000}}},
                  Event{DerivativesEvent{model::MarkIndex{btc_usdt, dec("11794.15"), dec("11784.62659091"), 1562305380000}}},
                  Event{DerivativesEvent{model::Liquidation{btc_usdt, model::Side::Sell, dec("9910"), dec("0.014"),
                                                            1568014460893}}}}));
}

// With derivatives watched, each message is still read once: every event comes once, in the
// order of the messages.
TEST_F(BinanceStreams, WatchedDerivativesKeepEveryEventOnceAndInOrder) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    BinanceAdapterAccess::register_derivative(adapter(), "BTCUSDT", DerivativeStream::Liquidation);
    push(std::string(trade_message));
    push(std::string(force_order_message));
    push(R"({"stream":"btcusdt@ticker","data":)" + std::string(ticker_message) + "}");
    push(std::string(mark_price_message));  // funding and mark prices are not watched
    const auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1], (Event{model::DerivativesEvent{model::Liquidation{btc_usdt, model::Side::Sell, dec("9910"),
                                                                          dec("0.014"), 1568014460893}}}));
    EXPECT_EQ(events[2].kind(), model::EventKind::Ticker);
}

TEST_F(BinanceStreams, WithoutRegistrationsDerivativeMessagesGiveNothing) {
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    push(std::string(mark_price_message));
    push(std::string(force_order_message));
    EXPECT_TRUE(adapter().poll_events().empty());
}

}  // namespace binance_streams_test
}  // namespace tarvex::exchanges::binance
