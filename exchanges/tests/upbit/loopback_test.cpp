// The adapter over the real transport chain against the loopback venue: what reaches the venue's
// REST service byte for byte (methods, targets, JSON bodies, the token and content headers), and
// the stream over TLS in binary and gzip frames, with its repair by the whole set.
#include "upbit/fixture.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_loopback_test {

using model::Event;
using model::MarketKind;
using net::testing::ReceivedFrame;
using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;
using namespace testing;

// Held as whole events so that a polled list can be compared with == and checked for kind and
// order at once.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// The connection's whole set of the types given, each with the one code, trades as they happen
// only.
std::string whole_set(std::vector<std::string_view> types) {
    // The ticket is the same text in each set, so frames sent after one, two or three
    // subscriptions differ in their type objects alone.
    std::string text = R"([{"ticket":"tvex-1700000000000"})";
    // Frames are compared as text, so callers must give the types in the order the adapter sends
    // them. {"trade", "orderbook"} gives the ticket, the trade object with isOnlyRealtime, the
    // orderbook object without it, then the format object.
    for (std::string_view type : types)
        text += R"(,{"type":")" + std::string(type) + R"(","codes":["KRW-BTC"])" + (type == "trade" ? R"(,"isOnlyRealtime":true})" : "}");
    return text + R"(,{"format":"DEFAULT"}])";
}

// Googletest builds the fixture anew for each test, so routes, recorded requests and connections
// start afresh. The adapters are locals of the test bodies and are destroyed before the venue they
// talk to.
class UpbitLoopback : public ::testing::Test {
protected:
    // The defaults give a spot adapter that can sign; the refusal test passes another market, or
    // nullopt for an adapter without credentials.
    std::unique_ptr<UpbitAdapter> adapter(MarketKind market = MarketKind::Spot,
                                          std::optional<Credentials> credentials = test_credentials()) {
        // The clock is a constant, which makes the first token predictable enough to be compared
        // in full.
        return std::make_unique<UpbitAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_clock_ms; }),
                                              config_for(market), std::move(credentials));
    }

    LoopbackVenue venue_;
};

TEST_F(UpbitLoopback, TradingReachesTheVenueWithExactTargetsBodiesAndHeaders) {
    venue_.route("POST", "/v1/orders", std::string(order_reply));
    venue_.route("DELETE", "/v1/order", std::string(order_reply));
    venue_.route("GET", "/v1/order", std::string(order_reply));
    venue_.route("GET", "/v1/orders/open", "[" + std::string(order_reply) + "]");
    venue_.route("GET", "/v1/accounts", R"([{"currency":"KRW","balance":"1","locked":"0"}])");
    auto upbit = adapter();
    // The side is left at its default, which the expected body shows as "bid".
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    // The trailing zeros are deliberate: 1.500 must reach the venue as "1.5".
    limit.quantity = dec("1.500");
    limit.price = dec("100");
    // These five calls run in the same order as the rows of `expected`, because the recorded
    // requests are matched to them by position.
    ASSERT_TRUE(upbit->place_order(limit));
    ASSERT_TRUE(upbit->cancel_order(btc_krw, order_uuid));
    ASSERT_TRUE(upbit->query_order(btc_krw, order_uuid));
    ASSERT_EQ(upbit->open_orders(btc_krw)->size(), 1u);
    ASSERT_EQ(upbit->balances()->size(), 1u);

    using Headers = std::vector<std::pair<std::string, std::string>>;
    const std::string uuid = "uuid=" + std::string(order_uuid);
    const auto requests = venue_.requests();
    ASSERT_EQ(requests.size(), 5u);
    struct Expected {
        std::string method, target, body;
        bool json;
    };
    // The query is compared as sent, so the brackets of states[] must stay unescaped and the
    // parameters must keep this order.
    const std::vector<Expected> expected = {
        {"POST", "/v1/orders", R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1.5","price":"100"})", true},
        {"DELETE", "/v1/order?" + uuid, "", false},
        {"GET", "/v1/order?" + uuid, "", false},
        {"GET", "/v1/orders/open?market=KRW-BTC&states[]=wait&states[]=watch&page=1&limit=100", "", false},
        {"GET", "/v1/accounts", "", false},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReceivedRequest& r = requests[i];
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.target, expected[i].target);
        EXPECT_EQ(r.body, expected[i].body);
        const Headers headers = exchanges::testing::adapter_headers(r);
        // An assertion rather than an expectation, since front() on an empty vector is undefined.
        ASSERT_FALSE(headers.empty()) << r.target;
        EXPECT_EQ(headers.front().first, "authorization");
        // Just the first part of the token, up to its dot, is checked here; the full token is
        // compared for the first request, after the loop.
        EXPECT_TRUE(headers.front().second.starts_with("Bearer eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.")) << r.target;
        // A request without a body must carry no Content-Type at all, hence the empty list.
        EXPECT_EQ(r.values_of("Content-Type"),
                  expected[i].json ? std::vector<std::string>{"application/json; charset=utf-8"} : std::vector<std::string>{});
        // The secret signs the token and must not leak into the target.
        EXPECT_EQ(r.target.find(api_secret), std::string::npos);
    }
    // The first request took the nonce of the clock, so its token is the openssl vector.
    EXPECT_EQ(requests[0].values_of("Authorization"), std::vector<std::string>{bearer(limit_token)});
}

TEST_F(UpbitLoopback, TheBackfillAsksThePathAndQueryAndGivesCandlesOldestFirst) {
    venue_.route("GET", "/v1/candles/minutes/60",
                 R"([{"market":"KRW-BTC","candle_date_time_utc":"2023-11-14T23:00:00","timestamp":1700003599123,"opening_price":2,"high_price":3,"low_price":1,"trade_price":2.5,"candle_acc_trade_volume":4},)"
                 R"({"market":"KRW-BTC","candle_date_time_utc":"2023-11-14T22:00:00","timestamp":1700002799000,"opening_price":1,"high_price":2,"low_price":1,"trade_price":2,"candle_acc_trade_volume":1}])");
    auto upbit = adapter();
    auto candles = upbit->candles(btc_krw, "1h", 2);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), 2u);
    // The rows came newest first, so index 0 is the second row: 2023-11-14T22:00:00 is
    // 1699999200000. That row's "timestamp", 1700002799000, lies near the end of the hour and must
    // not be taken for the start.
    EXPECT_EQ((*candles)[0].timestamp, 1699999200000);
    EXPECT_EQ((*candles)[1].timestamp, 1700002800000);
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests()[0].target, "/v1/candles/minutes/60?market=KRW-BTC&count=2");
    // Candles are public, so the request goes unsigned although this adapter holds credentials.
    EXPECT_TRUE(venue_.requests()[0].values_of("Authorization").empty());
    // An interval without its own path is refused before the transport is used, so the request
    // count stays at 1.
    EXPECT_FALSE(upbit->candles(btc_krw, "2h", 2));
    EXPECT_EQ(venue_.requests().size(), 1u);
}

TEST_F(UpbitLoopback, TheStreamTakesBinaryAndGzipFramesAndIsRepairedWithTheWholeSet) {
    auto upbit = adapter();
    // The order of these three calls fixes the order of the types in the expected frames.
    ASSERT_TRUE(upbit->subscribe_trades(btc_krw));
    ASSERT_TRUE(upbit->subscribe_order_book(btc_krw));
    ASSERT_TRUE(upbit->subscribe_ticker(btc_krw));
    // Each subscription sends the whole set, which replaces the one before at the venue.
    const ReceivedFrame all{ReceivedFrame::Kind::Text, whole_set({"trade", "orderbook", "ticker"})};
    const std::vector<ReceivedFrame> texts{{ReceivedFrame::Kind::Text, whole_set({"trade"})},
                                           {ReceivedFrame::Kind::Text, whole_set({"trade", "orderbook"})}, all};
    // The frames cross a real connection, so the test waits for them to arrive before reading the
    // record.
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    // A single upgrade shows that the three subscriptions share one connection.
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/websocket/v1"});
    venue_.ws.push_binary(std::string(trade_message));
    venue_.ws.push_gzip(orderbook_message);
    venue_.ws.push_binary(std::string(ticker_message));
    auto events = exchanges::testing::poll_until(*upbit, 3);
    ASSERT_EQ(events.size(), 3u);
    // Decoding the plain text directly gives the expected event, so the frame kind, binary or
    // gzip, must make no difference.
    EXPECT_EQ(events[0], upbit_decode_message(trade_message));
    EXPECT_EQ(events[1], upbit_decode_message(orderbook_message));
    EXPECT_EQ(events[2], upbit_decode_message(ticker_message));

    venue_.ws.drop_connection();
    // No call here asks for the reconnect: polling the adapter is enough to bring out both events,
    // the loss first.
    events = exchanges::testing::poll_until(*upbit, 2);
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // The repair sends one frame with the three types together, not a replay of the three growing
    // sets.
    EXPECT_EQ(venue_.ws.frames(1), std::vector<ReceivedFrame>{all});
    // A message after the repair shows that the new connection feeds the same event queue.
    venue_.ws.push_binary(std::string(orderbook_message));
    events = exchanges::testing::poll_until(*upbit, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], upbit_decode_message(orderbook_message));
}

TEST_F(UpbitLoopback, RefusalsSendNothing) {
    // The elements of an initializer list are const, so the unique_ptrs cannot be moved out and
    // are bound by reference; the list lives until the loop ends.
    for (auto& refused : {adapter(MarketKind::UsdMFutures), adapter(MarketKind::Margin), adapter(MarketKind::Spot, std::nullopt)}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->cancel_order(btc_krw, "1"));
    }
    auto futures = adapter(MarketKind::UsdMFutures);
    // "1m" is an interval the venue has, so the refusal comes from the market and not from the
    // width.
    EXPECT_FALSE(futures->candles(btc_krw, "1m", 1));
    EXPECT_FALSE(futures->subscribe_trades(btc_krw));
    EXPECT_TRUE(venue_.requests().empty());
    // The refused subscription must not even open a stream.
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

}  // namespace upbit_loopback_test
}  // namespace tarvex::exchanges::upbit
