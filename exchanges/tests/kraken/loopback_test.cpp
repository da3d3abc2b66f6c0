// The adapter over the real transport chain against the loopback venue: what reaches the venue's
// REST services byte for byte on both interfaces, and the streams over TLS, the Futures account
// stream re-opened when its challenge comes a poll later.
#include "kraken/fixture.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_loopback_test {

using model::Event;
using model::MarketKind;
using net::testing::ReceivedFrame;
using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;
using namespace testing;

// As in the signing tests (K: secret_hex):
//   { printf '%s' /0/private/AddOrder; printf '%s' "1700000000000$BODY" | openssl dgst -sha256 -binary; } |
//     openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A
constexpr std::string_view add_order_sign =
    "L1bsb+/nVnT9/Gx1QuQkBwLn5UHJqIxZz0oaWLjmD60nVLy9uRk1NRfA9n59RJEDq9iVYMvbB8QOl4qb8suBfg==";
//   printf '%s' "${POSTDATA}1700000000000/api/v3/sendorder" | openssl dgst -sha256 -binary |
//     openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A
constexpr std::string_view send_order_authent =
    "KWocJGz4gT3IPB95FtnG/3OU4aZFr8r1czU1eXg3pRhPAxO6fDptrsjIGp6JHSKVA2xkbLbJZat4Q4lTQaoeZw==";

// The stream tests compare whole event lists with these two: the spot stream gives both for one
// drop, the Futures account stream gives them apart.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};
using Headers = std::vector<std::pair<std::string, std::string>>;

ReceivedFrame text_frame(std::string text) { return {ReceivedFrame::Kind::Text, std::move(text)}; }

// GoogleTest builds a new fixture for each test, so every test starts with a venue of its own and
// its request and connection counts begin at zero.
class KrakenLoopback : public ::testing::Test {
protected:
    // All five services point at the one venue, so requests are told apart by path alone. Adapters
    // are locals of the tests and are gone before venue_ is destroyed.
    std::unique_ptr<KrakenAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<KrakenAdapter>(venue_.setup(loopback_endpoints(venue_)), config_for(market),
                                               std::move(credentials));
    }

    // The values are picked to change on the wire: 0.50 is sent as 0.5, 300.10 as 300.1, and the
    // quote mark in the client id as %22. The side is left at its default, which the expected
    // bodies show as buy.
    OrderRequest limit_order() const {
        OrderRequest order;
        order.symbol = btc_usd;
        order.order_type = model::OrderType::Limit;
        order.quantity = dec("0.50");
        order.price = dec("300.10");
        order.client_order_id = "c\"1";
        return order;
    }

    LoopbackVenue venue_;
};

TEST_F(KrakenLoopback, SpotTradingSendsExactFormsAndHeaders) {
    venue_.route("POST", "/0/private/AddOrder", spot_result(R"({"txid":["OUF4EM"]})"));
    venue_.route("POST", "/0/private/QueryOrders",
                 spot_result(R"({"OUF4EM":{"status":"open","vol":"0.5","descr":{"type":"buy","ordertype":"limit","price":"300.1"}}})"));
    venue_.route("POST", "/0/private/CancelOrder", spot_result(R"({"count":1})"));
    venue_.route("POST", "/0/private/OpenOrders", spot_result(R"({"open":{}})"));
    venue_.route("POST", "/0/private/BalanceEx", spot_result(R"({"ZUSD":{"balance":"2","hold_trade":"1"}})"));
    auto spot = adapter(MarketKind::Spot);
    ASSERT_TRUE(spot->place_order(limit_order()));
    ASSERT_TRUE(spot->query_order(btc_usd, "OUF4EM"));
    ASSERT_TRUE(spot->cancel_order(btc_usd, "OUF4EM"));
    ASSERT_TRUE(spot->open_orders(std::nullopt));
    // The available part is the balance less what is held for trades: 2 - 1 = 1, with the other 1
    // held.
    EXPECT_EQ(*spot->balances(), (std::vector<model::Balance>{{"ZUSD", dec("1"), dec("1")}}));

    // The nonce leads every form and rises by one from the clock's 1700000000000, so the order of
    // the calls above fixes these texts. The signature covers the body byte for byte, so the order
    // of the fields counts too.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/0/private/AddOrder", "nonce=1700000000000&pair=XBTUSD&type=buy&ordertype=limit&volume=0.5&price=300.1&cl_ord_id=c%221"},
        {"/0/private/QueryOrders", "nonce=1700000000001&txid=OUF4EM"},
        {"/0/private/CancelOrder", "nonce=1700000000002&txid=OUF4EM"},
        {"/0/private/OpenOrders", "nonce=1700000000003"},
        {"/0/private/BalanceEx", "nonce=1700000000004"},
    };
    const auto requests = venue_.requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReceivedRequest& r = requests[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, expected[i].first);
        EXPECT_EQ(r.body, expected[i].second);
        const Headers headers = exchanges::testing::adapter_headers(r);
        ASSERT_EQ(headers.size(), 3u) << r.target;
        EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"api-key", std::string(api_key)}));
        EXPECT_EQ(headers[1].first, "api-sign");
        EXPECT_EQ(headers[2], (std::pair<std::string, std::string>{"content-type", "application/x-www-form-urlencoded"}));
        // The secret serves only as the signing key and must not turn up in a form.
        EXPECT_EQ(r.body.find(api_secret), std::string::npos);
    }
    // Only the first signature is compared in full. It holds for exactly this nonce and body, so a
    // change to the form or to limit_order means running the openssl command above again.
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[0])[1].second, add_order_sign);
}

TEST_F(KrakenLoopback, FuturesTradingSendsExactPostDataAndHeaders) {
    venue_.route("POST", "/derivatives/api/v3/sendorder", R"({"result":"success","sendStatus":{"order_id":"61ca","status":"placed"}})");
    venue_.route("POST", "/derivatives/api/v3/orders/status",
                 R"({"result":"success","orders":[{"order":{"side":"buy","quantity":"0.5","orderType":"lmt"},"status":"ENTERED_BOOK"}]})");
    // The route gives the same 429 to every attempt, so the resends run out and the caller gets
    // the rate-limit error, with the delay taken from Retry-After.
    venue_.route("POST", "/derivatives/api/v3/cancelorder",
                 ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"result":"error","error":"apiLimitExceeded"})"));
    venue_.route("GET", "/derivatives/api/v3/openorders", R"({"result":"success","openOrders":[]})");
    venue_.route("GET", "/derivatives/api/v3/accounts",
                 R"({"result":"success","accounts":{"flex":{"currencies":{"USD":{"quantity":"5","available":"3"}}}}})");
    auto futures = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(futures->place_order(limit_order()));
    ASSERT_TRUE(futures->query_order(btc_usd, "61ca"));
    // The transport sends a rate-limited request again after the venue's delay, three times.
    EXPECT_EQ(failure_of(futures->cancel_order(btc_usd, "61ca")), model::ExchangeError::rate_limited(net::Duration::from_secs(2)));
    ASSERT_TRUE(futures->open_orders(btc_usd));
    // The venue names the total and the available part, so the held part is the difference: 5 - 3
    // = 2.
    EXPECT_EQ(*futures->balances(), (std::vector<model::Balance>{{"USD", dec("3"), dec("2")}}));
    // The waits are recorded as durations: three of two seconds lie between the four sends of one
    // cancellation.
    EXPECT_EQ(venue_.sleeps(), std::vector<net::Duration>(3, net::Duration::from_secs(2)));

    struct Sent {
        std::string method, target, body;
    };
    // Futures bodies carry no nonce, which travels in a header instead. The status query sends its
    // ids as a JSON array, so ["61ca"] appears percent-encoded. The symbol given to open_orders
    // does not reach the venue: the target has no query.
    const std::vector<Sent> expected{
        {"POST", "/derivatives/api/v3/sendorder",
         "orderType=lmt&symbol=PF_XBTUSD&side=buy&size=0.5&reduceOnly=false&limitPrice=300.1&cliOrdId=c%221"},
        {"POST", "/derivatives/api/v3/orders/status", "orderIds=%5B%2261ca%22%5D"},
        {"POST", "/derivatives/api/v3/cancelorder", "order_id=61ca"},
        {"POST", "/derivatives/api/v3/cancelorder", "order_id=61ca"},
        {"POST", "/derivatives/api/v3/cancelorder", "order_id=61ca"},
        {"POST", "/derivatives/api/v3/cancelorder", "order_id=61ca"},
        {"GET", "/derivatives/api/v3/openorders", ""},
        {"GET", "/derivatives/api/v3/accounts", ""},
    };
    const auto requests = venue_.requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReceivedRequest& r = requests[i];
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.target, expected[i].target);
        EXPECT_EQ(r.body, expected[i].body);
        const Headers headers = exchanges::testing::adapter_headers(r);
        // A GET has no body and so no content type, which leaves the three signing headers; a POST
        // adds the fourth.
        ASSERT_EQ(headers.size(), expected[i].method == "GET" ? 3u : 4u) << r.target;
        EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"apikey", std::string(api_key)}));
        EXPECT_EQ(headers[1].first, "nonce");
        EXPECT_EQ(headers[2].first, "authent");
        if (headers.size() == 4) {
            EXPECT_EQ(headers[3], (std::pair<std::string, std::string>{"content-type", "application/x-www-form-urlencoded"}));
        }
    }
    // Each resend of the cancellation is signed with a nonce of its own; the venue refuses one it
    // has seen.
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[0])[1].second, "1700000000000");
    // The signed path starts at /api/v3, without the /derivatives that the request target has. As
    // with the spot constant, a changed body needs a newly computed value.
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[0])[2].second, send_order_authent);
    // The order took ...000 and the status query ...001, so the four cancellations at indexes 2 to
    // 5 take ...002 to ...005.
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(exchanges::testing::adapter_headers(requests[i])[1].second, std::to_string(1700000000000 + i));
    // Body and path are the same in both sends, so the signatures can differ only through the
    // nonce.
    EXPECT_NE(exchanges::testing::adapter_headers(requests[2])[2].second,
              exchanges::testing::adapter_headers(requests[3])[2].second);
    // The open orders after them take the next nonce, signed over it and the path.
    const std::string open_nonce = "1700000000006";
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[6])[1].second, open_nonce);
    // With no body to sign, the digest covers the nonce followed by the path. The expected value
    // comes from the adapter's own signing functions, so this checks which text is signed; the
    // openssl constant above checks the signing itself.
    const auto open_orders_authent =
        kraken_sign_with_key(kraken_signing_key(api_secret), digest_bytes(sha256(open_nonce + "/api/v3/openorders")));
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[6])[2].second, open_orders_authent->view());
}

TEST_F(KrakenLoopback, MarketDataOverRestOnBothInterfaces) {
    // The rows are keyed XXBTZUSD although the request names XBTUSD, and "last" stands beside
    // them, so the reply cannot be read by looking up the requested pair. The volume is the
    // seventh column, "3"; the "1" before it is not used.
    venue_.route("GET", "/0/public/OHLC", spot_result(R"({"XXBTZUSD":[[1700000000,"1","2","0.5","1.5","1","3",2]],"last":1700000000})"));
    venue_.route("GET", "/api/charts/v1/trade/PF_XBTUSD/1m",
                 R"({"candles":[{"time":1700000000000,"open":"1","high":"2","low":"0.5","close":"1.5","volume":"3"}]})");
    auto spot = adapter(MarketKind::Spot);
    auto futures = adapter(MarketKind::UsdMFutures);
    const auto spot_candles = spot->candles(btc_usd, "1m", 720);
    const auto futures_candles = futures->candles(btc_usd, "1m", 720);
    ASSERT_TRUE(spot_candles && futures_candles);
    // Both replies describe one candle in different shapes. Spot gives its time in seconds, so
    // 1700000000 has to become 1700000000000 to match the Futures time, already in milliseconds.
    EXPECT_EQ(*spot_candles, *futures_candles);
    EXPECT_EQ(spot_candles->at(0).timestamp, 1'700'000'000'000);
    const auto requests = venue_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The interval "1m" becomes interval=1 for spot and a path segment for Futures. The limit of
    // 720 appears in neither target.
    EXPECT_EQ(requests[0].target, "/0/public/OHLC?pair=XBTUSD&interval=1");
    EXPECT_EQ(requests[1].target, "/api/charts/v1/trade/PF_XBTUSD/1m");
    // Public data goes out unsigned even though this adapter holds credentials.
    EXPECT_TRUE(exchanges::testing::adapter_headers(requests[0]).empty());
}

TEST_F(KrakenLoopback, TheSpotStreamOverTlsIsRepairedWithItsTexts) {
    auto spot = adapter(MarketKind::Spot);
    ASSERT_TRUE(spot->subscribe_trades(btc_usd));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usd));
    const std::vector<ReceivedFrame> texts{
        text_frame(R"({"method":"subscribe","params":{"channel":"trade","symbol":["BTC/USD"]}})"),
        text_frame(R"({"method":"subscribe","params":{"channel":"book","symbol":["BTC/USD"]}})")};
    // The frames cross a real socket, so the test waits for them to arrive before comparing.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.frames(), texts);
    // The acknowledgement gives no event. The three expected below are the two trades of the one
    // trade message and the book snapshot.
    venue_.ws.push_text(R"({"method":"subscribe","result":{"channel":"trade","symbol":"BTC/USD"},"success":true})");
    venue_.ws.push_text(std::string(spot_trade_message));
    venue_.ws.push_text(std::string(spot_book_snapshot));
    auto events = exchanges::testing::poll_until(*spot, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[2].kind(), model::EventKind::BookSnapshot);

    venue_.ws.drop_connection();
    events = exchanges::testing::poll_until(*spot, 2);
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    // Connections count from zero, so this is the replacement: it must carry both subscriptions
    // again, with the same texts in the same order.
    EXPECT_EQ(venue_.ws.frames(1), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/v2", "/v2"}));
}

TEST_F(KrakenLoopback, TheFuturesAccountStreamIsReopenedWhenItsChallengeComesAPollLater) {
    auto futures = adapter(MarketKind::UsdMFutures);
    // The public stream connects first, which makes the account stream connection 1 and its
    // replacement connection 2.
    ASSERT_TRUE(futures->subscribe_trades(btc_usd));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // Opening succeeds once the challenge is asked for; the stream counts as active only after the
    // answer below.
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*futures));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    EXPECT_EQ(venue_.ws.frames(1), std::vector<ReceivedFrame>{text_frame(R"({"event":"challenge","api_key":"kraken-test-key"})")});
    // Polling is what reads the challenge and sends the signed subscriptions, so the loop polls
    // and drops the events until the adapter no longer waits. Three frames are then due on this
    // connection: the challenge request, open_orders and balances.
    const auto answer = [&] {
        venue_.ws.push_text(R"({"event":"challenge","message":"226aee50-88fc-4618-a42a-34f7709570b2"})");
        net::testing::eventually([&] {
            (void)futures->poll_events();
            return !KrakenAdapterAccess::awaiting_challenge(*futures);
        });
        ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    };
    answer();
    EXPECT_TRUE(KrakenAdapterAccess::private_active(*futures));
    // Kept to compare with what the replacement connection receives.
    const auto frames = venue_.ws.frames(1);
    // The comparison stops where the signature begins, so its value is not checked here.
    EXPECT_TRUE(frames.at(1).payload.starts_with(
        R"({"event":"subscribe","feed":"open_orders","api_key":"kraken-test-key","original_challenge":"226aee50-88fc-4618-a42a-34f7709570b2","signed_challenge":")"));
    EXPECT_TRUE(frames.at(2).payload.starts_with(R"({"event":"subscribe","feed":"balances",)"));
    venue_.ws.push_text(R"({"feed":"balances","holding":{"usd":5}})");
    auto events = exchanges::testing::poll_until(*futures, 1);
    // The asset keeps the venue's lower-case spelling, and the whole holding counts as available.
    EXPECT_EQ(events, (std::vector<Event>{Event{std::vector<model::Balance>{{"usd", dec("5"), dec("0")}}}}));

    // The venue drops the account stream: the adapter opens a new one at once, and reports it
    // repaired once the challenge, which comes a poll later, is answered.
    venue_.ws.drop_connection();
    events = exchanges::testing::poll_until(*futures, 1);
    // Disconnected comes alone: the new socket is open, but its subscriptions cannot be sent
    // before a challenge is signed.
    EXPECT_EQ(events, (std::vector<Event>{disconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(3));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    EXPECT_TRUE(KrakenAdapterAccess::awaiting_challenge(*futures));
    // A poll with no challenge yet gives no events: neither a second disconnection nor an early
    // repair.
    EXPECT_EQ(futures->poll_events(), (std::vector<Event>{}));
    // The same challenge text as before, signed with the same secret, gives the same signature, so
    // the frames compared below can match byte for byte.
    venue_.ws.push_text(R"({"event":"challenge","message":"226aee50-88fc-4618-a42a-34f7709570b2"})");
    events = exchanges::testing::poll_until(*futures, 1);
    EXPECT_EQ(events, (std::vector<Event>{reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(2), frames);
    // Three upgrades are the public stream, the account stream and its replacement; the public
    // stream was not opened again.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws/v1", "/ws/v1", "/ws/v1"}));
}

TEST_F(KrakenLoopback, RefusalsSendNothing) {
    // Two adapters are refused for their market and the third for its missing credentials. The
    // braced list owns all three until the loop ends.
    for (auto& refused : {adapter(MarketKind::CoinMFutures), adapter(MarketKind::Margin), adapter(MarketKind::Spot, std::nullopt)}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->cancel_order(btc_usd, "1"));
    }
    EXPECT_FALSE(adapter(MarketKind::CoinMFutures)->subscribe_trades(btc_usd));
    // This market is served and credentials are present, so the refusal comes from the interval,
    // 12h.
    EXPECT_FALSE(adapter(MarketKind::Spot)->candles(btc_usd, "12h", 10));
    // Every adapter above shares this venue, so one empty record covers them all.
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

}  // namespace kraken_loopback_test
}  // namespace tarvex::exchanges::kraken
