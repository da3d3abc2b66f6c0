// The adapter over the real transport chain against the loopback venue: what reaches the venue's
// REST service byte for byte on both markets, and the streams over TLS with their subscriptions,
// a drop and its repair, the books resynchronised from the venue's snapshots.
#include "gate/fixture.hpp"
#include "support/book_replica.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::gate {
namespace gate_loopback_test {

using model::Event;
using model::MarketKind;
using net::testing::ReceivedFrame;
using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;
using exchanges::testing::BookReplica;
using namespace testing;

// printf '%s' "POST\n/api/v4/spot/orders\n\n$B\n1709622489" | openssl dgst -sha512 -hmac gate-secret-7b6c5d4e
// with B the SHA-512 of the body {"amount":"0.5","currency_pair":"BTC_USDT","price":"300.1","side":"buy","type":"limit"}
constexpr std::string_view post_signature =
    "0429c850408446b928cbf0508d0a051b838588df1d4fd90287839fa11459eb839f2cff6f6a561ecbfe89b0426a7f67154ea1bc509e07ddcd38633220f4a0ffc6";

// Compared as a pair in this order: a repaired stream reports the loss first, then the return.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

ReceivedFrame text_frame(std::string text) { return {ReceivedFrame::Kind::Text, std::move(text)}; }
// The payload goes in as it is, so callers pass JSON texts with their quotes and commas. The time
// is the test clock in whole seconds, written out, and must follow test_clock_ms.
std::string subscription(std::string_view channel, std::string_view payload) {
    return R"({"time":1709622489,"channel":")" + std::string(channel) + R"(","event":"subscribe","payload":[)" +
           std::string(payload) + "]}";
}

// Each test gets a fresh venue, with its own routes, recorded requests and stream connections.
// Adapters are made inside the test bodies and so are destroyed before the venue they talk to.
class GateLoopback : public ::testing::Test {
protected:
    // The clock given here stands still, which keeps timestamps and signatures constant. A test
    // that has to wait out a back-off builds its adapter with a clock of its own.
    std::unique_ptr<GateAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<GateAdapter>(venue_.setup(loopback_endpoints(venue_), [] { return test_clock_ms; }),
                                             config_for(market), std::move(credentials));
    }

    // The requests, as (method, target, body).
    std::vector<std::tuple<std::string, std::string, std::string>> sent() const {
        // Leaves the headers out so that whole request lists compare easily; tests that care about
        // headers read them from the venue. Each resend of a request counts as an entry.
        std::vector<std::tuple<std::string, std::string, std::string>> out;
        for (const ReceivedRequest& r : venue_.requests()) out.emplace_back(r.method, r.target, r.body);
        return out;
    }

    // The adapter's endpoints and its setup both come from this object, so it has to outlive every
    // adapter made from it.
    LoopbackVenue venue_;
};

// Routes are given by method and path without the query; the queries the adapter adds are checked
// afterwards, in the recorded targets.
TEST_F(GateLoopback, SpotTradingReachesTheVenueWithExactTargetsHeadersAndBodies) {
    venue_.route("POST", "/api/v4/spot/orders", std::string(spot_order_row));
    venue_.route("POST", "/api/v4/spot/price_orders", R"({"id":1234})");
    // The order id a"b must arrive as a%22b: the quote is percent-encoded before the id becomes
    // part of the path.
    venue_.route("DELETE", "/api/v4/spot/orders/a%22b", std::string(spot_order_row));
    venue_.route("GET", "/api/v4/spot/orders/12332324", std::string(spot_order_row));
    venue_.route("GET", "/api/v4/spot/orders", "[" + std::string(spot_order_row) + "]");
    venue_.route("GET", "/api/v4/spot/accounts", R"([{"currency":"USDT","available":"1","locked":"0"}])");
    auto spot = adapter(MarketKind::Spot);

    // The side is left at its default, which the expected body shows to be buy. The trailing zeros
    // are there on purpose: 0.50 and 300.10 must go out as 0.5 and 300.1, the form in which the
    // signature covers them.
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("0.50");
    limit.price = dec("300.10");
    ASSERT_TRUE(spot->place_order(limit));
    // Copies the limit order, so amount and price stay the same. A sell stop at 301 fires when the
    // price falls to it, hence the rule "<=" in the expected body.
    OrderRequest stop = limit;
    stop.order_type = model::OrderType::StopLimit;
    stop.stop_price = dec("301");
    stop.side = model::Side::Sell;
    // The venue answers with the number 1234; the adapter hands the id on as text.
    ASSERT_EQ(spot->place_order(stop)->id, "1234");
    ASSERT_TRUE(spot->cancel_order(btc_usdt, "a\"b"));
    ASSERT_TRUE(spot->query_order(btc_usdt, "12332324"));
    ASSERT_EQ(spot->open_orders(btc_usdt)->size(), 1u);
    ASSERT_EQ(spot->balances()->size(), 1u);

    // Bodies are compared as exact text, members in alphabetical order. The signature is taken
    // over these bytes, so another order of members would change it as well.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"POST", "/api/v4/spot/orders",
         R"({"amount":"0.5","currency_pair":"BTC_USDT","price":"300.1","side":"buy","type":"limit"})"},
        {"POST", "/api/v4/spot/price_orders",
         R"({"market":"BTC_USDT","put":{"account":"normal","amount":"0.5","price":"300.1","side":"sell","time_in_force":"gtc","type":"limit"},"trigger":{"expiration":0,"price":"301","rule":"<="}})"},
        {"DELETE", "/api/v4/spot/orders/a%22b?currency_pair=BTC_USDT", ""},
        {"GET", "/api/v4/spot/orders/12332324?currency_pair=BTC_USDT", ""},
        {"GET", "/api/v4/spot/orders?currency_pair=BTC_USDT&status=open", ""},
        {"GET", "/api/v4/spot/accounts", ""},
    };
    EXPECT_EQ(sent(), expected);
    const auto requests = venue_.requests();
    // The signature was computed outside the adapter, so a mistake in its signed text or hashing
    // cannot cancel itself out here. The order of the headers is part of the check.
    EXPECT_EQ(exchanges::testing::adapter_headers(requests[0]),
              (std::vector<std::pair<std::string, std::string>>{{"key", std::string(api_key)},
                                                                {"sign", std::string(post_signature)},
                                                                {"timestamp", "1709622489"},
                                                                {"content-type", "application/json"}}));
    // Holds for all six requests: the secret is in no target, and the signature has 128 hex
    // digits, the 64 bytes of an HMAC-SHA512. A request with a body has a fourth header, the
    // content type.
    for (const ReceivedRequest& r : requests) {
        EXPECT_EQ(r.target.find(api_secret), std::string::npos);
        const auto headers = exchanges::testing::adapter_headers(r);
        // Stops the test before headers 0 and 1 are read from a list that is too short.
        ASSERT_GE(headers.size(), 3u);
        EXPECT_EQ(headers[0].first, "key");
        EXPECT_EQ(headers[1].first, "sign");
        EXPECT_EQ(headers[1].second.size(), 128u);
        EXPECT_EQ(headers.size(), r.body.empty() ? 3u : 4u) << r.target;
    }
}

// Nine requests come from five calls: two for the ticker, one each for the candles and the order,
// four for the rate-limited cancel and one for the balances.
TEST_F(GateLoopback, FuturesMarketDataTradingAndARateLimitWithItsDelay) {
    venue_.route("GET", "/api/v4/futures/usdt/tickers", R"([{"contract":"BTC_USDT","last":"100.5","volume_24h_base":"42"}])");
    venue_.route("GET", "/api/v4/futures/usdt/order_book", R"({"id":5,"bids":[{"p":"100.4","s":3}],"asks":[{"p":"100.6","s":2}]})");
    venue_.route("GET", "/api/v4/futures/usdt/candlesticks", R"([{"t":1700000000,"o":"1","h":"2","l":"1","c":"2","v":3}])");
    venue_.route("POST", "/api/v4/futures/usdt/orders", std::string(futures_order_row));
    venue_.route("DELETE", "/api/v4/futures/usdt/orders/15675394",
                 ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"label":"TOO_MANY_REQUESTS","message":"slow"})"));
    venue_.route("GET", "/api/v4/futures/usdt/accounts", R"({"currency":"USDT","total":"10","available":"4","user":7})");
    auto futures = adapter(MarketKind::UsdMFutures);
    auto ticker = futures->ticker(btc_usdt);
    ASSERT_TRUE(ticker) << ticker.error().to_string();
    // Put together from two replies: last price 100.5 and volume 42 from the tickers, bid 100.4
    // and ask 100.6 from a book of depth 1. Neither reply carries a time, so the timestamp is 0.
    EXPECT_EQ(*ticker, (model::Ticker{btc_usdt, dec("100.5"), dec("100.4"), dec("100.6"), dec("42"), 0}));
    auto candles = futures->candles(btc_usdt, "1m", 1);
    ASSERT_TRUE(candles);
    // The venue gives seconds, the candle holds milliseconds: 1700000000 times 1000.
    EXPECT_EQ(candles->at(0).timestamp, 1'700'000'000'000);
    // No order type is set, so the default applies; the expected body shows a market order, with
    // price "0" and tif "ioc".
    OrderRequest market;
    market.symbol = btc_usdt;
    market.quantity = dec("2");
    ASSERT_TRUE(futures->place_order(market));
    // Once the resends are used up, the adapter reports the rate limit with the delay from the
    // venue's Retry-After header, 2 seconds.
    EXPECT_EQ(futures->cancel_order(btc_usdt, "15675394"),
              std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_secs(2))));
    // Total 10 less available 4 leaves 6 locked.
    EXPECT_EQ(*futures->balances(), (std::vector<model::Balance>{{"USDT", dec("4"), dec("6")}}));

    const auto requests = sent();
    // The checks below index up to 8, so a different count must stop the test here.
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[0], std::make_tuple(std::string("GET"), std::string("/api/v4/futures/usdt/tickers?contract=BTC_USDT"),
                                           std::string()));
    EXPECT_EQ(requests[1], std::make_tuple(std::string("GET"),
                                           std::string("/api/v4/futures/usdt/order_book?contract=BTC_USDT&limit=1"),
                                           std::string()));
    EXPECT_EQ(std::get<1>(requests[2]), "/api/v4/futures/usdt/candlesticks?contract=BTC_USDT&interval=1m&limit=1");
    EXPECT_EQ(std::get<2>(requests[3]), R"({"contract":"BTC_USDT","price":"0","reduce_only":false,"size":2,"tif":"ioc"})");
    // The transport resends a rate-limited request after the venue's delay, three times.
    for (size_t i = 4; i < 8; ++i) EXPECT_EQ(std::get<1>(requests[i]), "/api/v4/futures/usdt/orders/15675394");
    // Three waits lie between the four sends of the cancel, each as long as the venue asked.
    EXPECT_EQ(venue_.sleeps(), std::vector<net::Duration>(3, net::Duration::from_secs(2)));
    EXPECT_EQ(std::get<1>(requests[8]), "/api/v4/futures/usdt/accounts");
    // Public requests carry no credentials.
    EXPECT_TRUE(exchanges::testing::adapter_headers(venue_.requests()[0]).empty());
}

TEST_F(GateLoopback, TheSpotStreamOverTlsResynchronisesItsBookAndIsRepaired) {
    // The book has no id, and the stream's change is still delivered after it, as the third event
    // below shows.
    venue_.route("GET", "/api/v4/spot/order_book", R"({"update":1606294781000,"bids":[["19137.74","1"]],"asks":[]})");
    auto spot = adapter(MarketKind::Spot);
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    // Kept for a second use: after the repair the new connection must receive the same two
    // subscriptions in the same order.
    const std::vector<ReceivedFrame> texts{text_frame(subscription("spot.trades", R"("BTC_USDT")")),
                                           text_frame(subscription("spot.order_book_update", R"("BTC_USDT","100ms")"))};
    // Frames cross a real socket, so they are awaited before they are read; comparing at once
    // could find fewer.
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.frames(), texts);
    // The acknowledgement makes no event. The trade makes one and the book change two, because the
    // first change fetches the REST book: three events from three messages.
    venue_.ws.push_text(R"({"time":1,"channel":"spot.trades","event":"subscribe","result":{"status":"success"}})");
    venue_.ws.push_text(std::string(spot_trade_ms_message));
    venue_.ws.push_text(std::string(spot_book_message));
    auto events = exchanges::testing::poll_until(*spot, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[2].kind(), model::EventKind::BookDelta);

    venue_.ws.drop_connection();
    events = exchanges::testing::poll_until(*spot, 2);
    // The repair takes place inside polling, and the test calls no subscribe again.
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    // Connections count from 0, so this is the repaired one.
    EXPECT_EQ(venue_.ws.frames(1), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws/v4/", "/ws/v4/"}));
    // The first delta on the new connection brings a fresh snapshot along.
    venue_.ws.push_text(std::string(spot_book_message));
    events = exchanges::testing::poll_until(*spot, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BookSnapshot);
    // One REST book for each connection: the book from before the drop is not carried over, since
    // changes may have been lost in between.
    EXPECT_EQ(venue_.requests_to("/api/v4/spot/order_book").size(), 2u);
}

TEST_F(GateLoopback, TheFuturesStreamAndTheUserDataStream) {
    // The id lies inside the change's range, 2517661101 to 2517661113, so the change straddles the
    // book and is applied after it.
    venue_.route("GET", "/api/v4/futures/usdt/order_book", R"({"id":2517661105,"bids":[],"asks":[]})");
    // The user id in this reply goes into the payload of the private orders subscription, checked
    // below as "12345".
    venue_.route("GET", "/api/v4/futures/usdt/accounts", R"({"user":12345})");
    auto futures = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(futures->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // Futures subscriptions name a depth as well, "20", the same as the limit of the REST book.
    EXPECT_EQ(venue_.ws.frames().at(0), text_frame(subscription("futures.order_book_update", R"("BTC_USDT","100ms","20")")));
    venue_.ws.push_text(std::string(futures_book_message));
    auto events = exchanges::testing::poll_until(*futures, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{model::OrderBookSnapshot{btc_usdt, 2517661105, {}, {}, 0}}));
    // Index 1 is the level 54664.5; index 0 holds the level with size 0.
    EXPECT_EQ(std::get<model::BookDelta>(events[1].value).bids.at(1).quantity, dec("58794"));
    // Asked with its id, which the deltas' ids are held against.
    EXPECT_EQ(venue_.requests_to("/api/v4/futures/usdt/order_book").at(0).target,
              "/api/v4/futures/usdt/order_book?contract=BTC_USDT&limit=20&with_id=true");

    // Opens a second connection beside the public one, to the same path; its first frame is the
    // orders subscription.
    ASSERT_TRUE(GateAdapterAccess::open_private(*futures));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/v4/ws/usdt", "/v4/ws/usdt"}));
    const auto orders = venue_.ws.frames(1).at(0).payload;
    // Compared up to the start of the signature, so this fixes the channel, the payload and the
    // login fields but not the signature's value.
    EXPECT_TRUE(orders.starts_with(R"({"time":1709622489,"channel":"futures.orders","event":"subscribe","payload":["12345","!all"],"auth":{"method":"api_key","KEY":"gate-test-key-3f2a","SIGN":")"))
        << orders;
    venue_.ws.push_text(R"({"event":"update","channel":"futures.orders","result":[)" + std::string(futures_order_row) + "]}");
    events = exchanges::testing::poll_until(*futures, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), model::EventKind::OrderUpdate);
}

TEST_F(GateLoopback, RefusalsSendNothing) {
    // The first two are refused for their market although they have credentials, the third for
    // lack of credentials on a market that is served.
    for (auto& refused : {adapter(MarketKind::CoinMFutures), adapter(MarketKind::Margin), adapter(MarketKind::Spot, std::nullopt)}) {
        EXPECT_FALSE(refused->balances());
        EXPECT_FALSE(refused->cancel_order(btc_usdt, "1"));
    }
    // Market data needs no credentials, so here it is the market itself that is refused, for REST
    // and stream alike.
    auto inverse = adapter(MarketKind::CoinMFutures);
    EXPECT_FALSE(inverse->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(inverse->subscribe_trades(btc_usdt));
    // Shows that the refusals come before any traffic: no request was recorded and no stream
    // connection was opened.
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

// A spot book change with chosen ids. Bids and asks are JSON arrays passed as text, so an
// unchanged side is "[]" and not an empty string.
std::string spot_book_update(uint64_t first, uint64_t last, std::string_view bids, std::string_view asks) {
    return R"({"time":1606294781,"channel":"spot.order_book_update","event":"update","result":{"t":1606294781123,"s":"BTC_USDT","U":)" +
           std::to_string(first) + R"(,"u":)" + std::to_string(last) + R"(,"b":)" + std::string(bids) + R"(,"a":)" +
           std::string(asks) + "}}";
}

// Before: a failed snapshot passed for an empty book, and a lost update went unnoticed.
TEST_F(GateLoopback, TheSpotBookStaysTheVenuesThroughAFailedSnapshotAndALostUpdate) {
    // Shared with the adapter's clock, so the test can move time forward and let the back-off
    // after a failed book run out.
    auto now = std::make_shared<uint64_t>(test_clock_ms);
    auto spot = std::make_unique<GateAdapter>(venue_.setup(loopback_endpoints(venue_), [now] { return *now; }),
                                              config_for(MarketKind::Spot), test_credentials());
    // Two replies for one path: the first request gets the 502, the next one the book.
    venue_.route("GET", "/api/v4/spot/order_book",
                 net::testing::ScriptedReply{}.with_status(502, "Bad Gateway").with_body("<html>bad gateway</html>"));
    venue_.route("GET", "/api/v4/spot/order_book", R"({"update":1606294781000,"bids":[["10","5"]],"asks":[["11","1"]]})");
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));

    // The replica called held follows the venue's book by hand; book is built from the adapter's
    // events. Both start equal and must agree after each repair.
    BookReplica held;
    held.change({{dec("10"), dec("1")}, {dec("9"), dec("2")}}, {{dec("11"), dec("1")}});
    BookReplica book = held;
    // Delivers the texts and applies the resulting events to book. The trade message sent along
    // needs the trades subscription and does not show up in the returned events, as the empty
    // first step proves.
    const auto step = [&](std::vector<std::string> texts) {
        auto events = exchanges::testing::deliver_before(venue_, *spot, texts, spot_trade_ms_message);
        book.apply(events);
        return events;
    };
    held.change({{dec("10"), dec("5")}, {dec("9"), dec("0")}}, {});
    // The REST book fails, so the change is held back: no events, and above all no snapshot of an
    // empty book.
    EXPECT_TRUE(step({spot_book_update(101, 102, R"([["10","5"],["9","0"]])", "[]")}).empty());
    *now += 250;
    held.change({}, {{dec("12"), dec("3")}});
    // After 250 ms the next change asks again. The REST book brings 10 at 5 and 11 at 1 without
    // the level 9, and change 103 adds 12 at 3, which together make the book held.
    EXPECT_EQ(step({spot_book_update(103, 103, "[]", R"([["12","3"]])")}).size(), 2u);
    EXPECT_EQ(book, held);
    // The 502 caused no wait in the transport; the second attempt depends on the adapter's clock
    // alone.
    EXPECT_TRUE(venue_.sleeps().empty());

    // Update 104 never arrives.
    held.change({{dec("8"), dec("4")}}, {});
    // This is update 105; the level 8 above belongs to the lost 104 and can reach book only
    // through a new REST book.
    held.change({{dec("7"), dec("1")}}, {});
    // Clears the earlier replies, so that the next request gets the book which includes 104 and
    // 105.
    venue_.clear_route("GET", "/api/v4/spot/order_book");
    venue_.route("GET", "/api/v4/spot/order_book",
                 R"({"update":1606294782000,"bids":[["10","5"],["8","4"],["7","1"]],"asks":[["11","1"],["12","3"]]})");
    // 105 does not follow 103, so the adapter fetches the book again and then delivers the change.
    // Setting 7 to 1 a second time alters nothing, because levels carry absolute quantities.
    EXPECT_EQ(step({spot_book_update(105, 105, R"([["7","1"]])", "[]")}).size(), 2u);
    EXPECT_EQ(book, held);
    // The failed request, the one after the back-off and the one for the gap.
    EXPECT_EQ(venue_.requests_to("/api/v4/spot/order_book").size(), 3u);
}

}  // namespace gate_loopback_test
}  // namespace tarvex::exchanges::gate
