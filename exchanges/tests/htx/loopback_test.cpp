// The adapter over the real transport chain against the loopback venue: what reaches the venue's
// REST service byte for byte, the account lookup asked once and again after it failed, and the
// streams over TLS with gzip frames.
#include "htx/fixture.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::htx {
namespace htx_loopback_test {

using model::Event;
using model::MarketKind;
using net::testing::ReceivedFrame;
using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;
using namespace testing;

// Each vector is made with the command above it (the loopback venue's host signs), with the four
// signature parameters of signature_query():
// Q='AccessKeyId=htx-test-key-5e1d&SignatureMethod=HmacSHA256&SignatureVersion=2&Timestamp=2024-03-05T07%3A08%3A09'
// printf '%s\n%s\n%s\n%s' GET 127.0.0.1 /v1/account/accounts "$Q" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view accounts_signature = "D4/cgTsJ2DlzIb1hW/qPbkWfHsOPne1kxTUVXrnZxO4=";
// printf '%s\n%s\n%s\n%s' POST 127.0.0.1 /v1/order/orders/59378/submitcancel "$Q" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view cancel_signature = "0wA0JbTPgPFNjTvin7bwmPaSWE1FuY6QzZnaB2DHRgk=";

// Both connection events are built once so the repair test can compare a polled vector of events
// with them by value.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// Expected frames carry the kind as well as the payload, so a request sent as anything but a text
// frame would not compare equal. The venue's pushes are gzip; the adapter's own frames are plain
// text.
ReceivedFrame text_frame(std::string text) { return {ReceivedFrame::Kind::Text, std::move(text)}; }
// Frames are compared as text, so the member order, "sub" before "id", is part of the expectation.
// The arguments go in unescaped and must hold nothing JSON would escape. For example, sub("t",
// "1") gives {"sub":"t","id":"1"}.
std::string sub(std::string_view topic, std::string_view id) {
    return R"({"sub":")" + std::string(topic) + R"(","id":")" + std::string(id) + R"("})";
}
// The parts stand in the order the adapter sends them: signature parameters, the call's own
// parameters, then the signature. Non-empty params must bring their own leading "&". The signature
// is base64 and may hold "/", "+" or "=", so it is percent-encoded: accounts_signature begins
// D4/cg and goes out as D4%2Fcg.
std::string signed_target(std::string_view path, std::string_view params, std::string_view signature) {
    return std::string(path) + "?" + signature_query() + std::string(params) + "&Signature=" + percent_encode(signature);
}

// Googletest builds a new fixture for each test, so request logs and connection counts start empty
// and no test sees another's traffic.
class HtxLoopback : public ::testing::Test {
protected:
    // The clock handed to the venue's setup returns the same instant on each call. That makes the
    // Timestamp parameter, and with it the whole signature, a constant the tests can write down.
    // Passing std::nullopt builds an adapter that cannot sign.
    std::unique_ptr<HtxAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<HtxAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_clock_ms; }),
                                            config_for(market), std::move(credentials));
    }

    // The requests after the first `skip`, as (method, target, body, content type).
    std::vector<std::tuple<std::string, std::string, std::string, std::vector<std::string>>> sent(size_t skip = 0) const {
        // The content type is kept as a list of values, so a request without the header compares
        // as an empty list and a header sent twice would show as two entries.
        std::vector<std::tuple<std::string, std::string, std::string, std::vector<std::string>>> out;
        const auto requests = venue_.requests();
        // A skip at or past the number of requests gives an empty result, since the loop then does
        // not run.
        for (size_t i = skip; i < requests.size(); ++i) {
            const ReceivedRequest& r = requests[i];
            out.emplace_back(r.method, r.target, r.body, r.values_of("Content-Type"));
        }
        return out;
    }

    // Both helpers use this one venue, so whatever an adapter from adapter() sends turns up in
    // sent(). Adapters are locals of the test bodies and are destroyed before it.
    LoopbackVenue venue_;
};

// Runs each signed spot operation once against the venue, after one failed account lookup, and
// then compares the whole log of requests in order.
TEST_F(HtxLoopback, SpotTradingReachesTheVenueWithExactTargetsAndBodies) {
    // The same path is routed twice, and the order matters: the failing reply is met by the first
    // place_order, the good one by the second.
    venue_.route("GET", "/v1/account/accounts", ScriptedReply{}.with_status(500, "Internal Server Error").with_body("down"));
    venue_.route("GET", "/v1/account/accounts", ScriptedHtx::accounts_reply());
    venue_.route("POST", "/v1/order/orders/place", ok_data(R"("356501383558845")"));
    venue_.route("POST", "/v2/algo-orders", ok_data(R"({"clientOrderId":"tvalgo-1709622489012"})"));
    venue_.route("POST", "/v1/order/orders/59378/submitcancel", ok_data(R"("59378")"));
    // One row answers both reads: alone for query_order, and wrapped in an array for open_orders.
    venue_.route("GET", "/v1/order/orders/59378", ok_data(spot_order_row));
    venue_.route("GET", "/v1/order/openOrders", ok_data("[" + std::string(spot_order_row) + "]"));
    venue_.route("GET", "/v1/account/accounts/100009/balance", ok_data(R"({"list":[{"currency":"usdt","type":"trade","balance":"1"}]})"));
    auto spot = adapter(MarketKind::Spot);

    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    // The trailing zeros check how decimals are written: 0.50 must reach the venue as "0.5" and
    // 300.10 as "300.1".
    limit.quantity = dec("0.50");
    limit.price = dec("300.10");
    // The quote inside the id checks JSON escaping; the body must hold c\"1.
    limit.client_order_id = "c\"1";
    // The lookup fails (the retrying transport gives up on the 500s), keeps nothing, and the next
    // call asks again.
    EXPECT_EQ(failure_of(spot->place_order(limit)), model::ExchangeError::exchange("500", "down"));
    // Taken after the failed call, so sent(before) leaves out its attempts and begins with the
    // repeated account lookup.
    const size_t before = venue_.requests().size();
    ASSERT_TRUE(spot->place_order(limit));
    // The copy keeps the symbol and quantity. Clearing the price must leave the price member out
    // of the body, and clearing the client id makes the adapter generate one from the clock:
    // "tvalgo-" followed by 1709622489012.
    OrderRequest stop = limit;
    stop.order_type = model::OrderType::StopMarket;
    stop.price.reset();
    stop.client_order_id.reset();
    stop.stop_price = dec("250");
    ASSERT_TRUE(spot->place_order(stop));
    ASSERT_TRUE(spot->cancel_order(btc_usdt, "59378"));
    ASSERT_TRUE(spot->query_order(btc_usdt, "59378"));
    ASSERT_EQ(spot->open_orders(btc_usdt)->size(), 1u);
    ASSERT_EQ(spot->balances()->size(), 1u);

    using Json = std::vector<std::string>;
    const Json json{"application/json"};
    // Unlike signed_target() this stops before the signature. It serves the requests that have no
    // signature vector and are compared by prefix.
    const auto plain = [](std::string_view path, std::string_view params = "") {
        return std::string(path) + "?" + signature_query() + std::string(params);
    };
    const auto requests = sent(before);
    // Seven is one account lookup plus six operations: two placements, cancel, query, open orders
    // and balances.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0], std::make_tuple(std::string("GET"), signed_target("/v1/account/accounts", "", accounts_signature),
                                           std::string(), Json{}));
    // These are the requests after the lookup, in call order. The bodies are compared as text, so
    // their member order counts too. The GET rows expect no body and no content type.
    const std::vector<std::tuple<std::string, std::string, std::string, Json>> expected_rest = {
        {"POST", plain("/v1/order/orders/place"),
         R"({"account-id":"100009","amount":"0.5","client-order-id":"c\"1","price":"300.1","symbol":"btcusdt","type":"buy-limit"})", json},
        {"POST", plain("/v2/algo-orders"),
         R"({"accountId":"100009","clientOrderId":"tvalgo-1709622489012","orderSide":"buy","orderSize":"0.5","orderType":"market","stopPrice":"250","symbol":"btcusdt"})",
         json},
        {"POST", plain("/v1/order/orders/59378/submitcancel"), "{}", json},
        {"GET", plain("/v1/order/orders/59378"), "", Json{}},
        {"GET", plain("/v1/order/openOrders", "&account-id=100009&symbol=btcusdt"), "", Json{}},
        {"GET", plain("/v1/account/accounts/100009/balance"), "", Json{}},
    };
    for (size_t i = 0; i < expected_rest.size(); ++i) {
        // Shifted by one because requests[0] is the account lookup checked above.
        const auto& [method, target, body, type] = requests[i + 1];
        EXPECT_EQ(method, std::get<0>(expected_rest[i]));
        // Requiring "&Signature=" right after the prefix shows that no unexpected parameter
        // slipped in between.
        EXPECT_TRUE(target.starts_with(std::get<1>(expected_rest[i]) + "&Signature=")) << target;
        EXPECT_EQ(body, std::get<2>(expected_rest[i])) << target;
        EXPECT_EQ(type, std::get<3>(expected_rest[i])) << target;
    }
    // Index 3 is the cancel: lookup 0, limit order 1, trigger order 2. Here the signature itself
    // is compared too.
    EXPECT_EQ(std::get<1>(requests[3]), signed_target("/v1/order/orders/59378/submitcancel", "", cancel_signature));
    // After the failed lookup the accounts were asked once.
    size_t lookups = 0;
    // The "?" in the prefix keeps the balance request, /v1/account/accounts/100009/balance, out of
    // the count.
    for (const auto& r : requests) lookups += std::get<1>(r).starts_with("/v1/account/accounts?") ? 1 : 0;
    EXPECT_EQ(lookups, 1u);
    // This walks the venue's full log, the failed first lookup included, because the secret may go
    // into the signature but must not appear in a target.
    for (const ReceivedRequest& r : venue_.requests()) EXPECT_EQ(r.target.find(api_secret), std::string::npos);
}

// Runs the linear operations in sequence. The expected list starts with the order itself, which
// shows that no account lookup precedes it on this market.
TEST_F(HtxLoopback, LinearTradingOnV5AndARateLimitWithItsDelay) {
    venue_.route("POST", "/v5/trade/order", std::string(v5_place_reply));
    // This reply answers all the sends of the cancel. Its Retry-After of 2 seconds must come back
    // twice: as the wait between sends and as the delay in the final error.
    venue_.route("POST", "/v5/trade/cancel_order",
                 ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"status":"error","err-code":"request-rate-limit","err-msg":"slow"})"));
    venue_.route("GET", "/v5/trade/order", std::string(v5_resting_order_reply));
    venue_.route("GET", "/v5/trade/order/opens", std::string(v5_two_open_orders_reply));
    venue_.route("GET", "/v5/account/balance", std::string(v5_balance_reply));
    auto linear = adapter(MarketKind::UsdMFutures);
    // Neither a side nor a price is set. The body must then say "buy" and "market", hold no price
    // member, and carry the volume 2 as a number, not as text.
    OrderRequest market;
    market.symbol = btc_usdt;
    market.quantity = dec("2");
    ASSERT_TRUE(linear->place_order(market));
    // When the resends are used up the caller gets a rate-limit error with the venue's 2 seconds,
    // not the err-code text of the body.
    EXPECT_EQ(linear->cancel_order(btc_usdt, "1"), std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_secs(2))));
    ASSERT_TRUE(linear->query_order(btc_usdt, "1"));
    ASSERT_EQ(linear->open_orders(btc_usdt)->size(), 2u);
    ASSERT_EQ(linear->balances()->size(), 2u);
    const std::string cancel = R"({"contract_code":"BTC-USDT","order_id":"1"})";
    // The transport resends a rate-limited request after the venue's delay, three times.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"POST", "/v5/trade/order?" + signature_query(),
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","reduce_only":0,"side":"buy","type":"market","volume":2})"},
        {"POST", "/v5/trade/cancel_order?" + signature_query(), cancel},
        {"POST", "/v5/trade/cancel_order?" + signature_query(), cancel},
        {"POST", "/v5/trade/cancel_order?" + signature_query(), cancel},
        {"POST", "/v5/trade/cancel_order?" + signature_query(), cancel},
        {"GET", "/v5/trade/order?" + signature_query() + "&contract_code=BTC-USDT&order_id=1", ""},
        {"GET", "/v5/trade/order/opens?" + signature_query() + "&contract_code=BTC-USDT&limit=100", ""},
        {"GET", "/v5/account/balance?" + signature_query(), ""},
    };
    // Eight requests are expected: one order, four sends of the cancel and three reads.
    const auto requests = sent();
    ASSERT_EQ(requests.size(), expected.size());
    // Four sends have three waits between them, each as long as the header asked.
    EXPECT_EQ(venue_.sleeps(), std::vector<net::Duration>(3, net::Duration::from_secs(2)));
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [method, target, body] = expected[i];
        EXPECT_EQ(std::get<0>(requests[i]), method);
        EXPECT_TRUE(std::get<1>(requests[i]).starts_with(target + "&Signature=")) << std::get<1>(requests[i]);
        EXPECT_EQ(std::get<2>(requests[i]), body);
    }
    // printf '%s\n%s\n%s\n%s' GET 127.0.0.1 /v5/trade/order "$Q&contract_code=BTC-USDT&order_id=1" |
    //   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
    EXPECT_EQ(std::get<1>(requests[5]), signed_target("/v5/trade/order", "&contract_code=BTC-USDT&order_id=1",
                                                      "ORBJf2N5r7QRbMKzD0f2inTH6Bu7echeGq9VeniTadI="));
}

// Follows one spot connection from subscription through data and heartbeat to a drop, and checks
// that the adapter restores it without a new subscribe call.
TEST_F(HtxLoopback, TheSpotStreamOverTlsInflatesGzipAnswersPingsAndIsRepaired) {
    auto spot = adapter(MarketKind::Spot);
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    const std::vector<ReceivedFrame> texts{text_frame(sub("market.btcusdt.trade.detail", "btcusdt")),
                                           text_frame(sub("market.btcusdt.depth.step0", "btcusdt"))};
    // The frames travel through a real socket, so the test must wait for them before it reads the
    // log; reading at once could find it short.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.frames(), texts);
    // Of the four pushes, the ping and the subscription's acknowledgement must yield no event. The
    // trade and depth messages give the three that are polled below.
    venue_.ws.push_gzip(R"({"ping":1492420473027})");
    venue_.ws.push_gzip(R"({"id":"btcusdt","status":"ok","subbed":"market.btcusdt.trade.detail","ts":1})");
    venue_.ws.push_gzip(trade_message);
    venue_.ws.push_gzip(depth_message);
    auto events = exchanges::testing::poll_until(*spot, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[2].kind(), model::EventKind::BookSnapshot);
    // The pong is the third frame on this connection, after the two subscriptions, and must repeat
    // the ping's number unchanged.
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames().back(), text_frame(R"({"pong":1492420473027})"));

    // From here the test makes no subscribe call. The adapter has to report the loss, dial again
    // and report the repair, in that order.
    venue_.ws.drop_connection();
    events = exchanges::testing::poll_until(*spot, 2);
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    // The second connection must carry the same two subscriptions in the same order, and not the
    // pong that belonged to the first.
    EXPECT_EQ(venue_.ws.frames(1), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws", "/ws"}));
}

TEST_F(HtxLoopback, TheLinearStreamsAndThePrivateLogin) {
    auto linear = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(linear->subscribe_ticker(btc_usdt));
    // The subscription has to reach the venue before the ticker message is pushed, so that the
    // push finds an open connection.
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    venue_.ws.push_gzip(detail_message);
    auto events = exchanges::testing::poll_until(*linear, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Ticker);

    // The private stream is started through the test's access class. It opens a connection of its
    // own, so the venue then counts two.
    ASSERT_TRUE(HtxAdapterAccess::start_private(*linear));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    // The paths are listed in the order of the dials: market data first, the private stream
    // second.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/linear-swap-ws", "/linear-swap-notification"}));
    // Index 1 is the second connection, and its first frame must be the login. The check covers
    // the fixed opening members and stops after the access key id.
    const auto login = venue_.ws.frames(1).at(0).payload;
    EXPECT_TRUE(login.starts_with(R"({"op":"auth","type":"api","AccessKeyId":"htx-test-key-5e1d",)")) << login;
    venue_.ws.push_gzip(swap_order_notification);
    // Private events come out of the same poll as market data, so the caller needs no second
    // queue.
    events = exchanges::testing::poll_until(*linear, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::OrderUpdate);
}

TEST_F(HtxLoopback, RefusalsSendNothing) {
    // The first two adapters have credentials but an unrouted market; the third has a routed
    // market but no credentials. The list's elements are const, so auto& binds to const
    // unique_ptr, through which the adapters can still be called.
    for (auto& refused : {adapter(MarketKind::CoinMFutures), adapter(MarketKind::Margin), adapter(MarketKind::Spot, std::nullopt)}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->cancel_order(btc_usdt, "1"));
    }
    auto inverse = adapter(MarketKind::CoinMFutures);
    // Candles and trades need no signature, so these refusals come from the market alone.
    EXPECT_FALSE(inverse->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(inverse->subscribe_trades(btc_usdt));
    // Both ends are checked: no REST request was logged and no stream was dialled.
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

}  // namespace htx_loopback_test
}  // namespace tarvex::exchanges::htx
