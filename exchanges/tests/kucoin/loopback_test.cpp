// The adapter over the real transport chain against the loopback venue: what reaches the
// venue's REST service byte for byte, and the streams over TLS.
#include "kucoin/fixture.hpp"
#include "support/book_replica.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_loopback_test {

using model::Event;
using model::MarketKind;
using net::testing::ReceivedFrame;
using net::testing::ReceivedRequest;
using exchanges::testing::BookReplica;
using namespace testing;

// printf '%s' TEXT | openssl dgst -sha256 -hmac "$SECRET" -binary | base64 ($SECRET is api_secret)
// TEXT = 1700000000000POST/api/v1/orders{"clientOid":"tvex-1700000000000","postOnly":true,"price":"300.1","side":"buy","size":"1.5","symbol":"BTC-USDT","type":"limit"}
constexpr std::string_view place_signature = "lCgc1sc7pSBbsCuRRZLD014iehiKzZiIZwKtKMoXhj8=";
// TEXT = 1700000000000GET/api/v1/accounts?type=trade
constexpr std::string_view accounts_signature = "HYtO/CdE5vnG7Y1qoSNhrBI0uMPXjbpZhk196x2vZis=";
// TEXT = tarvex-pass
constexpr std::string_view signed_passphrase = "gis1WsEf7vT8umHKpnftcxzffdYHz4g97HNIT85Gl4B=";

// Compared as whole events: a dropped connection is expected to give this one first and the
// reconnected one after it.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

ReceivedFrame text_frame(std::string text) { return {ReceivedFrame::Kind::Text, std::move(text)}; }

// Frames are compared as whole texts, so the order of the fields counts. The id is the same in all
// public subscriptions checked here because the clock stands still.
std::string subscribe_text(std::string_view topic) {
    return R"({"id":"1700000000000","type":"subscribe","topic":")" + std::string(topic) + R"(","response":true})";
}

// Owns one venue for each test and builds adapters against it. Requests and stream connections of
// all adapters made in a test are logged in that one venue.
class KucoinLoopback : public ::testing::Test {
protected:
    // Routed before an adapter exists, because a public connection starts with a token request and
    // would otherwise get no token.
    KucoinLoopback() { route_public_tokens(venue_); }

    // Pass std::nullopt, or credentials without a passphrase, to get an adapter whose signed
    // operations are refused.
    std::unique_ptr<KucoinAdapter> adapter(MarketKind market, std::optional<Credentials> credentials = test_credentials()) {
        return std::make_unique<KucoinAdapter>(venue_.setup(loopback_endpoints(venue_)), config_for(market),
                                               std::move(credentials));
    }

    // The one request of the method and path; checks the signed headers, in their order, and that
    // "Content-Type" comes only with a body, after them.
    ReceivedRequest signed_request(std::string_view method, std::string_view path, std::string_view signature = {}) {
        // Filtered by method because orders are placed and listed under the same path.
        std::vector<ReceivedRequest> found;
        for (ReceivedRequest& r : venue_.requests_to(path))
            if (r.method == method) found.push_back(std::move(r));
        // Exactly one is demanded, so call this before the test sends a second request of the same
        // method and path.
        EXPECT_EQ(found.size(), 1u) << method << " " << path;
        // An ASSERT can't be used in a function that returns a value, so the failure is recorded
        // above and an empty request keeps back() from running on an empty vector.
        if (found.empty()) return {};
        const ReceivedRequest& r = found.back();
        // The transport writes header names in lower case; names are compared without case.
        std::vector<std::string> venue_headers;
        // Other headers of the transport, such as the host, are passed over; the ones kept stay in
        // the order they were received.
        for (const auto& [name, value] : r.headers)
            if (name.starts_with("kc-api") || name == "content-type") venue_headers.push_back(name);
        std::vector<std::string> expected{"kc-api-key", "kc-api-sign", "kc-api-timestamp", "kc-api-passphrase",
                                          "kc-api-key-version"};
        if (!r.body.empty()) expected.push_back("content-type");
        EXPECT_EQ(venue_headers, expected) << path;
        EXPECT_EQ(r.values_of("KC-API-KEY"), std::vector<std::string>{std::string(api_key)});
        EXPECT_EQ(r.values_of("KC-API-TIMESTAMP"), std::vector<std::string>{"1700000000000"});
        EXPECT_EQ(r.values_of("KC-API-PASSPHRASE"), std::vector<std::string>{std::string(signed_passphrase)});
        EXPECT_EQ(r.values_of("KC-API-KEY-VERSION"), std::vector<std::string>{"2"});
        // Checked where the caller gives a signature worked out by hand. Without one, the header's
        // presence and place are still checked above, but not its value.
        if (!signature.empty()) { EXPECT_EQ(r.values_of("KC-API-SIGN"), std::vector<std::string>{std::string(signature)}); }
        if (!r.body.empty()) { EXPECT_EQ(r.values_of("Content-Type"), std::vector<std::string>{"application/json"}); }
        return r;
    }

    LoopbackVenue venue_;
};

// The stopped clock makes the whole exchange repeatable: the timestamp header, the generated order
// id and therefore the signature come out the same on each run.
TEST_F(KucoinLoopback, SpotTradingReachesTheVenueWithExactRequests) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("POST", "/api/v1/orders", place_reply);
    venue_.route("DELETE", "/api/v1/orders/5bd6e9286d99522a52e458de", ok(R"({"cancelledOrderIds":["x"]})"));
    // The route is written in its encoded form, since that is the path the request arrives with.
    venue_.route("DELETE", "/api/v1/orders/a%2Fb%3Fc", ok(R"({"cancelledOrderIds":["x"]})"));
    venue_.route("GET", "/api/v1/orders/5c35c02703aa673ceec2a168", order_reply);
    venue_.route("GET", "/api/v1/orders", open_orders_reply);
    venue_.route("GET", "/api/v1/accounts", accounts_reply);

    // No client order id is set, so the adapter makes one from "tvex-" and a number that starts at
    // the clock's reading.
    OrderRequest order;
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::Limit;
    // Trailing zeros are not sent: 1.5000 becomes "1.5" and 300.10 below becomes "300.1". The
    // signature covers the body's text, so a different spelling would also change the signature.
    order.quantity = dec("1.5000");
    order.price = dec("300.10");
    order.post_only = true;
    ASSERT_EQ(spot->place_order(order)->id, "5bd6e9286d99522a52e458de");
    // Has to come before the second order below, as signed_request accepts a single POST to this
    // path.
    const ReceivedRequest placed = signed_request("POST", "/api/v1/orders", place_signature);
    EXPECT_EQ(placed.target, "/api/v1/orders");
    // The keys stand in alphabetical order, which is also the text that place_signature was
    // computed over.
    EXPECT_EQ(placed.body,
              R"({"clientOid":"tvex-1700000000000","postOnly":true,"price":"300.1","side":"buy","size":"1.5","symbol":"BTC-USDT","type":"limit"})");
    // Leaves the second order without an id as well, so it must take the next generated number.
    order.client_order_id.reset();
    ASSERT_TRUE(spot->place_order(order));
    // The id begins at offset 14, right after the 14 characters {"clientOid":" that open the body.
    EXPECT_EQ(venue_.requests_to("/api/v1/orders").at(1).body.find("tvex-1700000000001"), 14u);

    ASSERT_TRUE(spot->cancel_order(btc_usdt, "5bd6e9286d99522a52e458de"));
    EXPECT_TRUE(signed_request("DELETE", "/api/v1/orders/5bd6e9286d99522a52e458de").body.empty());
    // Left unencoded, the slash would add a path segment and the question mark would start a
    // query, so the request would name another resource.
    ASSERT_TRUE(spot->cancel_order(btc_usdt, "a/b?c"));
    EXPECT_EQ(signed_request("DELETE", "/api/v1/orders/a%2Fb%3Fc").target, "/api/v1/orders/a%2Fb%3Fc");
    EXPECT_EQ(spot->query_order(btc_usdt, "5c35c02703aa673ceec2a168")->status, model::OrderStatus::Filled);
    signed_request("GET", "/api/v1/orders/5c35c02703aa673ceec2a168");
    // The reply's rows are for other markets and one is inactive, yet both are returned: the
    // narrowing is left to the venue through the query checked next.
    ASSERT_EQ(spot->open_orders(btc_usdt)->size(), 2u);
    // Takes the last request because the two orders placed earlier went to the same path.
    EXPECT_EQ(venue_.requests_to("/api/v1/orders").back().target, "/api/v1/orders?status=active&symbol=BTC-USDT");
    ASSERT_EQ(spot->balances()->size(), 2u);
    // The signed text includes the query, so a signature over the bare path would not match
    // accounts_signature.
    EXPECT_EQ(signed_request("GET", "/api/v1/accounts", accounts_signature).target, "/api/v1/accounts?type=trade");
}

// The caller names BTC/USDT throughout, and XBTUSDTM has to appear both in the order's body and in
// the query.
TEST_F(KucoinLoopback, FuturesTradingUsesTheContractInBodiesAndQueries) {
    auto futures = adapter(MarketKind::UsdMFutures);
    venue_.route("POST", "/api/v1/orders", place_reply);
    venue_.route("GET", "/api/v1/orders", ok(R"({"items":[]})"));
    OrderRequest order;
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::StopMarket;
    order.side = model::Side::Sell;
    order.quantity = dec("3");
    order.stop_price = dec("250");
    order.reduce_only = true;
    // An id given by the caller is sent as it is, without the "tvex-" prefix.
    order.client_order_id = "own";
    ASSERT_TRUE(futures->place_order(order));
    // The stop order goes out as a market order with stop fields: a sell gives "stop":"loss" at
    // 250. Leverage "1" is sent though the request never set it.
    EXPECT_EQ(signed_request("POST", "/api/v1/orders").body,
              R"({"clientOid":"own","leverage":"1","reduceOnly":true,"side":"sell","size":"3","stop":"loss","stopPrice":"250","stopPriceType":"MP","symbol":"XBTUSDTM","type":"market"})");
    ASSERT_TRUE(futures->open_orders(btc_usdt));
    EXPECT_EQ(signed_request("GET", "/api/v1/orders").target, "/api/v1/orders?status=active&symbol=XBTUSDTM");
}

// The checks on the venue's log stand at the end, so one stray request or connection from any of
// the adapters fails the test.
TEST_F(KucoinLoopback, RefusalsSendNothing) {
    auto spot = adapter(MarketKind::Spot);
    OrderRequest order;
    order.symbol = btc_usdt;
    EXPECT_FALSE(spot->place_order(order));  // no quantity
    // Supplies what the first order lacked, so that this refusal is not again for the missing
    // quantity.
    order.quantity = dec("1");
    order.reduce_only = true;
    EXPECT_FALSE(spot->place_order(order));
    // As a path segment, ".." would resolve to the parent path, and the empty id in the next line
    // would address the order list, not one order.
    EXPECT_FALSE(spot->cancel_order(btc_usdt, ".."));
    EXPECT_FALSE(spot->query_order(btc_usdt, ""));
    EXPECT_FALSE(adapter(MarketKind::Spot, std::nullopt)->balances());
    // Key and secret without the passphrase: one of the signed headers could not be filled.
    EXPECT_FALSE(adapter(MarketKind::Spot, Credentials(SecretString(api_key), SecretString(api_secret)))->balances());
    auto margin = adapter(MarketKind::Margin);
    EXPECT_FALSE(margin->candles(btc_usdt, "1m", 1));
    EXPECT_FALSE(margin->subscribe_trades(btc_usdt));
    auto inverse = adapter(MarketKind::CoinMFutures);
    EXPECT_FALSE(inverse->balances());
    EXPECT_FALSE(inverse->subscribe_ticker(btc_usdt));
    // Covers token requests too, since those would reach this same REST log before a stream is
    // opened.
    EXPECT_TRUE(venue_.requests().empty());
    EXPECT_EQ(venue_.ws.connections(), 0u);
}

TEST_F(KucoinLoopback, MarketDataOverTheWire) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("GET", "/api/v1/market/candles", candles_reply);
    venue_.route("GET", "/api/v1/market/orderbook/level2_20", depth_reply);
    venue_.route("GET", "/api/v1/market/stats", stats_reply);
    // The interval is translated for the venue, "1h" to "1hour", and the limit of 200 does not
    // appear in the request checked below.
    ASSERT_EQ(spot->candles(btc_usdt, "1h", 200)->size(), 2u);
    ASSERT_EQ(spot->order_book(btc_usdt, 100)->last_update_id, 14610502970u);
    ASSERT_EQ(spot->ticker(btc_usdt)->timestamp, 1602832092060);
    EXPECT_EQ(venue_.requests_to("/api/v1/market/candles").at(0).target, "/api/v1/market/candles?symbol=BTC-USDT&type=1hour");
    EXPECT_EQ(venue_.requests_to("/api/v1/market/orderbook/level2_20").at(0).target,
              "/api/v1/market/orderbook/level2_20?symbol=BTC-USDT");
    EXPECT_EQ(venue_.requests_to("/api/v1/market/stats").at(0).target, "/api/v1/market/stats?symbol=BTC-USDT");
    // Market data goes out unsigned even though this adapter has credentials.
    EXPECT_TRUE(venue_.requests_to("/api/v1/market/stats").at(0).values_of("KC-API-KEY").empty());
    // A venue error reply with a retry-after header: the transport waits it out, then the
    // adapter reports it with the delay.
    venue_.route("GET", "/api/v1/market/allTickers",
                 net::testing::ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2").with_body(
                     R"({"code":"429000","msg":"Too Many Requests"})"));
    EXPECT_EQ(failure_of(kucoin_public_request(*spot, "/api/v1/market/allTickers", "")),
              model::ExchangeError::rate_limited(net::Duration::from_secs(2)));
}

TEST_F(KucoinLoopback, TheSpotStreamIsSubscribedAndRepairedWithItsBook) {
    auto spot = adapter(MarketKind::Spot);
    venue_.route("GET", "/api/v1/market/orderbook/level2_100",
                 ok(R"({"sequence":"100","bids":[["100","1"]],"asks":[["101","1"]]})"));
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(spot->subscribe_ticker(btc_usdt));
    // Listed in the order of the subscribe calls above, as frames are compared in sequence.
    const std::vector<ReceivedFrame> sent{text_frame(subscribe_text("/market/match:BTC-USDT")),
                                          text_frame(subscribe_text("/market/level2:BTC-USDT")),
                                          text_frame(subscribe_text("/market/ticker:BTC-USDT"))};
    // Frames cross a real connection, so the log is complete only after waiting; reading it at
    // once would race with the adapter.
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), sent);

    venue_.ws.push_text(std::string(spot_match));
    // Starts at 101, directly after the snapshot's sequence 100, so it can be applied without a
    // gap.
    venue_.ws.push_text(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[["100","2"]],"asks":[]},"sequenceStart":101,"sequenceEnd":101,"time":7}})");
    auto events = exchanges::testing::poll_until(*spot, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    // The snapshot is delivered ahead of the change that arrived on the stream, so a consumer has
    // a book to apply it to.
    EXPECT_EQ(events[1].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[2].kind(), model::EventKind::BookDelta);

    // A further reply routed to the same path queues behind the earlier one, as the failed
    // snapshot test below uses, so the old book is cleared first. Both steps come before the drop
    // because the reconnected stream needs the new book.
    venue_.clear_route("GET", "/api/v1/market/orderbook/level2_100");
    venue_.route("GET", "/api/v1/market/orderbook/level2_100", ok(R"({"sequence":"200","bids":[["99","5"]],"asks":[]})"));
    venue_.ws.drop_connection();
    events = exchanges::testing::poll_until(*spot, 2);
    EXPECT_EQ(events, (std::vector<Event>{disconnected, reconnected}));
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    // The second connection gets the same three subscriptions in the same order, without any call
    // from the test.
    EXPECT_EQ(venue_.ws.frames(1), sent);
    // Each connection with the venue's token and a connectId of its own.
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/?token=public-token&connectId=1700000000000",
                                                                      "/?token=public-token&connectId=1700000000001"}));
    // One token request for each of the two connections: a token is not reused after a drop.
    EXPECT_EQ(venue_.requests_to("/api/v1/bullet-public").size(), 2u);

    // Sequence 150 is already covered by the new snapshot at 200, so this change must be dropped;
    // 201 below is the first that continues the book.
    venue_.ws.push_text(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[],"asks":[["102","1"]]},"sequenceStart":150,"sequenceEnd":150,"time":8}})");
    venue_.ws.push_text(R"({"type":"message","topic":"/market/level2:BTC-USDT","data":{"changes":{"bids":[["98","1"]],"asks":[]},"sequenceStart":201,"sequenceEnd":201,"time":9}})");
    events = exchanges::testing::poll_until(*spot, 2);
    ASSERT_EQ(events.size(), 2u);
    // The book of the first connection is gone, bid 100 included. The timestamp is 0 because the
    // scripted reply has no time field.
    EXPECT_EQ(events[0], (Event{model::OrderBookSnapshot{btc_usdt, 200, {{dec("99"), dec("5")}}, {}, 0}}));
    EXPECT_EQ(std::get<model::BookDelta>(events[1].value).final_update_id, 201u);
}

TEST_F(KucoinLoopback, TheFuturesStreamAndThePrivateStreamOverTls) {
    auto futures = adapter(MarketKind::UsdMFutures);
    ASSERT_TRUE(futures->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    EXPECT_EQ(venue_.ws.frames(), std::vector<ReceivedFrame>{text_frame(subscribe_text("/contractMarket/execution:XBTUSDTM"))});
    venue_.ws.push_text(std::string(futures_execution));
    auto events = exchanges::testing::poll_until(*futures, 1);
    ASSERT_EQ(events.size(), 1u);
    // The message's nanoseconds are cut to milliseconds, 1731898619520123456 to 1731898619520.
    EXPECT_EQ(events[0], (Event{model::TradePrint{btc_usdt, dec("23456.5"), dec("2"), model::Side::Sell, 1731898619520}}));

    // The token holds "/" and "=" on purpose: the upgrade target below must show them as %2F and
    // %3D. The reply also leaves out the ping times.
    venue_.route("POST", "/api/v1/bullet-private",
                 ok(R"({"token":"tok/en=","instanceServers":[{"endpoint":")" + venue_.ws.url("/private") + R"("}]})"));
    ASSERT_TRUE(KucoinAdapterAccess::open_private(*futures));
    // The private token request is signed like a trading request and has no body, so no
    // Content-Type may appear.
    signed_request("POST", "/api/v1/bullet-private");
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));
    EXPECT_EQ(venue_.ws.upgrade_targets().at(1), "/private?token=tok%2Fen%3D&connectId=1700000000000");
    // Orders come first, then the wallet. Unlike the public texts, these carry privateChannel, and
    // their ids count up from the clock's reading.
    EXPECT_EQ(venue_.ws.frames(1),
              (std::vector<ReceivedFrame>{
                  text_frame(R"({"id":"1700000000000","type":"subscribe","topic":"/contractMarket/tradeOrders","privateChannel":true,"response":true})"),
                  text_frame(R"({"id":"1700000000001","type":"subscribe","topic":"/contractAccount/wallet","privateChannel":true,"response":true})")}));
    venue_.ws.push_text(std::string(futures_wallet));
    events = exchanges::testing::poll_until(*futures, 1);
    EXPECT_EQ(events, (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("5923"), dec("2312")}}}}));
}

// Takes bids before asks, the reverse of spot_level2_message in the fixture, with the sequences in
// front.
std::string level2(uint64_t start, uint64_t end, std::string_view bids, std::string_view asks) {
    return R"({"type":"message","topic":"/market/level2:BTC-USDT","subject":"trade.l2update","data":{"changes":{"asks":)" +
           std::string(asks) + R"(,"bids":)" + std::string(bids) + R"(},"sequenceStart":)" + std::to_string(start) +
           R"(,"sequenceEnd":)" + std::to_string(end) + R"(,"symbol":"BTC-USDT","time":7}})";
}

// Before: a failed snapshot passed for an empty book, and a lost change went unnoticed.
TEST_F(KucoinLoopback, TheBookStaysTheVenuesThroughAFailedSnapshotAndALostChange) {
    // A clock of its own, shared with the adapter, because this test has to move time forward
    // between two snapshot attempts.
    auto now = std::make_shared<uint64_t>(1'700'000'000'000);
    auto spot = std::make_unique<KucoinAdapter>(venue_.setup(loopback_endpoints(venue_), [now] { return *now; }),
                                                config_for(MarketKind::Spot), test_credentials());
    constexpr std::string_view path = "/api/v1/market/orderbook/level2_100";
    // Replies on one path are used in the order routed: the first snapshot request fails with 500,
    // and the next one gets the book at 101.
    venue_.route("GET", std::string(path),
                 net::testing::ScriptedReply{}.with_status(500, "Internal Server Error").with_body("oops"));
    venue_.route("GET", std::string(path), ok(R"({"sequence":"101","bids":[["10","5"],["9","2"]],"asks":[["11","1"]]})"));
    // The trade subscription is needed for `step`, which uses spot_match, a trade, to mark the end
    // of its texts.
    ASSERT_TRUE(spot->subscribe_trades(btc_usdt));
    ASSERT_TRUE(spot->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue_.ws.wait_for_frames(2));

    // `held` is the book the venue truly has, changed by hand along with each message; it starts
    // as the book before change 101.
    BookReplica held;
    held.change({{dec("10"), dec("1")}, {dec("9"), dec("2")}}, {{dec("11"), dec("1")}});
    // `book` is what a consumer would hold: it starts equal and afterwards changes solely through
    // events the adapter delivers.
    BookReplica book = held;
    // Sends the texts, applies the resulting events to `book` and returns them. The marking trade
    // is not among them, as the empty first result shows.
    const auto step = [&](std::vector<std::string> texts) {
        auto events = exchanges::testing::deliver_before(venue_, *spot, texts, spot_match);
        book.apply(events);
        return events;
    };
    // Change 101 raises bid 10 from 1 to 5. Its snapshot request fails, so nothing may be
    // delivered yet, not even an empty book.
    held.change({{dec("10"), dec("5")}}, {});
    EXPECT_TRUE(step({level2(101, 101, R"([["10","5","101"]])", "[]")}).empty());
    *now += 250;
    // By now 250 ms have passed on the adapter's clock, and the next message leads to a second
    // snapshot request.
    held.change({}, {{dec("12"), dec("3")}});
    EXPECT_EQ(step({level2(102, 102, "[]", R"([["12","3","102"]])")}).size(), 2u);  // the snapshot at 101, the change
    // An empty book delivered for the failed request would have lost bid 9 and ask 11, and the two
    // would differ here.
    EXPECT_EQ(book, held);
    // The wait before the retry is measured on the clock; the adapter must not sleep while it is
    // being polled.
    EXPECT_TRUE(venue_.sleeps().empty());

    // Change 103 never arrives.
    held.change({{dec("9"), dec("0")}}, {});
    // Change 104 follows 102 on the stream, a gap of one. The removal of bid 9 was in the missing
    // 103, so the adapter can learn of it only from a new snapshot.
    held.change({{dec("8"), dec("4")}}, {});
    venue_.clear_route("GET", std::string(path));
    venue_.route("GET", std::string(path),
                 ok(R"({"sequence":"104","bids":[["10","5"],["8","4"]],"asks":[["11","1"],["12","3"]]})"));
    const auto resynced = step({level2(104, 104, R"([["8","4","104"]])", "[]")});
    ASSERT_EQ(resynced.size(), 1u);  // the snapshot at 104 covers the change
    EXPECT_EQ(book, held);
    // The failed request, the book at 101 and the book at 104: no request beyond these three.
    EXPECT_EQ(venue_.requests_to(path).size(), 3u);
}

}  // namespace kucoin_loopback_test
}  // namespace tarvex::exchanges::kucoin
