// The adapter over the real transport chain against the loopback venue: what reaches the
// venue's REST service byte for byte, and the stream over TLS.
#include <algorithm>
#include <cctype>

#include "binance/fixture.hpp"
#include "support/book_replica.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::binance {
namespace binance_loopback_test {

using exchanges::testing::BookReplica;
using model::BookLevel;
using model::Event;
using model::MarketKind;
using net::testing::ReceivedRequest;
using namespace testing;

// The framework builds a new fixture for each test, so routes and recorded requests start empty.
// The request counts below depend on that.
class BinanceLoopback : public ::testing::Test {
protected:
    // The clock stands still at 42, which is why the signed targets below end in timestamp=42 and
    // why a signature can be written down as a constant. Tests that need time to pass build their
    // adapter with a clock of their own.
    std::unique_ptr<BinanceAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<BinanceAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return uint64_t{42}; }),
                                                config_for(market), std::move(credentials));
    }

    // The one request of the method and path, checked for what a signed request carries and nothing else.
    ReceivedRequest signed_request(std::string_view method, std::string_view path) {
        std::vector<ReceivedRequest> requests;
        // The method has to be compared too, because placing, cancelling and querying an order
        // share one path and differ only in it.
        for (ReceivedRequest& r : venue_.requests_to(path))
            if (r.method == method) requests.push_back(std::move(r));
        // Exactly one request may match, so a test can check a given method and path only once,
        // before it repeats that call. The assertion is not a fatal one because a function that
        // returns a value cannot use ASSERT; the next line covers the empty case.
        EXPECT_EQ(requests.size(), 1u) << method << " " << path;
        if (requests.empty()) return {};
        const ReceivedRequest& r = requests.back();
        EXPECT_EQ(r.method, method);
        // Comparing the whole list demands the key header exactly once, with the fixture's key as
        // its value.
        EXPECT_EQ(r.values_of("X-MBX-APIKEY"), std::vector<std::string>{std::string(api_key)});
        // The parameters and the signature travel in the query string, even for POST.
        EXPECT_TRUE(r.body.empty());
        // Beside the key only what the HTTP client itself writes on every request.
        std::vector<std::string> names;
        for (const auto& [name, value] : r.headers) {
            // Header names ignore case, so they are compared in lower case. The cast to unsigned
            // char is needed because tolower is undefined for negative values other than EOF.
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.push_back(lower);
        }
        // Sorting makes the check independent of the order in which headers were written. Repeated
        // names stay in the list, so a second accept header would give four names and fail.
        std::ranges::sort(names);
        EXPECT_EQ(names, (std::vector<std::string>{"accept", "host", "x-mbx-apikey"}));
        return r;
    }

    // The adapters are local to each test body, so they are destroyed before this member and never
    // outlive the venue they talk to.
    LoopbackVenue venue_;
};

// printf '%s' 'symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=0.5&price=20000&timeInForce=GTC&recvWindow=5000&timestamp=42' |
//   openssl dgst -sha256 -hmac "$SECRET"   ($SECRET is api_secret of the fixture)
constexpr std::string_view place_signature = "3c5cd080ec757604088890515aecab997c2c2384b4722f1392f65725add1241e";

// Three routes share one path and are told apart by method. Only the placed order is compared
// whole, signature included; the other targets are compared up to "signature=", which fixes the
// order of their parameters.
TEST_F(BinanceLoopback, SpotTradingReachesTheVenueWithExactTargetsAndOneHeader) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("POST", "/api/v3/order", std::string(spot_order_reply));
    venue_.route("DELETE", "/api/v3/order", std::string(spot_cancel_reply));
    venue_.route("GET", "/api/v3/order", std::string(spot_order_reply));
    venue_.route("GET", "/api/v3/openOrders", "[" + std::string(spot_order_reply) + "]");
    venue_.route("GET", "/api/v3/account", std::string(account_reply));

    OrderRequest order;
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::Limit;
    // The trailing zeros are deliberate: 0.50 must leave as 0.5 and 20000.00 as 20000. The
    // signature covers the exact text, so another spelling of the same number would change it.
    order.quantity = dec("0.50");
    order.price = dec("20000.00");
    ASSERT_TRUE(spot->place_order(order));
    // The order sets no time in force, yet GTC is sent for the limit order. The signature comes
    // last because it is computed over everything before it in the query.
    EXPECT_EQ(signed_request("POST", "/api/v3/order").target,
              "/api/v3/order?symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=0.5&price=20000&timeInForce=GTC&"
              "recvWindow=5000&timestamp=42&signature=" + std::string(place_signature));
    ASSERT_TRUE(spot->cancel_order(btc_usdt, "28"));
    EXPECT_TRUE(signed_request("DELETE", "/api/v3/order").target.starts_with(
        "/api/v3/order?symbol=BTCUSDT&orderId=28&recvWindow=5000&timestamp=42&signature="));
    ASSERT_TRUE(spot->query_order(btc_usdt, "28"));
    EXPECT_TRUE(signed_request("GET", "/api/v3/order").target.starts_with(
        "/api/v3/order?symbol=BTCUSDT&orderId=28&recvWindow=5000&timestamp=42&signature="));
    // The reply was wrapped in brackets above because this endpoint answers with an array, here of
    // one order.
    ASSERT_EQ(spot->open_orders(btc_usdt)->size(), 1u);
    EXPECT_TRUE(signed_request("GET", "/api/v3/openOrders").target.starts_with(
        "/api/v3/openOrders?symbol=BTCUSDT&recvWindow=5000&timestamp=42&signature="));
    ASSERT_EQ(spot->balances()->size(), 2u);
    EXPECT_TRUE(signed_request("GET", "/api/v3/account").target.starts_with(
        "/api/v3/account?recvWindow=5000&timestamp=42&signature="));
}

// Open orders on futures come from two endpoints, the plain and the algo one, so both need a route
// even though both answer with an empty list.
TEST_F(BinanceLoopback, FuturesTradingReachesTheFuturesPaths) {
    auto futures = adapter(MarketKind::UsdMFutures);
    venue_.route("POST", "/fapi/v1/order", std::string(futures_order_reply));
    venue_.route("DELETE", "/fapi/v1/order", std::string(futures_cancel_reply));
    venue_.route("GET", "/fapi/v1/order", std::string(futures_order_reply));
    venue_.route("GET", "/fapi/v1/openOrders", "[]");
    venue_.route("GET", "/fapi/v1/openAlgoOrders", "[]");
    venue_.route("POST", "/fapi/v1/algoOrder", std::string(algo_order_reply));
    venue_.route("GET", "/fapi/v2/balance", std::string(futures_balance_reply));

    OrderRequest order;
    order.symbol = btc_usdt;
    order.quantity = dec("1");
    order.reduce_only = true;
    ASSERT_TRUE(futures->place_order(order));
    EXPECT_TRUE(signed_request("POST", "/fapi/v1/order").target.starts_with(
        "/fapi/v1/order?symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&reduceOnly=true&recvWindow=5000&timestamp=42&"));
    ASSERT_TRUE(futures->cancel_order(btc_usdt, "22542179"));
    // The returned request is not needed here. The call is made for the checks inside it: one
    // request, the key header, no body and no other headers.
    signed_request("DELETE", "/fapi/v1/order");
    EXPECT_EQ(futures->query_order(btc_usdt, "22542179")->average_price, dec("101.5"));
    signed_request("GET", "/fapi/v1/order");
    // Without a symbol the query starts directly with recvWindow, as the next two checks show.
    EXPECT_TRUE(futures->open_orders(std::nullopt)->empty());
    EXPECT_TRUE(signed_request("GET", "/fapi/v1/openOrders").target.starts_with("/fapi/v1/openOrders?recvWindow=5000&"));
    EXPECT_TRUE(signed_request("GET", "/fapi/v1/openAlgoOrders").target.starts_with("/fapi/v1/openAlgoOrders?recvWindow=5000&"));
    // The same order object is reused, so reduce_only and the quantity carry over. As a stop order
    // it goes to the algo path, with stop_price sent as triggerPrice. That is a different path
    // from the first POST, so each still counts one request.
    order.order_type = model::OrderType::StopMarket;
    order.stop_price = dec("30000");
    ASSERT_TRUE(futures->place_order(order));
    EXPECT_TRUE(signed_request("POST", "/fapi/v1/algoOrder").target.starts_with(
        "/fapi/v1/algoOrder?algoType=CONDITIONAL&symbol=BTCUSDT&side=BUY&type=STOP_MARKET&quantity=1&triggerPrice=30000&"
        "reduceOnly=true&recvWindow=5000&timestamp=42&signature="));
    EXPECT_EQ(futures->balances(), (std::vector<model::Balance>{{"USDT", dec("100.25"), dec("22.25")}}));
    signed_request("GET", "/fapi/v2/balance");
}

// No route is set up, since every call here must fail inside the adapter. The two checks at the
// end prove that neither a request nor a stream connection left it.
TEST_F(BinanceLoopback, RefusalsSendNothing) {
    auto spot = adapter(MarketKind::Spot);
    OrderRequest order;
    order.symbol = btc_usdt;
    EXPECT_FALSE(spot->place_order(order));  // no quantity
    // The quantity is filled in first, so that reduce_only is the only thing left to refuse.
    order.quantity = dec("1");
    order.reduce_only = true;
    EXPECT_FALSE(spot->place_order(order));  // reduce-only on spot
    auto unsigned_adapter = adapter(MarketKind::Spot, std::nullopt);
    EXPECT_FALSE(unsigned_adapter->balances());
    EXPECT_FALSE(unsigned_adapter->open_orders(std::nullopt));
    // This adapter has credentials, so its refusals come from the market kind and not from a
    // missing key.
    auto margin = adapter(MarketKind::Margin);
    EXPECT_FALSE(margin->balances());
    EXPECT_FALSE(margin->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(margin->subscribe_trades(btc_usdt));
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

// The adapter holds credentials, yet the kline request must carry no key header: public data is
// asked for unsigned, and its target ends at the limit with no timestamp or signature.
TEST_F(BinanceLoopback, MarketDataOverTheWire) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("GET", "/api/v3/klines", std::string(kline_reply));
    venue_.route("GET", "/api/v3/depth", std::string(depth_reply));
    ASSERT_EQ(spot->candles(btc_usdt, "1h", 200)->size(), 1u);
    ASSERT_EQ(spot->order_book(btc_usdt, 100)->last_update_id, 57u);
    EXPECT_EQ(venue_.requests_to("/api/v3/klines").at(0).target, "/api/v3/klines?symbol=BTCUSDT&interval=1h&limit=200");
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").at(0).target, "/api/v3/depth?symbol=BTCUSDT&limit=100");
    EXPECT_TRUE(venue_.requests_to("/api/v3/klines").at(0).values_of("X-MBX-APIKEY").empty());
}

// The second subscription leaves a quarter of a second after the first; a new connection gets
// both in one request.
TEST_F(BinanceLoopback, TheStreamIsSubscribedAtWsAndRepairedAfterADrop) {
    // The adapter's clock and the test share this number, so the test moves time by hand, in
    // milliseconds, and the pacing of subscriptions does not depend on how fast the test runs.
    auto now = std::make_shared<uint64_t>(1'700'000'000'000);
    auto spot = std::make_unique<BinanceAdapter>(venue_.setup(loopback_endpoints(venue_), [now] { return *now; }),
                                                 config_for(MarketKind::Spot), test_credentials());
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    // Both subscriptions are made at the same instant, so the second is held back until the clock
    // has moved 250 ms and the adapter is polled again.
    ASSERT_TRUE(spot->subscribe_ticker(btc_usdt));
    *now += 250;
    // The poll returns nothing because the venue has not pushed a message yet.
    EXPECT_TRUE(spot->poll_events().empty());
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> sent{
        {Frame::Kind::Text, R"({"method":"SUBSCRIBE","params":["btcusdt@trade"],"id":1})"},
        {Frame::Kind::Text, R"({"method":"SUBSCRIBE","params":["btcusdt@ticker"],"id":2})"}};
    EXPECT_EQ(venue_.ws.frames(), sent);

    venue_.ws.push_text(std::string(trade_message));
    std::vector<model::Event> events;
    // The message crosses a real socket, so it may take several polls to arrive. Events are
    // collected across polls, as each poll hands over only what is new.
    net::testing::eventually([&] {
        for (auto& e : spot->poll_events()) events.push_back(std::move(e));
        return !events.empty();
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);

    venue_.ws.drop_connection();
    // The trade must be cleared away first, or it would count towards the two events awaited
    // below.
    events.clear();
    // The loss and the repair may surface in different polls, so the wait is for both. Their order
    // is checked afterwards.
    net::testing::eventually([&] {
        for (auto& e : spot->poll_events()) events.push_back(std::move(e));
        return events.size() >= 2;
    });
    EXPECT_EQ(events, (std::vector<model::Event>{model::Event{model::Event::Disconnected{}},
                                                 model::Event{model::Event::Reconnected{}}}));
    // The frames of the second connection can be read only once it exists and its subscription has
    // arrived, so both waits come before the check.
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // frames(1) is the second connection. Both streams go in one request, and its id is 3 because
    // the numbering continues across the reconnection.
    EXPECT_EQ(venue_.ws.frames(1),
              (std::vector<Frame>{{Frame::Kind::Text, R"({"method":"SUBSCRIBE","params":["btcusdt@trade","btcusdt@ticker"],"id":3})"}}));
    // Both connections open the bare /ws path. The streams are named in the SUBSCRIBE message and
    // not in the address.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws", "/ws"}));
}

// The sides are spliced in as ready JSON, so callers must pass a valid array, "[]" for an
// unchanged side. For example (101, 101, [["10","5"]], []) gives
// "U":101,"u":101,"b":[["10","5"]],"a":[].
std::string depth_update(uint64_t first, uint64_t last, std::string_view bids, std::string_view asks) {
    return R"({"e":"depthUpdate","E":1672515782136,"s":"BTCUSDT","U":)" + std::to_string(first) + R"(,"u":)" +
           std::to_string(last) + R"(,"b":)" + std::string(bids) + R"(,"a":)" + std::string(asks) + "}";
}

// Before: a failed snapshot passed for an empty book, and the deltas went on from it without the
// levels the venue held; a lost delta left its levels wrong until the next reconnection.
TEST_F(BinanceLoopback, TheBookStaysTheVenuesThroughFailedSnapshotsAndALostUpdate) {
    auto now = std::make_shared<uint64_t>(1'700'000'000'000);
    auto spot = std::make_unique<BinanceAdapter>(venue_.setup(loopback_endpoints(venue_), [now] { return *now; }),
                                                 config_for(MarketKind::Spot), test_credentials());
    // The three replies for this path are given out in order, one per request: a server error, a
    // body that is not JSON, then a good snapshot at 103.
    venue_.route("GET", "/api/v3/depth",
                 net::testing::ScriptedReply{}.with_status(500, "Internal Server Error")
                     .with_body(R"({"code":-1000,"msg":"An unknown error occurred"})"));
    venue_.route("GET", "/api/v3/depth", "<html>bad gateway</html>");
    venue_.route("GET", "/api/v3/depth", R"({"lastUpdateId":103,"bids":[["10","5"],["9","2"],["8","4"]],"asks":[["12","3"]]})");
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    *now += 250;  // the book's subscription leaves a quarter of a second after the trades'
    EXPECT_TRUE(spot->poll_events().empty());
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));

    // The venue's book: at 100, then each update as it makes it.
    BookReplica held;
    // held follows every change the venue makes, including the one that is never sent. book
    // changes only through events from the adapter, so the two are equal only when the adapter has
    // delivered the truth.
    held.change({{dec("10"), dec("1")}, {dec("9"), dec("2")}}, {{dec("11"), dec("1")}, {dec("12"), dec("3")}});
    BookReplica book = held;  // what the terminal shows: the venue's book from before the subscription
    // The events are applied to book and also returned, so a step can check how many came. A step
    // that yields none leaves book as it was.
    const auto step = [&](std::vector<std::string> texts) {
        const std::vector<Event> events = exchanges::testing::deliver_before(venue_, *spot, texts, trade_message);
        book.apply(events);
        return events;
    };

    held.change({{dec("10"), dec("5")}}, {});
    EXPECT_TRUE(step({depth_update(101, 101, R"([["10","5"]])", "[]")}).empty());  // HTTP 500: nothing applied
    // The count after each step shows when a snapshot was attempted: one now, a second 250 ms
    // later, and a third only 500 ms after that.
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 1u);
    *now += 250;
    held.change({}, {{dec("11"), dec("0")}});
    EXPECT_TRUE(step({depth_update(102, 102, "[]", R"([["11","0"]])")}).empty());  // not JSON: nothing applied
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 2u);
    *now += 499;
    held.change({{dec("8"), dec("4")}}, {});
    // At 499 ms after the second failure the third attempt is not yet due, so the count stays at
    // two. The single millisecond added next makes it due.
    EXPECT_TRUE(step({depth_update(103, 103, R"([["8","4"]])", "[]")}).empty());  // the back-off doubled
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 2u);
    *now += 1;
    held.change({{dec("9"), dec("0")}}, {});
    // The snapshot at 103 already holds updates 101 to 103, so only 104 is applied on top. It
    // removes the bid at 9, leaving bids 10 and 8 and the ask at 12, which is what held has.
    const std::vector<Event> synced = step({depth_update(104, 104, R"([["9","0"]])", "[]")});
    ASSERT_EQ(synced.size(), 2u);  // the snapshot at 103, then the update
    EXPECT_EQ(synced[0].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(book, held);
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 3u);
    // One attempt each: the retrying transport neither resent nor slept.
    EXPECT_TRUE(venue_.sleeps().empty());

    // Update 105 never arrives; 106 shows the gap, and the book is fetched again.
    held.change({}, {{dec("13"), dec("7")}});
    held.change({{dec("7"), dec("1")}}, {});
    // The old replies are cleared so that the next request gets the snapshot at 106.
    venue_.clear_route("GET", "/api/v3/depth");
    venue_.route("GET", "/api/v3/depth",
                 R"({"lastUpdateId":106,"bids":[["10","5"],["8","4"],["7","1"]],"asks":[["12","3"],["13","7"]]})");
    // One event comes back, not two: the snapshot at 106 already contains update 106. The clock
    // has not moved since the last step, so a gap is repaired at once, without waiting out a
    // back-off.
    const std::vector<Event> resynced = step({depth_update(106, 106, R"([["7","1"]])", "[]")});
    ASSERT_EQ(resynced.size(), 1u);
    EXPECT_EQ(resynced[0].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(book, held);
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 4u);
}

}  // namespace binance_loopback_test
}  // namespace tarvex::exchanges::binance
