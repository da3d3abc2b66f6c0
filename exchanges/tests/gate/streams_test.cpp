// Construction, the public subscriptions and their texts, the poll with its supervision and the
// resynchronised delta books, and the user-data stream with its signed subscriptions.
#include "gate/fixture.hpp"

namespace tarvex::exchanges::gate {
namespace gate_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

std::string subscription(std::string_view seconds, std::string_view channel, std::string_view payload) {
    return R"({"time":)" + std::string(seconds) + R"(,"channel":")" + std::string(channel) +
           R"(","event":"subscribe","payload":[)" + std::string(payload) + "]}";
}

// printf '%s' 'channel=spot.orders&event=subscribe&time=1709622489' | openssl dgst -sha512 -hmac gate-secret-7b6c5d4e
constexpr std::string_view spot_orders_sign =
    "947da48d190af6fbf23e1d13f23be9f60f78a2da22cf9a371dbcae3b049c92cc90f09ae4826e8b9b6aa4f9147550bb6c4a82e5c43995bb3139c87c5b26a546b0";
// the same over 'channel=spot.balances&event=subscribe&time=1709622489'
constexpr std::string_view spot_balances_sign =
    "0395f552c02727f122273986e0177c4ce06b97678fd049e18950facf0caadd630618ce1b9d30a5d3834ed6ba5cefd351fb4b99241b54e2f9a15c3e43a9d3dceb";
// 'channel=futures.orders&event=subscribe&time=1709622489'
constexpr std::string_view futures_orders_sign =
    "1c5b492b90cc7297a80930f4d103c9daae1c425c6ec6c62e9c3e59cdf6740f6bcd06c21336613d277028eb79258b149590c7be04e82fa193377483203a521d97";
// 'channel=futures.balances&event=subscribe&time=1709622489'
constexpr std::string_view futures_balances_sign =
    "ba55521918957788cd2726c5eef653c7db9f3c92f9ae211f639d1db65c639611b4b5f6a6c8e1800b63db8ac5519992aaf0b267de742960150ef3ab30ce18a41f";

std::string user_subscription(std::string_view channel, std::string_view payload, std::string_view sign) {
    return R"({"time":1709622489,"channel":")" + std::string(channel) + R"(","event":"subscribe","payload":)" +
           std::string(payload) + R"(,"auth":{"method":"api_key","KEY":"gate-test-key-3f2a","SIGN":")" +
           std::string(sign) + R"("}})";
}

TEST(GateConstruction, TheMarketChoosesTheStreamAndNothingIsOpened) {
    ScriptedGate spot;
    EXPECT_EQ(spot.adapter->name(), "gate");
    EXPECT_EQ(GateAdapterAccess::rest_base(*spot.adapter), "https://api.gate.test");
    EXPECT_EQ(GateAdapterAccess::stream_url(*spot.adapter), "wss://ws.spot.gate.test/ws/v4/");
    EXPECT_FALSE(GateAdapterAccess::hedge(*spot.adapter));
    ScriptedGate futures(MarketKind::UsdMFutures, test_credentials(), true, PositionMode::Hedge);
    EXPECT_EQ(GateAdapterAccess::rest_base(*futures.adapter), "https://api.gate.test");
    EXPECT_EQ(GateAdapterAccess::stream_url(*futures.adapter), "wss://ws.futures.gate.test/v4/ws/usdt");
    EXPECT_TRUE(GateAdapterAccess::hedge(*futures.adapter));
    EXPECT_TRUE(spot.rest->sent.empty());
    EXPECT_TRUE(spot.streams->urls.empty());
    EXPECT_EQ(gate_venue().display_name, "Gate");
    const GateEndpoints production;
    EXPECT_EQ(production.rest.url(), "https://api.gateio.ws");
}

// Before: the spot book was asked with its pair alone, a form no client of the venue sends; it
// names its update interval now, as the futures book does beside its depth.
TEST(GateSubscriptions, SpotAndFuturesChannelsWithTheirPayloads) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(spot.adapter->subscribe_ticker(btc_usdt));
    ASSERT_EQ(spot.streams->connections.size(), 1u);
    EXPECT_EQ(spot.streams->urls, std::vector<std::string>{"wss://ws.spot.gate.test/ws/v4/"});
    const std::vector<std::string> spot_texts{subscription(test_seconds, "spot.trades", R"("BTC_USDT")"),
                                              subscription(test_seconds, "spot.order_book_update", R"("BTC_USDT","100ms")"),
                                              subscription(test_seconds, "spot.tickers", R"("BTC_USDT")")};
    EXPECT_EQ(spot.streams->connections[0]->sent, spot_texts);
    EXPECT_EQ(GateAdapterAccess::subscriptions(*spot.adapter),
              (std::vector<std::string>{"spot.trades BTC_USDT", "spot.order_book_update BTC_USDT", "spot.tickers BTC_USDT"}));
    EXPECT_EQ(GateAdapterAccess::symbols(*spot.adapter),
              (std::vector<std::pair<std::string, model::Symbol>>{{"BTC_USDT", btc_usdt}}));

    ScriptedGate futures(MarketKind::UsdMFutures);
    ASSERT_TRUE(futures.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(futures.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(futures.adapter->subscribe_ticker(btc_usdt));
    EXPECT_EQ(futures.streams->urls, std::vector<std::string>{"wss://ws.futures.gate.test/v4/ws/usdt"});
    EXPECT_EQ(futures.streams->connections.at(0)->sent,
              (std::vector<std::string>{subscription(test_seconds, "futures.trades", R"("BTC_USDT")"),
                                        subscription(test_seconds, "futures.order_book_update", R"("BTC_USDT","100ms","20")"),
                                        subscription(test_seconds, "futures.tickers", R"("BTC_USDT")")}));
}

// The venue documents no message rate: through the stream's queue every text leaves at once, as
// written, one market to a request, however many are subscribed in one tick.
TEST(GateSubscriptions, WithoutARateEveryTextLeavesAtOnceAsWritten) {
    ScriptedGate spot;
    for (int i = 0; i < 40; ++i) {
        const model::Symbol market{"M" + std::to_string(i), "USDT"};
        ASSERT_TRUE(spot.adapter->subscribe_trades(market));
        ASSERT_TRUE(spot.adapter->subscribe_order_book(market));
        ASSERT_TRUE(spot.adapter->subscribe_ticker(market));
    }
    const auto& sent = spot.streams->connections.at(0)->sent;
    ASSERT_EQ(sent.size(), 120u);
    EXPECT_EQ(sent[117], subscription(test_seconds, "spot.trades", R"("M39_USDT")"));
    EXPECT_EQ(sent[119], subscription(test_seconds, "spot.tickers", R"("M39_USDT")"));
}

TEST(GateSubscriptions, AMarketTextIsEscapedInsideItsString) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_trades(model::Symbol{"A\"B", "C"}));
    EXPECT_EQ(spot.streams->connections.at(0)->sent.at(0), subscription(test_seconds, "spot.trades", R"("A\"B_C")"));
}

// Before: every text was remembered, and one sent in another second twice, so a reconnection
// subscribed the channel twice. Now the channel is remembered once, however often it is
// subscribed, and restored once, at the time of the new connection.
TEST(GateSubscriptions, AChannelSubscribedAgainIsRememberedOnce) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_trades(btc_usdt));
    *spot.clock_ms += 500;
    ASSERT_TRUE(spot.adapter->subscribe_trades(btc_usdt));
    *spot.clock_ms += 1000;
    ASSERT_TRUE(spot.adapter->subscribe_trades(btc_usdt));
    EXPECT_EQ(spot.streams->connections.at(0)->sent.size(), 3u);
    EXPECT_EQ(GateAdapterAccess::subscriptions(*spot.adapter), std::vector<std::string>{"spot.trades BTC_USDT"});
    spot.streams->connections[0]->incoming.push_back(std::string(spot_trade_ms_message));
    spot.streams->connections[0]->end();
    EXPECT_EQ(spot.adapter->poll_events().size(), 3u);
    EXPECT_EQ(spot.streams->connections.at(1)->sent,
              std::vector<std::string>{subscription("1709622490", "spot.trades", R"("BTC_USDT")")});
}

TEST(GateSubscriptions, RefusalsAndAMissingConnector) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedGate venue(market);
        const model::ExchangeError refused = failure_of(venue.adapter->subscribe_trades(btc_usdt));
        ASSERT_NE(refused.get_if<model::ExchangeError::Exchange>(), nullptr);
        EXPECT_EQ(refused.get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        EXPECT_TRUE(venue.streams->urls.empty());
    }
    ScriptedGate bare(MarketKind::Spot, test_credentials(), false);
    EXPECT_EQ(failure_of(bare.adapter->subscribe_ticker(btc_usdt)), model::ExchangeError::not_connected());
    EXPECT_TRUE(GateAdapterAccess::subscriptions(*bare.adapter).empty());
    EXPECT_TRUE(GateAdapterAccess::symbols(*bare.adapter).empty());
}

// Before: an Unsubscribe sent nothing, and every text ever sent was restored. The venue is sent
// the unsubscription of each of the market's channels, with the payload it was subscribed with,
// its book is no longer repaired, and a new connection restores only the markets still
// subscribed.
TEST(GateSubscriptions, AnUnsubscribeTellsTheVenueAndLeavesTheMarketBehind) {
    const model::Symbol eth_usdt{"ETH", "USDT"};
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        const bool spot = market == MarketKind::Spot;
        SCOPED_TRACE(spot ? "spot" : "futures");
        ScriptedGate venue(market);
        for (const model::Symbol& symbol : {btc_usdt, eth_usdt}) {
            ASSERT_TRUE(venue.adapter->subscribe_trades(symbol));
            ASSERT_TRUE(venue.adapter->subscribe_order_book(symbol));
            ASSERT_TRUE(venue.adapter->subscribe_ticker(symbol));
        }
        venue.adapter->unsubscribe(btc_usdt);
        const auto text = [&](std::string_view event, std::string_view channel, std::string_view payload) {
            return R"({"time":1709622489,"channel":")" + std::string(spot ? "spot." : "futures.") + std::string(channel) +
                   R"(","event":")" + std::string(event) + R"(","payload":[)" + std::string(payload) + "]}";
        };
        const std::string book_payload = spot ? R"("BTC_USDT","100ms")" : R"("BTC_USDT","100ms","20")";
        const auto& sent = venue.streams->connections.at(0)->sent;
        ASSERT_EQ(sent.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.end()),
                  (std::vector<std::string>{text("unsubscribe", "trades", R"("BTC_USDT")"),
                                            text("unsubscribe", "order_book_update", book_payload),
                                            text("unsubscribe", "tickers", R"("BTC_USDT")")}));
        EXPECT_EQ(GateAdapterAccess::subscriptions(*venue.adapter).size(), 3u);

        // A refused update of its book asks no REST book; the other market's books are in step.
        venue.streams->connections[0]->incoming.push_back(
            spot ? R"({"channel":"spot.order_book_update","event":"update","result":{"s":"BTC_USDT","U":1,"u":1,"b":[["-5","1"]],"a":[]}})"
                 : R"({"channel":"futures.order_book_update","event":"update","result":{"s":"BTC_USDT","U":1,"u":1,"b":[{"p":"-5","s":1}],"a":[]}})");
        EXPECT_TRUE(venue.adapter->poll_events().empty());
        EXPECT_TRUE(venue.rest->sent.empty());
        venue.streams->connections[0]->end();
        venue.adapter->poll_events();
        const std::string eth_book_payload = spot ? R"("ETH_USDT","100ms")" : R"("ETH_USDT","100ms","20")";
        EXPECT_EQ(venue.streams->connections.at(1)->sent,
                  (std::vector<std::string>{text("subscribe", "trades", R"("ETH_USDT")"),
                                            text("subscribe", "order_book_update", eth_book_payload),
                                            text("subscribe", "tickers", R"("ETH_USDT")")}));
    }
}

TEST(GatePoll, NothingToPollAndUnreadableTextsBetweenTrades) {
    ScriptedGate spot;
    EXPECT_TRUE(spot.adapter->poll_events().empty());
    ASSERT_TRUE(spot.adapter->subscribe_trades(btc_usdt));
    auto& incoming = spot.streams->connections.at(0)->incoming;
    incoming.push_back(std::string(spot_trade_ms_message));
    incoming.push_back(std::string("not json"));
    incoming.push_back(std::string(R"({"time":1,"channel":"spot.trades","event":"subscribe","result":{"status":"success"}})"));
    incoming.push_back(std::string(spot_trade_ms_message));
    const auto events = spot.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1], events[0]);
}

// The venue ends a connection on which neither side sent anything for a minute: after 30 s of
// nothing either way the adapter sends its market's ping, timed in whole seconds, and the pong
// that answers it is no event, no fault of a book and no reason to ask anything again.
TEST(GateKeepAlive, APingGoesOutAfterHalfAMinuteOfNothingEitherWayAndItsPongIsNoFault) {
    for (const MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        const bool spot = market == MarketKind::Spot;
        ScriptedGate gate(market);
        ASSERT_TRUE(gate.adapter->subscribe_order_book(btc_usdt));
        auto& connection = *gate.streams->connections.at(0);
        const auto poll_at = [&](uint64_t seconds_on) {
            *gate.clock_ms = test_clock_ms + seconds_on * 1'000;
            return gate.adapter->poll_events();
        };
        const auto ping = [&](uint64_t seconds_on) {
            return R"({"time":)" + std::to_string(test_clock_ms / 1'000 + seconds_on) + R"(,"channel":")" +
                   (spot ? "spot" : "futures") + R"(.ping"})";
        };
        EXPECT_TRUE(poll_at(29).empty());
        EXPECT_EQ(connection.sent.size(), 1u);
        EXPECT_TRUE(poll_at(30).empty());
        ASSERT_EQ(connection.sent.size(), 2u);
        EXPECT_EQ(connection.sent.back(), ping(30));
        // What the venue sends starts the wait again.
        const std::string pong = std::string(R"({"time":1709622519,"time_ms":1709622519012,"channel":")") +
                                 (spot ? "spot" : "futures") + R"(.pong","event":"","result":null})";
        connection.incoming.push_back(pong);
        EXPECT_TRUE(poll_at(45).empty());
        EXPECT_TRUE(poll_at(74).empty());
        EXPECT_EQ(connection.sent.size(), 2u);
        EXPECT_TRUE(poll_at(75).empty());
        ASSERT_EQ(connection.sent.size(), 3u);
        EXPECT_EQ(connection.sent.back(), ping(75));
        EXPECT_EQ(gate_refused_book(pong, {}), RefusedBook::none());
        EXPECT_EQ(gate.streams->urls.size(), 1u);
        EXPECT_TRUE(gate.rest->sent.empty());
        EXPECT_FALSE(connection.closed_by_close);
    }
}

// Before: a failed reconnection left the stream closed until the next subscription. Now each
// later poll tries again, each failed attempt reported as a drop so the live source's back-off
// grows, until the venue takes the connection, which restores the channels.
TEST(GatePoll, AFailedReconnectionIsTriedAgainAtTheNextPoll) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_ticker(btc_usdt));
    spot.streams->connections[0]->incoming.push_back(std::string(spot_ticker_message));
    spot.streams->connections[0]->end();
    spot.streams->fail_connect = model::ExchangeError::network("down");
    const auto events = spot.adapter->poll_events();
    EXPECT_EQ(events.back(), disconnected);
    EXPECT_EQ(spot.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_EQ(spot.streams->urls.size(), 3u);
    spot.streams->fail_connect.reset();
    EXPECT_EQ(spot.adapter->poll_events(), std::vector<Event>{reconnected});
    EXPECT_EQ(spot.streams->connections.back()->sent,
              std::vector<std::string>{subscription(test_seconds, "spot.tickers", R"("BTC_USDT")")});
}

TEST(GateBooks, FuturesDeltasFollowTheirSnapshotAndThoseItCoversAreDropped) {
    ScriptedGate futures(MarketKind::UsdMFutures);
    ASSERT_TRUE(futures.adapter->subscribe_order_book(btc_usdt));
    futures.reply(R"({"id":2517661105,"bids":[{"p":"54600","s":7}],"asks":[]})");
    const auto delta = [](std::string_view first, std::string_view last) {
        return R"({"event":"update","channel":"futures.order_book_update","result":{"s":"BTC_USDT","U":)" +
               std::string(first) + R"(,"u":)" + std::string(last) + R"(,"b":[{"p":"1","s":2}],"a":[],"t":5}})";
    };
    auto& incoming = futures.streams->connections.at(0)->incoming;
    incoming.push_back(delta("2517661100", "2517661104"));  // older than the snapshot
    incoming.push_back(delta("2517661104", "2517661105"));  // up to it: covered
    incoming.push_back(delta("2517661106", "2517661110"));
    const auto events = futures.adapter->poll_events();
    const model::BookLevel level{dec("1"), dec("2")};
    EXPECT_EQ(events, (std::vector<Event>{
                          Event{model::OrderBookSnapshot{btc_usdt, 2517661105, {{dec("54600"), dec("7")}}, {}, 0}},
                          Event{model::BookDelta{btc_usdt, 2517661106, 2517661110, {level}, {}, 5}}}));
    // Before: the book was asked without its id, so the deltas it held were applied again.
    EXPECT_EQ(futures.rest->sent.at(0).url,
              "https://api.gate.test/api/v4/futures/usdt/order_book?contract=BTC_USDT&limit=20&with_id=true");

    // After a reconnection the next delta brings a fresh snapshot along.
    futures.streams->connections[0]->end();
    EXPECT_EQ(futures.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    futures.reply(R"({"id":2517661200,"bids":[],"asks":[]})");
    futures.streams->connections.at(1)->incoming.push_back(delta("2517661201", "2517661202"));
    EXPECT_EQ(futures.adapter->poll_events(),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 2517661200, {}, {}, 0}},
                                  Event{model::BookDelta{btc_usdt, 2517661201, 2517661202, {level}, {}, 5}}}));
}

// Before: the spot book was asked without its id, its "update" being a time, so every delta
// was applied onto it, those it already held too. Asked with it, it holds the deltas up to its
// id, as the futures book does; a reply without one still keeps every delta.
TEST(GateBooks, SpotDeltasFollowTheirSnapshotAndThoseItCoversAreDropped) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_order_book(btc_usdt));
    spot.reply(R"({"id":48776303,"current":1606294781236,"update":1606294781000,"bids":[["19000","1"]],"asks":[]})");
    const auto delta = [](uint64_t first, uint64_t last) {
        return R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294781123,"e":"depthUpdate","E":1606294781,"s":"BTC_USDT","U":)" +
               std::to_string(first) + R"(,"u":)" + std::to_string(last) + R"(,"b":[["19137.74","0.0001"]],"a":[]}})";
    };
    auto& incoming = spot.streams->connections.at(0)->incoming;
    incoming.push_back(delta(48776301, 48776303));  // up to the snapshot's id: held already
    incoming.push_back(std::string(spot_book_message));  // 48776301 to 48776306: straddles it
    incoming.push_back(delta(48776307, 48776308));
    const auto events = spot.adapter->poll_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (Event{model::OrderBookSnapshot{btc_usdt, 48776303, {{dec("19000"), dec("1")}}, {},
                                                         1606294781000}}));
    EXPECT_EQ(std::get<model::BookDelta>(events[1].value).final_update_id, 48776306u);
    EXPECT_EQ(std::get<model::BookDelta>(events[2].value).final_update_id, 48776308u);
    EXPECT_EQ(spot.rest->sent.at(0).url,
              "https://api.gate.test/api/v4/spot/order_book?currency_pair=BTC_USDT&limit=100&with_id=true");

    // A reply without an id tells nothing of the deltas it holds: the one in hand is kept.
    ScriptedGate bare;
    ASSERT_TRUE(bare.adapter->subscribe_order_book(btc_usdt));
    bare.reply(R"({"update":1606294781000,"bids":[["19000","1"]],"asks":[]})");
    bare.streams->connections.at(0)->incoming.push_back(delta(48776301, 48776303));
    const auto kept = bare.adapter->poll_events();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::get<model::OrderBookSnapshot>(kept[0].value).last_update_id, 0u);
    EXPECT_EQ(std::get<model::BookDelta>(kept[1].value).final_update_id, 48776303u);
}

// A row of price and size zero is no level: the snapshot and the deltas that carry one keep
// their other rows and are not refused, and the deltas' ids still count, so the book stays in
// sync without a second snapshot. The futures deltas with "result" before "channel" are the
// general reader's, in their usual form the one-pass reading's: both give the same events. The
// spot deltas have the general reader only.
TEST(GatePlaceholders, ASnapshotAndDeltasKeepTheirOtherRowsInEitherReading) {
    const auto spot_delta = [](uint64_t first, uint64_t last, std::string_view bids, std::string_view asks) {
        return R"({"time":1606294781,"channel":"spot.order_book_update","event":"update","result":{"t":7,"s":"BTC_USDT","U":)" +
               std::to_string(first) + R"(,"u":)" + std::to_string(last) + R"(,"b":)" + std::string(bids) +
               R"(,"a":)" + std::string(asks) + "}}";
    };
    const auto futures_delta = [](uint64_t first, uint64_t last, std::string_view bids, std::string_view asks,
                                  bool result_first) {
        const std::string channel = R"("channel":"futures.order_book_update")";
        const std::string result = R"("result":{"t":7,"s":"BTC_USDT","U":)" + std::to_string(first) + R"(,"u":)" +
                                   std::to_string(last) + R"(,"b":)" + std::string(bids) + R"(,"a":)" +
                                   std::string(asks) + "}";
        return R"({"event":"update",)" + (result_first ? result + "," + channel : channel + "," + result) + "}";
    };
    struct Case {
        const char* name;
        MarketKind market;
        std::string snapshot, delta, next;
        bool one_pass;
    };
    const std::string spot_snapshot = R"({"id":100,"update":1606294781000,"bids":[["0","0"],["19000","1"]],"asks":[["0","0"]]})";
    const std::string futures_snapshot = R"({"id":100,"bids":[{"p":"0","s":0},{"p":"19000","s":1}],"asks":[{"p":"0","s":"0"}]})";
    const Case cases[] = {
        {"spot", MarketKind::Spot, spot_snapshot,
         spot_delta(101, 103, R"([["0","0"],["19137.74","2"]])", R"([["19137.75","3"],["0.0","0"]])"),
         spot_delta(104, 104, R"([["0","0"]])", "[]"), false},
        {"futures, one pass", MarketKind::UsdMFutures, futures_snapshot,
         futures_delta(101, 103, R"([{"p":"0","s":0},{"p":"19137.74","s":2}])", R"([{"p":"19137.75","s":3},{"p":"0.0","s":"0"}])", false),
         futures_delta(104, 104, R"([{"p":"0","s":0}])", "[]", false), true},
        {"futures, general reader", MarketKind::UsdMFutures, futures_snapshot,
         futures_delta(101, 103, R"([{"p":"0","s":0},{"p":"19137.74","s":2}])", R"([{"p":"19137.75","s":3},{"p":"0.0","s":"0"}])", true),
         futures_delta(104, 104, R"([{"p":"0","s":0}])", "[]", true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedGate venue(c.market);
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
        venue.reply(c.snapshot);
        auto& incoming = venue.streams->connections.at(0)->incoming;
        incoming.push_back(c.delta);
        incoming.push_back(c.next);
        const int64_t snapshot_time = c.market == MarketKind::Spot ? 1606294781000 : 0;
        EXPECT_EQ(venue.adapter->poll_events(),
                  (std::vector<Event>{
                      Event{model::OrderBookSnapshot{btc_usdt, 100, {{dec("19000"), dec("1")}}, {}, snapshot_time}},
                      Event{model::BookDelta{btc_usdt, 101, 103, {{dec("19137.74"), dec("2")}}, {{dec("19137.75"), dec("3")}}, 7}},
                      Event{model::BookDelta{btc_usdt, 104, 104, {}, {}, 7}}}));
        EXPECT_EQ(venue.rest->sent.size(), 1u);
        EXPECT_EQ(gate_scan_hot_message(c.delta, symbol_map({{"BTC_USDT", btc_usdt}})).has_value(), c.one_pass);
    }
}

// The snapshot a poll fetches goes once within the short deadline a poll can wait for; the
// same book asked for directly is an ordinary request.
TEST(GateBooks, ThePollSnapshotIsSentOnceWithinThePollDeadline) {
    ScriptedGate spot;
    ASSERT_TRUE(spot.adapter->subscribe_order_book(btc_usdt));
    spot.reply(R"({"update":1606294781000,"bids":[],"asks":[]})");
    spot.streams->connections.at(0)->incoming.push_back(std::string(spot_book_message));
    ASSERT_EQ(spot.adapter->poll_events().size(), 2u);
    ASSERT_EQ(spot.rest->sent.size(), 1u);
    EXPECT_FALSE(spot.rest->sent[0].resend);
    EXPECT_EQ(spot.rest->sent[0].deadline, net::Duration::from_secs(3));

    spot.reply(R"({"update":1,"bids":[],"asks":[]})");
    ASSERT_TRUE(spot.adapter->order_book(btc_usdt, 5));
    ASSERT_EQ(spot.rest->sent.size(), 2u);
    EXPECT_TRUE(spot.rest->sent[1].resend);
    EXPECT_FALSE(spot.rest->sent[1].deadline);
}

TEST(GateUserData, TheSpotStreamSubscribesOrdersAndBalancesSigned) {
    ScriptedGate spot;
    ASSERT_TRUE(GateAdapterAccess::open_private(*spot.adapter));
    EXPECT_EQ(spot.streams->urls, std::vector<std::string>{"wss://ws.spot.gate.test/ws/v4/"});
    EXPECT_EQ(spot.streams->connections.at(0)->sent,
              (std::vector<std::string>{user_subscription("spot.orders", R"(["!all"])", spot_orders_sign),
                                        user_subscription("spot.balances", "[]", spot_balances_sign)}));
    EXPECT_TRUE(spot.rest->sent.empty());
    spot.streams->connections[0]->incoming.push_back(
        R"({"event":"update","channel":"spot.balances","result":[{"currency":"USDT","total":"10","available":"7"}]})");
    EXPECT_EQ(spot.adapter->poll_events(),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("7"), dec("3")}}}}));

    // A dropped user-data stream is opened again, with its subscriptions.
    spot.streams->connections[0]->end();
    EXPECT_EQ(spot.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(spot.streams->connections.at(1)->sent.size(), 2u);
    // A failed restart is final.
    spot.streams->connections[1]->end();
    spot.streams->fail_connect = model::ExchangeError::network("down");
    EXPECT_EQ(spot.adapter->poll_events(), std::vector<Event>{disconnected});
    EXPECT_FALSE(GateAdapterAccess::private_connected(*spot.adapter));
    EXPECT_TRUE(spot.adapter->poll_events().empty());
}

TEST(GateUserData, TheFuturesStreamAsksTheUserIdOnce) {
    ScriptedGate futures(MarketKind::UsdMFutures);
    futures.reply(R"({"user":12345,"currency":"USDT","total":"1"})");
    ASSERT_TRUE(GateAdapterAccess::open_private(*futures.adapter));
    EXPECT_EQ(GateAdapterAccess::futures_user_id(*futures.adapter), "12345");
    EXPECT_EQ(futures.streams->connections.at(0)->sent,
              (std::vector<std::string>{user_subscription("futures.orders", R"(["12345","!all"])", futures_orders_sign),
                                        user_subscription("futures.balances", R"(["12345"])", futures_balances_sign)}));
    ASSERT_EQ(futures.rest->sent.size(), 1u);
    EXPECT_EQ(futures.rest->sent[0].url, "https://api.gate.test/api/v4/futures/usdt/accounts");
    ASSERT_TRUE(GateAdapterAccess::open_private(*futures.adapter));
    EXPECT_EQ(futures.rest->sent.size(), 1u);

    ScriptedGate text_id(MarketKind::UsdMFutures);
    text_id.reply(R"({"user":"u\"1"})");
    ASSERT_TRUE(GateAdapterAccess::open_private(*text_id.adapter));
    EXPECT_NE(text_id.streams->connections.at(0)->sent.at(1).find(R"("payload":["u\"1"])"), std::string::npos);

    ScriptedGate no_user(MarketKind::UsdMFutures);
    no_user.reply(R"({"currency":"USDT"})");
    EXPECT_EQ(failure_of(GateAdapterAccess::open_private(*no_user.adapter)),
              model::ExchangeError::deserialization("futures account has no user id"));
    EXPECT_FALSE(GateAdapterAccess::futures_user_id(*no_user.adapter));
    EXPECT_TRUE(no_user.streams->urls.empty());

    ScriptedGate bare(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(failure_of(GateAdapterAccess::open_private(*bare.adapter)),
              model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
}

}  // namespace gate_streams_test
}  // namespace tarvex::exchanges::gate
