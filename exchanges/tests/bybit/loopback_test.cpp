// The adapter over the real transport chain against the loopback venue: what reaches the
// venue's REST service byte for byte, refusals that send nothing, and the stream over TLS.
#include <algorithm>

#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_loopback_test {

using model::MarketKind;
using net::testing::ReceivedRequest;
using namespace testing;
using Frame = net::testing::ReceivedFrame;
using exchanges::testing::poll_until;

class BybitLoopback : public ::testing::Test {
protected:
    std::unique_ptr<BybitAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<BybitAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_time; }),
                                              config_for(market), std::move(credentials));
    }

    // The latest request of the method and path, checked for the signed headers in their order
    // (beside what the HTTP client itself writes), the type fifth only with a body.
    ReceivedRequest signed_request(std::string_view method, std::string_view path, std::string_view signature) {
        std::vector<ReceivedRequest> requests;
        for (ReceivedRequest& r : venue_.requests_to(path))
            if (r.method == method) requests.push_back(std::move(r));
        EXPECT_FALSE(requests.empty()) << method << " " << path;
        if (requests.empty()) return {};
        ReceivedRequest r = requests.back();
        const std::vector<std::pair<std::string, std::string>> own = exchanges::testing::adapter_headers(r);
        // Names compared without regard to case, as HTTP compares them.
        std::vector<std::pair<std::string, std::string>> expected = {{"x-bapi-api-key", std::string(api_key)},
                                                                     {"x-bapi-timestamp", "1658385579423"},
                                                                     {"x-bapi-recv-window", "5000"},
                                                                     {"x-bapi-sign", std::string(signature)}};
        if (!r.body.empty()) expected.emplace_back("content-type", "application/json");
        EXPECT_EQ(own, expected) << method << " " << path;
        return r;
    }

    LoopbackVenue venue_;
};

TEST_F(BybitLoopback, TradingReachesTheVenueWithExactMethodsTargetsAndHeaders) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("POST", "/v5/order/create", envelope(create_result));
    venue_.route("POST", "/v5/order/cancel", envelope(R"({"orderId":"1","orderLinkId":""})"));
    venue_.route("GET", "/v5/order/realtime", envelope(order_list_result));
    venue_.route("GET", "/v5/account/wallet-balance", envelope(wallet_result));

    OrderRequest order;
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::Limit;
    order.quantity = dec("0.50");
    order.price = dec("20000.00");
    order.client_order_id = R"(q"b\)";
    ASSERT_TRUE(spot->place_order(order));
    constexpr std::string_view body =
        R"({"category":"spot","orderLinkId":"q\"b\\","orderType":"Limit","price":"20000","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})";
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000{"category":"spot","orderLinkId":"q\"b\\","orderType":"Limit","price":"20000","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"}' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    const ReceivedRequest placed =
        signed_request("POST", "/v5/order/create", "9944700e95e07f7b4e3c8b07246cdda17cfa47938cc5e970a432431a571ae378");
    EXPECT_EQ(placed.target, "/v5/order/create");
    EXPECT_EQ(placed.body, body);

    ASSERT_TRUE(spot->cancel_order(btc_usdt, "1"));
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000{"category":"spot","orderId":"1","symbol":"BTCUSDT"}' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    const ReceivedRequest cancelled =
        signed_request("POST", "/v5/order/cancel", "c53435666c5a606017f0bd5a1f30d619bfc1b2b4b34956a22141d185f4ec0596");
    EXPECT_EQ(cancelled.body, R"({"category":"spot","orderId":"1","symbol":"BTCUSDT"})");

    ASSERT_TRUE(spot->open_orders(btc_usdt));
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000category=spot&symbol=BTCUSDT' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    const ReceivedRequest open =
        signed_request("GET", "/v5/order/realtime", "8243277123931d907b0a5a59d0326662394a859167c003425ab337a21caec25f");
    EXPECT_EQ(open.target, "/v5/order/realtime?category=spot&symbol=BTCUSDT");
    EXPECT_TRUE(open.body.empty());

    ASSERT_TRUE(spot->query_order(btc_usdt, "fd43"));
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000category=spot&symbol=BTCUSDT&orderId=fd43' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    EXPECT_EQ(signed_request("GET", "/v5/order/realtime", "65a4113d9d2d300d31569a28f7e6eb4ef3f38fe484cdd7da82aec7e04b05d849").target,
              "/v5/order/realtime?category=spot&symbol=BTCUSDT&orderId=fd43");

    ASSERT_EQ(spot->balances()->size(), 2u);
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000accountType=UNIFIED' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    EXPECT_EQ(signed_request("GET", "/v5/account/wallet-balance",
                             "69a8c7bded795cd742d81a06507821ec9725333e50555e6d7106cc93403f4275")
                  .target,
              "/v5/account/wallet-balance?accountType=UNIFIED");
    EXPECT_EQ(venue_.requests().size(), 5u);
}

TEST_F(BybitLoopback, RefusalsSendNothing) {
    auto spot = adapter(MarketKind::Spot);
    OrderRequest order;
    order.symbol = btc_usdt;
    EXPECT_FALSE(spot->place_order(order));  // no quantity
    order.quantity = dec("1");
    order.reduce_only = true;
    EXPECT_FALSE(spot->place_order(order));  // reduce-only on spot
    order.reduce_only = false;
    order.post_only = true;
    order.time_in_force = TimeInForce::Ioc;
    EXPECT_FALSE(spot->place_order(order));  // post-only beside IOC
    auto unsigned_adapter = adapter(MarketKind::Spot, std::nullopt);
    EXPECT_FALSE(unsigned_adapter->balances());
    EXPECT_FALSE(unsigned_adapter->open_orders(std::nullopt));
    EXPECT_FALSE(unsigned_adapter->cancel_order(btc_usdt, "1"));
    auto inverse = adapter(MarketKind::CoinMFutures);
    EXPECT_FALSE(inverse->balances());
    EXPECT_FALSE(inverse->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(inverse->subscribe_trades(btc_usdt));
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

TEST_F(BybitLoopback, MarketDataOverTheWire) {
    auto linear = adapter(MarketKind::UsdMFutures);
    venue_.route("GET", "/v5/market/kline", envelope(kline_result));
    venue_.route("GET", "/v5/market/orderbook", envelope(book_result));
    venue_.route("GET", "/v5/market/tickers", envelope(ticker_result));
    ASSERT_EQ(linear->candles(btc_usdt, "4h", 200)->front().timestamp, 1670601600000);
    ASSERT_EQ(linear->order_book(btc_usdt, 50)->last_update_id, 5277055u);
    ASSERT_EQ(linear->ticker(btc_usdt)->last, dec("20533.13"));
    EXPECT_EQ(venue_.requests_to("/v5/market/kline").at(0).target,
              "/v5/market/kline?category=linear&symbol=BTCUSDT&interval=240&limit=200");
    EXPECT_EQ(venue_.requests_to("/v5/market/orderbook").at(0).target,
              "/v5/market/orderbook?category=linear&symbol=BTCUSDT&limit=50");
    EXPECT_TRUE(venue_.requests_to("/v5/market/tickers").at(0).values_of("X-BAPI-API-KEY").empty());
    // A rate limit the venue reports in its envelope, with the wait the reply names.
    venue_.route("GET", "/v5/market/time",
                 net::testing::ScriptedReply{}.with_header("Retry-After", "2").with_body(
                     R"({"retCode":10006,"retMsg":"Too many visits!"})"));
    EXPECT_EQ(failure_of(bybit_public_request(*linear, "/v5/market/time", "")),
              model::ExchangeError::rate_limited(model::Duration::from_secs(2)));
}

TEST_F(BybitLoopback, TheStreamIsSubscribedAtItsCategoryAndRepairedAfterADrop) {
    auto linear = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(linear->subscribe_trades(btc_usdt));
    ASSERT_TRUE(linear->subscribe_ticker(btc_usdt));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    const std::vector<Frame> sent{{Frame::Kind::Text, R"({"op":"subscribe","args":["publicTrade.BTCUSDT"]})"},
                                  {Frame::Kind::Text, R"({"op":"subscribe","args":["tickers.BTCUSDT"]})"}};
    EXPECT_EQ(venue_.ws.frames(), sent);

    venue_.ws.push_text(std::string(trade_message));
    std::vector<model::Event> events = poll_until(*linear, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);

    venue_.ws.drop_connection();
    events = poll_until(*linear, 2);
    EXPECT_EQ(events, (std::vector<model::Event>{model::Event{model::Event::Disconnected{}},
                                                 model::Event{model::Event::Reconnected{}}}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.frames(1), sent);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/v5/public/linear", "/v5/public/linear"}));
}

TEST_F(BybitLoopback, ThePrivateStreamLogsInOverTls) {
    auto linear = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(BybitAdapterAccess::open_private(*linear));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    const auto frames = venue_.ws.frames();
    // printf '%s' 'GET/realtime1658385584423' | openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    EXPECT_EQ(frames.at(0).payload,
              R"({"op":"auth","args":["XXXXXXXXXXXXXXXXXX",1658385584423,"72d295ca74df16bf8470aadd5088c55147a2daaabe7e9484ad498c34dd3513e7"]})");
    EXPECT_EQ(frames.at(1).payload, R"({"op":"subscribe","args":["order","wallet"]})");
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/v5/private"});
    venue_.ws.push_text(std::string(order_message));
    std::vector<model::Event> events = poll_until(*linear, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::OrderUpdate);
}

}  // namespace bybit_loopback_test
}  // namespace tarvex::exchanges::bybit
