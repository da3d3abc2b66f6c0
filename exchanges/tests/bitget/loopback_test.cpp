// The adapter over the real transport chain against the loopback venue: what reaches the
// venue's REST service byte for byte, headers in order, and the stream over TLS.
#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_loopback_test {

using model::MarketKind;
using net::testing::ReceivedRequest;
using namespace testing;

using exchanges::testing::adapter_headers;
using Headers = std::vector<std::pair<std::string, std::string>>;

// What a signed request carries, in this order, and the JSON type only with a body.
Headers signed_headers(const ReceivedRequest& r) {
    // The signature is copied from the request under test, so comparing headers proves that it is
    // present and in its place, not that its value is right. If it is absent the expected value is
    // an empty string, which avoids indexing an empty vector and still fails the comparison.
    const std::vector<std::string> sign = r.values_of("ACCESS-SIGN");
    // The timestamp can be a literal because the fixture gives the adapter a clock that returns a
    // constant.
    Headers expected{{"access-key", std::string(api_key)},
                     {"access-sign", sign.empty() ? "" : sign[0]},
                     {"access-timestamp", "1709622489012"},
                     {"access-passphrase", std::string(passphrase)},
                     {"locale", "en-US"}};
    // The type comes last, after the locale, so a GET with an empty body is expected to end at the
    // locale.
    if (!r.body.empty()) expected.emplace_back("content-type", "application/json");
    return expected;
}

// GoogleTest builds a new fixture object for each test, so routes and recorded requests do not
// leak from one test into the next. Within a test, adapters share one venue and therefore one
// request log.
class BitgetLoopback : public ::testing::Test {
protected:
    // Leaving out the credentials gives the test key, while passing std::nullopt builds an adapter
    // that has none. The adapter belongs to the test body and is destroyed before the venue, which
    // lives as a fixture member until the test is over.
    std::unique_ptr<BitgetAdapter> adapter(AdapterConfig config, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<BitgetAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_clock_ms; }),
                                               config, std::move(credentials));
    }

    // The requests sent since `before`.
    std::vector<ReceivedRequest> sent_since(size_t before) const {
        // This works on a local list, so trimming it does not touch the venue's log. `before` must
        // be a count taken earlier from that same log: a larger number would move the iterator
        // past the end. With `before` 2 and 7 requests logged, the last 5 remain.
        std::vector<ReceivedRequest> sent = venue_.requests();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        return sent;
    }

    LoopbackVenue venue_;
};

// One expected request. The target includes the query string, and the body is empty for a GET.
struct Sent {
    std::string method;
    std::string target;
    std::string body;
};

// Requests are compared by position, so the expected list must follow the order of the calls. The
// size check stops the helper before the loop could index past the shorter list, but an ASSERT
// returns from this function alone and the calling test goes on.
void expect_sent(const std::vector<ReceivedRequest>& sent, const std::vector<Sent>& expected) {
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, expected[i].method) << i;
        EXPECT_EQ(sent[i].target, expected[i].target) << i;
        EXPECT_EQ(sent[i].body, expected[i].body) << i;
        // The expected headers depend on the request itself, through its signature and whether it
        // has a body. This checks names, order and the fixed values.
        EXPECT_EQ(adapter_headers(sent[i]), signed_headers(sent[i])) << sent[i].target;
    }
}

// printf '%s' '1709622489012POST/api/v2/spot/trade/cancel-order{"orderId":"2222222","symbol":"BTCUSDT"}' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
constexpr std::string_view cancel_signature = "LicQDF1TuV5hEIIJVTndz4uYFcZZDtLcTikKUHY/08o=";

// Six calls are made in a set order and then compared with six requests, so adding or moving a
// call means changing the expected list and the index used for the signature check.
TEST_F(BitgetLoopback, SpotTradingReachesTheVenueWithExactTargetsBodiesAndHeaders) {
    LoopbackVenue& v = venue_;
    v.route("POST", "/api/v2/spot/trade/place-order", envelope(place_data));
    v.route("POST", "/api/v2/spot/trade/place-plan-order", envelope(place_data));
    v.route("POST", "/api/v2/spot/trade/cancel-order", envelope(R"({"orderId":"2222222","clientOid":""})"));
    v.route("GET", "/api/v2/spot/trade/orderInfo", envelope(spot_order_data));
    v.route("GET", "/api/v2/spot/trade/unfilled-orders", envelope(spot_order_data));
    v.route("GET", "/api/v2/spot/account/assets", envelope(spot_assets_data));
    auto bitget = adapter(settings(MarketKind::Spot));

    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    // The trailing zeros are deliberate input: 0.50 must go out as "0.5" and 300.10 as "300.1".
    limit.quantity = dec("0.50");
    limit.price = dec("300.10");
    // The quote inside the id has to arrive escaped, as c\"1, or the JSON body would be broken.
    limit.client_order_id = "c\"1";
    ASSERT_TRUE(bitget->place_order(limit));
    // The stop order starts as a copy of the limit order, then loses its price and gains a
    // trigger. It goes to the plan-order path as a market order with triggerPrice 250, and its
    // body has no "force" member.
    OrderRequest stop = limit;
    stop.order_type = model::OrderType::StopMarket;
    stop.price.reset();
    stop.stop_price = dec("250");
    ASSERT_TRUE(bitget->place_order(stop));
    ASSERT_TRUE(bitget->cancel_order(btc_usdt, "2222222"));
    ASSERT_TRUE(bitget->query_order(btc_usdt, "2222222"));
    ASSERT_EQ(bitget->open_orders(btc_usdt)->size(), 1u);
    ASSERT_EQ(bitget->balances()->size(), 2u);

    // Bodies are compared as text, so the order of members matters as well as their values. In
    // these bodies the members are sorted by name. The side was not set on the request and goes
    // out as "buy".
    expect_sent(sent_since(0),
                {{"POST", "/api/v2/spot/trade/place-order",
                  R"({"clientOid":"c\"1","force":"gtc","orderType":"limit","price":"300.1","side":"buy","size":"0.5","symbol":"BTCUSDT"})"},
                 {"POST", "/api/v2/spot/trade/place-plan-order",
                  R"({"clientOid":"c\"1","orderType":"market","side":"buy","size":"0.5","symbol":"BTCUSDT","triggerPrice":"250","triggerType":"fill_price"})"},
                 {"POST", "/api/v2/spot/trade/cancel-order", R"({"orderId":"2222222","symbol":"BTCUSDT"})"},
                 {"GET", "/api/v2/spot/trade/orderInfo?orderId=2222222", ""},
                 {"GET", "/api/v2/spot/trade/unfilled-orders?symbol=BTCUSDT", ""},
                 {"GET", "/api/v2/spot/account/assets", ""}});
    // Index 2 is the cancel, the third call above. Here the signature is held against a value
    // computed outside the adapter, which works because the clock is constant. A change to the
    // timestamp, path, body or secret requires computing the constant again.
    EXPECT_EQ(venue_.requests().at(2).values_of("ACCESS-SIGN"), std::vector<std::string>{std::string(cancel_signature)});
}

// The same reduce-only sell is sent through two adapters, because the position mode changes how
// closing a position is written.
TEST_F(BitgetLoopback, FuturesTradingInHedgeAndOneWayForms) {
    LoopbackVenue& v = venue_;
    v.route("POST", "/api/v2/mix/order/place-order", envelope(place_data));
    v.route("POST", "/api/v2/mix/order/place-plan-order", envelope(place_data));
    v.route("POST", "/api/v2/mix/order/cancel-order", envelope(R"({"orderId":"1","clientOid":""})"));
    v.route("GET", "/api/v2/mix/order/detail", envelope(mix_order_data));
    v.route("GET", "/api/v2/mix/order/orders-pending", envelope(mix_pending_data));
    v.route("GET", "/api/v2/mix/account/accounts", envelope(mix_accounts_data));
    OrderRequest close;
    close.symbol = btc_usdt;
    close.side = model::Side::Sell;
    close.order_type = model::OrderType::Limit;
    close.quantity = dec("2");
    close.price = dec("7");
    close.reduce_only = true;
    close.self_trade_prevention = SelfTradePrevention::CancelBoth;
    // The plan order keeps the limit price and adds a trigger: 7 becomes executePrice and 8
    // becomes triggerPrice. The self-trade setting is copied too, but the plan body carries no
    // stpMode.
    OrderRequest plan = close;
    plan.order_type = model::OrderType::StopLimit;
    plan.stop_price = dec("8");

    // Nothing has been sent yet, so this is 0. Taking the count still lets the block stand if
    // requests are added before it.
    const size_t hedge_from = v.requests().size();
    // These settings produce isolated margin, while the one-way adapter below, built from the
    // defaults, produces crossed margin.
    auto hedge = adapter(settings(MarketKind::UsdMFutures, PositionMode::Hedge, true));
    ASSERT_TRUE(hedge->place_order(close));
    ASSERT_TRUE(hedge->place_order(plan));
    // The reduce-only sells close the long, which the venue names as the side "buy".
    expect_sent(sent_since(hedge_from),
                {{"POST", "/api/v2/mix/order/place-order",
                  R"({"force":"gtc","marginCoin":"USDT","marginMode":"isolated","orderType":"limit","price":"7","productType":"USDT-FUTURES","side":"buy","size":"2","stpMode":"cancel_both","symbol":"BTCUSDT","tradeSide":"close"})"},
                 {"POST", "/api/v2/mix/order/place-plan-order",
                  R"({"executePrice":"7","marginCoin":"USDT","marginMode":"isolated","orderType":"limit","planType":"normal_plan","productType":"USDT-FUTURES","side":"buy","size":"2","symbol":"BTCUSDT","tradeSide":"close","triggerPrice":"8","triggerType":"mark_price"})"}});

    // The hedge adapter has left two requests in the shared log, and the one-way comparison has to
    // start after them.
    const size_t one_way_from = v.requests().size();
    auto one_way = adapter(settings(MarketKind::UsdMFutures));
    // In one-way form the side stays "sell" and reduceOnly "YES" takes the place of tradeSide
    // "close".
    ASSERT_TRUE(one_way->place_order(close));
    ASSERT_TRUE(one_way->cancel_order(btc_usdt, "1"));
    ASSERT_TRUE(one_way->query_order(btc_usdt, "1"));
    // Without a symbol the query names the product type alone.
    ASSERT_EQ(one_way->open_orders(std::nullopt)->size(), 1u);
    ASSERT_EQ(one_way->balances()->size(), 1u);
    expect_sent(sent_since(one_way_from),
                {{"POST", "/api/v2/mix/order/place-order",
                  R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"limit","price":"7","productType":"USDT-FUTURES","reduceOnly":"YES","side":"sell","size":"2","stpMode":"cancel_both","symbol":"BTCUSDT"})"},
                 {"POST", "/api/v2/mix/order/cancel-order",
                  R"({"marginCoin":"USDT","orderId":"1","productType":"USDT-FUTURES","symbol":"BTCUSDT"})"},
                 {"GET", "/api/v2/mix/order/detail?symbol=BTCUSDT&productType=USDT-FUTURES&orderId=1", ""},
                 {"GET", "/api/v2/mix/order/orders-pending?productType=USDT-FUTURES", ""},
                 {"GET", "/api/v2/mix/account/accounts?productType=USDT-FUTURES", ""}});
}

// The adapter holds credentials here, so the empty header lists show that market data requests are
// left unsigned even when a key is available.
TEST_F(BitgetLoopback, PublicRequestsCarryNoHeaderOfTheAdapters) {
    auto futures = adapter(settings(MarketKind::UsdMFutures));
    venue_.route("GET", "/api/v2/mix/market/candles", envelope(candles_data));
    venue_.route("GET", "/api/v2/mix/market/merge-depth", envelope(merge_depth_data));
    venue_.route("GET", "/api/v2/mix/market/ticker", envelope(ticker_data));
    auto candles = futures->candles(btc_usdt, "4h", 100);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(candles->front().timestamp, 1656604800000);
    ASSERT_TRUE(futures->order_book(btc_usdt, 400));
    ASSERT_TRUE(futures->ticker(btc_usdt));
    // The order of query parameters differs by path and is part of the comparison: productType
    // comes last for candles but before the limit for the depth. The interval 4h is sent as 4H.
    const std::vector<std::string> targets = {
        "/api/v2/mix/market/candles?symbol=BTCUSDT&granularity=4H&limit=100&productType=USDT-FUTURES",
        "/api/v2/mix/market/merge-depth?symbol=BTCUSDT&productType=USDT-FUTURES&limit=400",
        "/api/v2/mix/market/ticker?symbol=BTCUSDT&productType=USDT-FUTURES"};
    // One request per call is expected. This must be an ASSERT because the loop below indexes
    // three entries.
    ASSERT_EQ(venue_.requests().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(venue_.requests()[i].target, targets[i]);
        EXPECT_EQ(adapter_headers(venue_.requests()[i]), Headers{});
    }
}

TEST_F(BitgetLoopback, ARateLimitedReplyTakesItsDelayFromTheHeader) {
    auto bitget = adapter(settings(MarketKind::Spot));
    // A POST is not resent by the transport, so the adapter reads the venue's reply itself.
    venue_.route("POST", "/api/v2/spot/trade/cancel-order",
                 net::testing::ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"code":"429","msg":"Too Many Requests","requestTime":1,"data":null})"));
    // The header value 2 is read as seconds and comes back as a two-second delay inside the error.
    EXPECT_EQ(bitget->cancel_order(btc_usdt, "1"), std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_secs(2))));
    // A gateway page is not JSON and has no venue code, so the HTTP status becomes the code and
    // the raw body becomes the message.
    venue_.route("GET", "/api/v2/spot/market/tickers",
                 net::testing::ScriptedReply{}.with_status(502, "Bad Gateway").with_body("<html>502 Bad Gateway</html>"));
    EXPECT_EQ(bitget->ticker(btc_usdt), std::unexpected(model::ExchangeError::exchange("502", "<html>502 Bad Gateway</html>")));
}

// No route is registered in this test. A false result could also come from a failed exchange with
// the venue, so the counts at the end are what prove that the refusal happened before anything was
// sent.
TEST_F(BitgetLoopback, RefusalsSendNothing) {
    auto spot = adapter(settings(MarketKind::Spot));
    OrderRequest order;
    order.symbol = btc_usdt;
    EXPECT_FALSE(spot->place_order(order));  // no quantity
    order.quantity = dec("1");
    order.reduce_only = true;
    EXPECT_FALSE(spot->place_order(order));  // reduce-only on spot
    // The earlier reason for refusal is removed first, so that the next one can only come from
    // combining post-only, which must rest on the book, with immediate-or-cancel, which must not.
    order.reduce_only = false;
    order.post_only = true;
    order.time_in_force = TimeInForce::Ioc;
    EXPECT_FALSE(spot->place_order(order));
    // The three adapters have no credentials, credentials lacking a passphrase, and
    // default-constructed credentials. The loop takes them by reference because a unique_ptr
    // cannot be copied.
    for (auto& refused : {adapter(settings(MarketKind::Spot), std::nullopt),
                          adapter(settings(MarketKind::Spot), credentials_without_passphrase()),
                          adapter(settings(MarketKind::UsdMFutures), Credentials{})}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->open_orders(std::nullopt));
        EXPECT_FALSE(refused->query_order(btc_usdt, "1"));
        EXPECT_FALSE(refused->cancel_order(btc_usdt, "1"));
        OrderRequest market;
        market.symbol = btc_usdt;
        // The quantity is set so that its absence, already covered above, is not what causes the
        // refusal.
        market.quantity = dec("1");
        EXPECT_FALSE(refused->place_order(market));
    }
    // This adapter has the test credentials, so the refusal comes from the market kind. It covers
    // public candles and the stream as well as the account call.
    auto inverse = adapter(settings(MarketKind::CoinMFutures));
    EXPECT_FALSE(inverse->balances());
    EXPECT_FALSE(inverse->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(inverse->subscribe_trades(btc_usdt));
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

TEST_F(BitgetLoopback, TheStreamIsSubscribedAtItsPathAndRepairedAfterADrop) {
    auto spot = adapter(settings(MarketKind::Spot));
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    // Frames reach the venue asynchronously, so the test waits for both before comparing them.
    // Their order is that of the two subscribe calls.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> sent{
        {Frame::Kind::Text, R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"trade","instId":"BTCUSDT"}]})"},
        {Frame::Kind::Text, R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"books","instId":"BTCUSDT"}]})"}};
    EXPECT_EQ(venue_.ws.frames(), sent);

    // The acknowledgement is pushed before the trades, yet the first event polled is a trade, so
    // it produces no event of its own.
    venue_.ws.push_text(std::string(subscribe_acknowledgement));
    venue_.ws.push_text(std::string(trade_message));
    std::vector<model::Event> events = exchanges::testing::poll_until(*spot, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);

    // The caller must see the loss and the recovery as two events in this order, without
    // subscribing again.
    venue_.ws.drop_connection();
    EXPECT_EQ(exchanges::testing::poll_until(*spot, 2),
              (std::vector<model::Event>{model::Event{model::Event::Disconnected{}},
                                         model::Event{model::Event::Reconnected{}}}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    // Both channels restored, in one request.
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // The channels keep the order in which they were first subscribed. The first connection needed
    // two frames because the calls came one by one.
    EXPECT_EQ(venue_.ws.frames(1),
              (std::vector<Frame>{{Frame::Kind::Text, R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"trade","instId":"BTCUSDT"},)"
                                                      R"({"instType":"SPOT","channel":"books","instId":"BTCUSDT"}]})"}}));
    // There is one upgrade per connection, and the reconnect uses the same path as the first.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/v2/ws/public", "/v2/ws/public"}));
}

TEST_F(BitgetLoopback, ThePrivateStreamLogsInAtItsPath) {
    auto spot = adapter(settings(MarketKind::Spot));
    ASSERT_TRUE(BitgetAdapterAccess::start_private(*spot));
    // Two frames are needed because the login has to go out ahead of the channel subscription, and
    // the order is checked below.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/v2/ws/private"});
    const auto frames = venue_.ws.frames();
    ASSERT_EQ(frames.size(), 2u);
    // A prefix is enough to show that the frame is a login and that the key leads its arguments.
    // The remaining members are not pinned here.
    EXPECT_TRUE(frames[0].payload.starts_with(R"({"op":"login","args":[{"apiKey":"bg_7c1e9f04d2a84b6e",)")) << frames[0].payload;
    EXPECT_TRUE(frames[1].payload.starts_with(R"({"op":"subscribe","args":[{"instType":"SPOT","channel":"orders")"));
    venue_.ws.push_text(std::string(account_message));
    std::vector<model::Event> events = exchanges::testing::poll_until(*spot, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BalanceUpdate);
}

}  // namespace bitget_loopback_test
}  // namespace tarvex::exchanges::bitget
