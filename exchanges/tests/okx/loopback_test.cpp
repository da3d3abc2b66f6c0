// The adapter over the real transport chain against the loopback venue: what reaches the
// venue's REST service byte for byte, headers in order, and the stream over TLS.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_loopback_test {

using model::MarketKind;
using net::testing::ReceivedRequest;
using namespace testing;

using exchanges::testing::adapter_headers;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Drives an OkxAdapter against a loopback venue and compares what arrives there, from REST
// targets, bodies and headers to stream frames, with fixed texts. Each test builds its adapter
// through the fixture, which aims it at the venue's endpoints and holds its clock at
// test_clock_ms, so timestamps and signatures come out the same on every run. Replies are routed
// before the calls that need them, and the recorded requests are read back afterwards. The venue
// is shared by the adapters of one test and keeps recording across them, so a test that repeats
// its calls has to skip what it has already seen.
class OkxLoopback : public ::testing::Test {
protected:
    // Left out, the credentials are the fixture's complete set; an explicit std::nullopt builds an
    // adapter that has none. The returned pointer dies with the test body, before venue_ is
    // destroyed along with the fixture.
    std::unique_ptr<OkxAdapter> adapter(AdapterConfig config, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<OkxAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_clock_ms; }), config,
                                            std::move(credentials));
    }

    // The one request of the method and path.
    ReceivedRequest request(std::string_view method, std::string_view path) {
        std::vector<ReceivedRequest> found;
        for (ReceivedRequest& r : venue_.requests_to(path))
            if (r.method == method) found.push_back(std::move(r));
        // EXPECT and not ASSERT, because gtest's fatal assertions can be used only in functions
        // returning void. The test therefore runs on after a wrong count.
        EXPECT_EQ(found.size(), 1u) << method << " " << path;
        // With no match an empty request comes back, so a caller's comparison of the target fails
        // as well instead of reading past the end of the vector.
        return found.empty() ? ReceivedRequest{} : found.back();
    }

    // What a signed request carries, in this order, and the JSON type only with a body.
    Headers signed_headers(const ReceivedRequest& r, bool demo) {
        // The list is compared by position, so a header sent in another place fails the test. The
        // signature is copied from the request itself: this comparison shows that it is present
        // and where it stands, not that its value is right. The value is pinned separately, for
        // the cancel request.
        Headers expected{{"ok-access-key", std::string(api_key)},
                         {"ok-access-sign", r.values_of("OK-ACCESS-SIGN").empty() ? "" : r.values_of("OK-ACCESS-SIGN")[0]},
                         {"ok-access-timestamp", std::string(test_timestamp)},
                         {"ok-access-passphrase", std::string(passphrase)}};
        // The demo marker follows the four signed headers and comes before the content type.
        if (demo) expected.emplace_back("x-simulated-trading", "1");
        if (!r.body.empty()) expected.emplace_back("content-type", "application/json");
        return expected;
    }

    LoopbackVenue venue_;
};

// printf '%s' '2024-03-05T07:08:09.012ZPOST/api/v5/trade/cancel-order{"instId":"BTC-USDT","ordId":"1234"}' |
//   openssl dgst -sha256 -hmac "$SECRET" -binary | openssl base64   ($SECRET is api_secret of the fixture)
constexpr std::string_view cancel_signature = "WRBfQYqsq2grUTA9I3ep/5P+JRo+iOZTrxYy/P++xqc=";

// Makes the same six calls twice over one venue, first live and then demo. The two passes may
// differ in the x-simulated-trading header alone; targets, bodies and the cancel signature are the
// same constants for both.
TEST_F(OkxLoopback, TradingReachesTheVenueWithExactTargetsBodiesAndHeaders) {
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo" : "live");
        LoopbackVenue& v = venue_;
        v.route("POST", "/api/v5/trade/order", envelope(place_data));
        v.route("POST", "/api/v5/trade/order-algo", envelope(algo_data));
        v.route("POST", "/api/v5/trade/cancel-order", envelope(cancel_data));
        v.route("GET", "/api/v5/trade/order", envelope(order_data));
        v.route("GET", "/api/v5/trade/orders-pending", envelope(order_data));
        v.route("GET", "/api/v5/account/balance", envelope(balance_data));
        // The venue still holds the requests of the live pass when the demo pass starts, so this
        // is 0 the first time and 6 the second. That many are cut from the front below, which
        // leaves the six of the current pass.
        const size_t before = v.requests().size();
        auto okx = adapter(config_for(MarketKind::Spot, demo));

        OrderRequest limit;
        limit.symbol = btc_usdt;
        limit.order_type = model::OrderType::Limit;
        // The trailing zeros of 0.50 and 300.10 are deliberate input: the body has to carry 0.5
        // and 300.1.
        limit.quantity = dec("0.50");
        limit.price = dec("300.10");
        // The quote in the id must arrive escaped in the JSON of both order paths.
        limit.client_order_id = "c\"1";
        ASSERT_TRUE(okx->place_order(limit));
        OrderRequest stop = limit;
        stop.order_type = model::OrderType::StopMarket;
        // The copied limit price has to go, or it would be sent as the price of the triggered
        // order. Without one, slOrdPx becomes -1.
        stop.price.reset();
        stop.stop_price = dec("250");
        ASSERT_TRUE(okx->place_order(stop));
        ASSERT_TRUE(okx->cancel_order(btc_usdt, "1234"));
        ASSERT_TRUE(okx->query_order(btc_usdt, "1234"));
        ASSERT_EQ(okx->open_orders(btc_usdt)->size(), 1u);
        ASSERT_EQ(okx->balances()->size(), 2u);

        std::vector<ReceivedRequest> sent = v.requests();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(sent.size(), 6u);
        // Targets and bodies stand in the order of the calls above and are matched to the requests
        // by index, so a new call needs an entry at the same place in both lists.
        const std::vector<std::pair<std::string, std::string>> targets = {
            {"POST", "/api/v5/trade/order"},
            {"POST", "/api/v5/trade/order-algo"},
            {"POST", "/api/v5/trade/cancel-order"},
            {"GET", "/api/v5/trade/order?instId=BTC-USDT&ordId=1234"},
            {"GET", "/api/v5/trade/orders-pending?instType=SPOT&instId=BTC-USDT"},
            {"GET", "/api/v5/account/balance"}};
        const std::vector<std::string> bodies = {
            R"({"clOrdId":"c\"1","instId":"BTC-USDT","ordType":"limit","px":"300.1","side":"buy","sz":"0.5","tdMode":"cash"})",
            R"({"algoClOrdId":"c\"1","instId":"BTC-USDT","ordType":"conditional","side":"buy","slOrdPx":"-1","slTriggerPx":"250","sz":"0.5","tdMode":"cash","tgtCcy":"base_ccy"})",
            R"({"instId":"BTC-USDT","ordId":"1234"})", "", "", ""};
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].method, targets[i].first);
            EXPECT_EQ(sent[i].target, targets[i].second);
            EXPECT_EQ(sent[i].body, bodies[i]);
            EXPECT_EQ(adapter_headers(sent[i]), signed_headers(sent[i], demo)) << sent[i].target;
        }
        // The signed text is timestamp, method, path and body, none of which depends on demo, so
        // one constant serves both passes.
        EXPECT_EQ(sent[2].values_of("OK-ACCESS-SIGN"), std::vector<std::string>{std::string(cancel_signature)});
    }
}

// The adapter has full credentials and the demo flag here, so the empty header list shows that
// market data requests are neither signed nor marked.
TEST_F(OkxLoopback, PublicRequestsCarryNoHeaderOfTheAdaptersEvenOnDemo) {
    auto demo = adapter(config_for(MarketKind::UsdMFutures, true));
    venue_.route("GET", "/api/v5/market/candles", envelope(candles_data));
    venue_.route("GET", "/api/v5/market/books", envelope(books_data));
    venue_.route("GET", "/api/v5/market/ticker", envelope(ticker_data));
    auto candles = demo->candles(btc_usdt, "4h", 100);
    ASSERT_TRUE(candles) << candles.error().to_string();
    // The venue's rows come newest first and the adapter turns them round, so the front is the
    // older of the two bars.
    EXPECT_EQ(candles->front().timestamp, 1597026383085);
    ASSERT_TRUE(demo->order_book(btc_usdt, 400));
    ASSERT_TRUE(demo->ticker(btc_usdt));
    EXPECT_EQ(request("GET", "/api/v5/market/candles").target,
              "/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=4H&limit=100");
    EXPECT_EQ(request("GET", "/api/v5/market/books").target, "/api/v5/market/books?instId=BTC-USDT-SWAP&sz=400");
    EXPECT_EQ(request("GET", "/api/v5/market/ticker").target, "/api/v5/market/ticker?instId=BTC-USDT-SWAP");
    for (const ReceivedRequest& r : venue_.requests()) EXPECT_EQ(adapter_headers(r), Headers{}) << r.target;
}

TEST_F(OkxLoopback, ARateLimitedReplyTakesItsDelayFromTheHeader) {
    auto okx = adapter(config_for(MarketKind::Spot));
    // A POST is not resent by the transport, so the adapter reads the venue's reply itself.
    venue_.route("POST", "/api/v5/trade/cancel-order",
                 net::testing::ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"code":"50011","msg":"Too Many Requests","data":[]})"));
    // The delay of two seconds can come only from Retry-After: 2, since the body names a code and
    // a text but no time.
    EXPECT_EQ(okx->cancel_order(btc_usdt, "1"), std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_secs(2))));
}

// Goes through refusals for the order, the credentials and the market. No route is set up, and the
// two checks at the end cover every adapter built in the test.
TEST_F(OkxLoopback, RefusalsSendNothing) {
    auto spot = adapter(config_for(MarketKind::Spot));
    OrderRequest order;
    order.symbol = btc_usdt;
    EXPECT_FALSE(spot->place_order(order));  // no quantity
    order.quantity = dec("1");
    order.reduce_only = true;
    EXPECT_FALSE(spot->place_order(order));  // reduce-only on spot
    // Three ways to lack usable credentials: none at all, a set without the passphrase, and a
    // default-constructed set that is present but not filled in.
    for (auto& refused : {adapter(config_for(MarketKind::Spot), std::nullopt),
                          adapter(config_for(MarketKind::Spot), credentials_without_passphrase()),
                          adapter(config_for(MarketKind::UsdMFutures), Credentials{})}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->open_orders(std::nullopt));
        EXPECT_FALSE(refused->cancel_order(btc_usdt, "1"));
    }
    // This adapter has complete credentials, so the market kind alone is what gets it refused, for
    // public data and the stream as well.
    auto inverse = adapter(config_for(MarketKind::CoinMFutures));
    EXPECT_FALSE(inverse->balances());
    EXPECT_FALSE(inverse->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(inverse->subscribe_trades(btc_usdt));
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

TEST_F(OkxLoopback, TheStreamIsSubscribedAtItsPathAndRepairedAfterADrop) {
    auto spot = adapter(config_for(MarketKind::Spot));
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    // The frames arrive on the venue's side of a real connection, so the test waits for both
    // before comparing them.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> sent{
        {Frame::Kind::Text, R"({"op":"subscribe","args":[{"channel":"trades","instId":"BTC-USDT"}]})"},
        {Frame::Kind::Text, R"({"op":"subscribe","args":[{"channel":"books","instId":"BTC-USDT"}]})"}};
    EXPECT_EQ(venue_.ws.frames(), sent);

    // The acknowledgement is pushed ahead of the trade yet yields no event: the first one polled
    // is the trade.
    venue_.ws.push_text(std::string(subscribe_acknowledgement));
    venue_.ws.push_text(std::string(trades_message));
    std::vector<model::Event> events = exchanges::testing::poll_until(*spot, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);

    venue_.ws.drop_connection();
    EXPECT_EQ(exchanges::testing::poll_until(*spot, 2),
              (std::vector<model::Event>{model::Event{model::Event::Disconnected{}},
                                         model::Event{model::Event::Reconnected{}}}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    // Both channels restored, in one request.
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // The first connection got one frame for each subscribe call; after the drop a single frame
    // carries both channels, in the order in which they were first subscribed.
    EXPECT_EQ(venue_.ws.frames(1),
              (std::vector<Frame>{{Frame::Kind::Text, R"({"op":"subscribe","args":[{"channel":"trades","instId":"BTC-USDT"},)"
                                                      R"({"channel":"books","instId":"BTC-USDT"}]})"}}));
    // One entry for each connection, so the reconnect has to use the same path as the first
    // connect.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws/v5/public", "/ws/v5/public"}));
}

}  // namespace okx_loopback_test
}  // namespace tarvex::exchanges::okx
