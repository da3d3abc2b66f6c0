/*
 * Builds KuCoin adapters whose transport, stream connector and clock stay in the test's hands
 * through shared pointers. In ScriptedKucoin a request goes from the adapter into BulletTransport,
 * which sends token requests to one script and the rest to another, so a new stream connection
 * uses up no reply meant for REST. A test scripts its replies, runs an operation, then reads what
 * was sent and moves the clock through the same pointers. The loopback helpers instead point both
 * markets at one local server. The texts below feed either kind, and tests compare exact values
 * taken from them, so a changed digit here reaches expectations elsewhere.
 */
#pragma once
// What the KuCoin tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/kucoin/adapter.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::kucoin {

// Holds no state: the functions take the adapter they look into. All but open_private and watch
// take it const and leave it as it was.
struct KucoinAdapterAccess {
    // The topics remembered, each with its market ("/market/match:BTC-USDT").
    static std::vector<std::string> subscriptions(const KucoinAdapter& a) {
        std::vector<std::string> topics;
        for (const StreamChannel& channel : a.public_stream_.channels()) topics.push_back(channel.group + ":" + channel.part);
        return topics;
    }
    // How many texts wait for the connection's budget.
    static size_t waiting(const KucoinAdapter& a) { return a.public_stream_.waiting(); }
    // The reference points into the adapter, so it must not be kept after the adapter is gone.
    static const std::vector<std::pair<std::string, model::Symbol>>& venue_symbols(const KucoinAdapter& a) {
        return a.venue_symbols_.entries();
    }
    static const std::string& rest_base(const KucoinAdapter& a) { return a.rest_base_; }
    static const std::string& stream_url(const KucoinAdapter& a) { return a.public_stream_.url(); }
    static bool public_connected(const KucoinAdapter& a) { return a.public_stream_.connected(); }
    // False for an adapter built without a connector, as ScriptedKucoin does when with_connector
    // is false.
    static bool has_connector(const KucoinAdapter& a) { return a.setup_.connector != nullptr; }
    // Whether the market's book is synchronised with the public connection as it stands.
    static bool book_in_step(const KucoinAdapter& a, const model::Symbol& symbol) {
        return a.books_.synchronised(symbol, a.public_stream_.generation());
    }
    static uint64_t next_client_id(const KucoinAdapter& a) { return a.client_ids_.peek(); }
    static bool hedge(const KucoinAdapter& a) { return a.hedge_; }

    // The private opening as a restart runs it: token, server, connection, the two topics.
    static std::expected<void, model::ExchangeError> open_private(KucoinAdapter& a) { return a.open_private(); }
    // Tells that a private connection object is held; private_active reads a flag kept apart from
    // it, so a test can check the two separately.
    static bool private_connected(const KucoinAdapter& a) { return a.private_ws_ != nullptr; }
    static bool private_active(const KucoinAdapter& a) { return a.private_stream_active_; }
    // Markets whose instrument messages yield derivatives.
    static void watch(KucoinAdapter& a, std::string venue_text, DerivativeStream kind) {
        // Appends without looking for an equal entry, and sends no subscription itself.
        a.derivatives_watch_.emplace_back(std::move(venue_text), kind);
    }
};

namespace testing {

using exchanges::testing::config_for;
using exchanges::testing::ConnectionScript;
using exchanges::testing::ConnectorScript;
using exchanges::testing::dec;
using exchanges::testing::order_request;
using exchanges::testing::with;
using exchanges::testing::failure_of;
using exchanges::testing::LoopbackVenue;
using exchanges::testing::ScriptedConnection;
using exchanges::testing::ScriptedConnector;
using exchanges::testing::ScriptedTransport;
using exchanges::testing::TransportScript;

// Hosts of the tests' own: every service named apart, so a test sees which one was chosen.
inline KucoinEndpoints test_endpoints() {
    KucoinEndpoints e;
    e.spot_rest = {"https", "spot.rest.test"};
    e.futures_rest = {"https", "futures.rest.test"};
    e.spot_stream = {"wss", "spot.stream.test"};
    // The one endpoint here with a port written out, so a test can see whether the port survives
    // into the stream's address.
    e.futures_stream = {"wss", "futures.stream.test", 8443};
    return e;
}

// Every service of the adapter at the loopback venue.
inline KucoinEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    KucoinEndpoints e;
    // Spot and futures share one server here, so a loopback test tells the markets apart by path,
    // topic and contract name, not by host.
    e.spot_rest = e.futures_rest = venue.rest_endpoint();
    e.spot_stream = e.futures_stream = venue.stream_endpoint();
    return e;
}

// Milliseconds. The loopback tests expect this number in timestamps, generated order ids and
// connectIds, and their fixed signatures were computed over it, so it can't be changed alone.
inline constexpr uint64_t test_clock = 1'700'000'000'000;

// A reply body in the venue's envelope around `data`.
inline std::string ok(std::string_view data) { return R"({"code":"200000","data":)" + std::string(data) + "}"; }

// The loopback venue hands out the public token "public-token" for its own stream, every time.
inline void route_public_tokens(LoopbackVenue& venue) {
    // The endpoint is the loopback stream at "/", so a public connection arrives there as
    // "/?token=public-token&connectId=...".
    venue.route("POST", "/api/v1/bullet-public",
                ok(R"({"token":"public-token","instanceServers":[{"endpoint":")" + venue.ws.url("/") +
                   R"(","encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]})"));
}
inline constexpr std::string_view api_key = "64c18b531fdd52f1f5f2d73e";
// Key of the fixed HMAC values in the loopback tests: the two request signatures and the signed
// passphrase. Another secret here means computing all three again.
inline constexpr std::string_view api_secret = "5e8d4f6a-2b1c-4e7a-9f3d-0a1b2c3d4e5f";
inline constexpr std::string_view passphrase = "tarvex-pass";

// All three parts are given because a signed request carries the passphrase too; the loopback
// tests show that a key and secret alone are refused.
inline Credentials test_credentials() {
    return Credentials(SecretString(api_key), SecretString(api_secret), SecretString(passphrase));
}

// The venue's bullet-public replies, kept apart from the other REST requests: each public
// connection's token request gets the next scripted result, or, when none is scripted, a fresh
// token ("token-1", "token-2", ...) for one server at `endpoint` that wants a ping every 18 s.
struct BulletScript {
    // Filled in by ScriptedKucoin before it builds the adapter. A script used by itself must set
    // it, or the fresh tokens name no server.
    std::string endpoint;
    // Taken from the front, one for each token request; once it is empty, fresh tokens follow.
    std::deque<net::HttpResult> results;
    // The token requests in the order they came, including those answered with a scripted failure.
    std::vector<net::HttpRequest> sent;
    // Counts fresh tokens, not requests: after one scripted reply the next fresh token is still
    // "token-1".
    size_t issued = 0;

    // Returns the script itself so that replies can be chained in the order they will be used. The
    // reply has no headers.
    BulletScript& reply(uint16_t status, std::string body) {
        results.emplace_back(net::HttpResponse{{}, std::move(body), status});
        return *this;
    }
    // The count goes up before it is written, so numbering starts at 1, which is the number
    // token_url expects for the first token.
    std::string fresh_reply() {
        return R"({"code":"200000","data":{"token":"token-)" + std::to_string(++issued) +
               R"(","instanceServers":[{"endpoint":")" + endpoint +
               R"(","encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]}})";
    }
};

// A token request goes to the bullet script, every other request to the REST script.
class BulletTransport final : public net::HttpTransport {
public:
    // The scripts are shared because the adapter takes ownership of the transport while the test
    // still needs to add replies and read requests.
    BulletTransport(std::shared_ptr<BulletScript> bullets, std::shared_ptr<TransportScript> rest)
        : bullets_(std::move(bullets)), rest_(std::move(rest)) {}

    // Const as the interface asks, yet it records requests and uses up replies, since both scripts
    // lie behind pointers.
    net::HttpResult execute(const net::HttpRequest& request) const override {
        // Matches the end of the URL, whatever the host. A private token request ends in
        // "bullet-private" and so goes to the REST script, where the test must provide its reply.
        if (request.method != net::HttpMethod::Post || !request.url.ends_with("/api/v1/bullet-public"))
            return rest_.execute(request);
        // Recorded before a reply is chosen, so a request that gets a scripted failure is counted
        // as well.
        bullets_->sent.push_back(request);
        if (bullets_->results.empty()) return net::HttpResponse{{}, bullets_->fresh_reply(), 200};
        // Moved out before the pop, which destroys the element at the front.
        net::HttpResult next = std::move(bullets_->results.front());
        bullets_->results.pop_front();
        return next;
    }

private:
    std::shared_ptr<BulletScript> bullets_;
    ScriptedTransport rest_;
};

// The URL of a public connection with the n-th fresh token and its connectId.
inline std::string token_url(std::string_view endpoint, size_t token, uint64_t connect_id) {
    // The token is pasted in as it stands, which suits "token-1" and its like. A token with "/" or
    // "=" is percent-encoded by the adapter and would not match this text.
    return std::string(endpoint) + "?token=token-" + std::to_string(token) + "&connectId=" + std::to_string(connect_id);
}

// An adapter over a scripted transport and connector, on a clock that reads `test_clock` until
// the test moves it. The venue's token servers are the market's stream of the test endpoints.
struct ScriptedKucoin {
    // The scripts and the clock have default initialisers, so they exist before this body hands
    // them to the adapter's setup. Passing std::nullopt as credentials gives an adapter that can't
    // sign.
    explicit ScriptedKucoin(AdapterConfig config = config_for(model::MarketKind::Spot),
                            std::optional<Credentials> credentials = test_credentials(), bool with_connector = true) {
        AdapterSetup<KucoinEndpoints> setup;
        // Both futures kinds count as futures here, so a coin-margined adapter is also given the
        // futures stream as its token server.
        const bool futures = config.market == model::MarketKind::UsdMFutures || config.market == model::MarketKind::CoinMFutures;
        bullets->endpoint = (futures ? test_endpoints().futures_stream : test_endpoints().spot_stream).url("/");
        setup.transport = std::make_unique<BulletTransport>(bullets, rest);
        // Without a connector the setup keeps a null one, which lets a test see how the adapter
        // behaves when it can't open streams.
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // The lambda holds its own share of the clock and reads it at each call, so adding 250 to
        // *clock moves the adapter's time by 250 ms at once.
        setup.clock = [now = clock] { return *now; };
        setup.endpoints = test_endpoints();
        // Comes last because the setup is moved away here; anything put into it afterwards would
        // not reach the adapter.
        adapter = std::make_unique<KucoinAdapter>(std::move(setup), config, std::move(credentials));
    }
    // Keeps the test credentials and the connector, and changes the market alone.
    explicit ScriptedKucoin(model::MarketKind market) : ScriptedKucoin(config_for(market)) {}

    std::shared_ptr<uint64_t> clock = std::make_shared<uint64_t>(test_clock);
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<BulletScript> bullets = std::make_shared<BulletScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    // Declared after the scripts and so destroyed before these pointers let go of them.
    std::unique_ptr<KucoinAdapter> adapter;
};

// The same symbol serves both markets: it travels as "BTC-USDT" on spot and as "XBTUSDTM" on
// futures.
inline const model::Symbol btc_usdt{"BTC", "USDT"};

// A level2 message of BTC-USDT with its rows, the changes of the sequences `start` to `end`.
inline std::string spot_level2_message(std::string_view asks, std::string_view bids, uint64_t start, uint64_t end) {
    // The rows are JSON arrays pasted in unchecked, such as [["100","2","101"]], and "[]" stands
    // for a side without changes. Asks come first here, while book_reply below takes bids first;
    // both are plain text, so a swap compiles.
    return R"({"type":"message","topic":"/market/level2:BTC-USDT","subject":"trade.l2update","data":{"changes":{"asks":)" +
           std::string(asks) + R"(,"bids":)" + std::string(bids) + R"(},"sequenceEnd":)" + std::to_string(end) +
           R"(,"sequenceStart":)" + std::to_string(start) + R"(,"symbol":"BTC-USDT","time":1663747970273}})";
}
// A level2 message of XBTUSDTM: the one change "price,side,size" of `sequence`.
inline std::string futures_level2_message(std::string_view change, uint64_t sequence) {
    // The change goes inside quotes as one string, such as 5000.0,sell,83, and one sequence number
    // takes the place of spot's start and end.
    return R"({"type":"message","topic":"/contractMarket/level2:XBTUSDTM","subject":"level2","data":{"sequence":)" +
           std::to_string(sequence) + R"(,"change":")" + std::string(change) + R"(","timestamp":1551770400000}})";
}
// The REST book of BTC-USDT (spot) or XBTUSDTM with its rows and sequence, in the envelope.
inline std::string book_reply(bool spot, uint64_t sequence, std::string_view bids, std::string_view asks) {
    // Spot writes the sequence as a string and futures as a bare number; a reader has to take each
    // in its own form.
    if (spot)
        return ok(R"({"time":1729176273859,"sequence":")" + std::to_string(sequence) + R"(","bids":)" + std::string(bids) +
                  R"(,"asks":)" + std::string(asks) + "}");
    return ok(R"({"symbol":"XBTUSDTM","sequence":)" + std::to_string(sequence) + R"(,"bids":)" + std::string(bids) +
              R"(,"asks":)" + std::string(asks) + R"(,"ts":1729168101216000000})");
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view spot_match =
    R"({"type":"message","topic":"/market/match:BTC-USDT","subject":"trade.l3match","data":{"sequence":"1545896669145","type":"match","symbol":"BTC-USDT","side":"buy","price":"0.08200000000000000000","size":"0.01022222000000000000","tradeId":"5c24c5da03aa673885cd67aa","takerOrderId":"5c24c5d903aa6772d55b371e","makerOrderId":"5c2187d003aa677bd09d5c93","time":"1545913818099033203"}})";
// The time is in nanoseconds: 1731898619520123456 is delivered as 1731898619520 ms, the rest cut
// off. Price is quoted and size is not.
inline constexpr std::string_view futures_execution =
    R"({"type":"message","topic":"/contractMarket/execution:XBTUSDTM","subject":"match","sn":1697,"data":{"symbol":"XBTUSDTM","sequence":1697,"side":"sell","size":2,"price":"23456.5","takerOrderId":"a1","makerOrderId":"b2","tradeId":"c3","ts":1731898619520123456}})";
inline constexpr std::string_view spot_ticker =
    R"({"type":"message","topic":"/market/ticker:BTC-USDT","subject":"trade.ticker","data":{"sequence":"1545896668986","price":"0.08","size":"0.011","bestAsk":"0.08","bestAskSize":"0.18","bestBid":"0.049","bestBidSize":"0.036","time":1704873323416}})";
// Prices are strings and sizes bare numbers. The last price equals the best ask here as well, and
// only the sizes 16 and 284 tell them apart.
inline constexpr std::string_view futures_ticker =
    R"({"type":"message","topic":"/contractMarket/ticker:XBTUSDTM","subject":"ticker","data":{"symbol":"XBTUSDTM","sequence":45,"side":"sell","price":"3600.0","size":16,"tradeId":"5c9dcf4170744d6f5a3d32fb","bestBidSize":795,"bestBidPrice":"3200.0","bestAskPrice":"3600.0","bestAskSize":284,"ts":1553846081210004941}})";
// Covers four sequences, 14103844 to 14103847, with three rows: none carries 14103846, and the
// asks are not in sequence order. The range therefore has to come from sequenceStart and
// sequenceEnd, not from the rows.
inline constexpr std::string_view spot_level2 =
    R"({"type":"message","topic":"/market/level2:BTC-USDT","subject":"trade.l2update","data":{"changes":{"asks":[["18906","0.00331","14103845"],["18907.3","0.58751503","14103844"]],"bids":[["18891.9","0.15688","14103847"]]},"sequenceEnd":14103847,"sequenceStart":14103844,"symbol":"BTC-USDT","time":1663747970273}})";
inline constexpr std::string_view futures_level2 =
    R"({"type":"message","topic":"/contractMarket/level2:XBTUSDTM","subject":"level2","data":{"sequence":18,"change":"5000.0,sell,83","timestamp":1551770400000}})";
// Amounts stand beside their changes: available is 5923 and availableChange -1000, so a reader
// that takes the wrong field gives a negative balance.
inline constexpr std::string_view spot_balance =
    R"({"type":"message","topic":"/account/balance","subject":"account.balance","channelType":"private","data":{"accountId":"548674591753","available":"5923","availableChange":"-1000","currency":"USDT","hold":"0.5","holdChange":"0","relationEvent":"trade.setted","time":"1545743136994"}})";
inline constexpr std::string_view futures_wallet =
    R"({"type":"message","topic":"/contractAccount/wallet","subject":"walletBalance.change","data":{"currency":"USDT","availableBalance":"5923","holdBalance":"2312","timestamp":"1553842862614"}})";
// A partial fill that adds up, 0.04 filled and 0.06 remaining of 0.1. The market is KCS-USDT, not
// the pair used elsewhere here.
inline constexpr std::string_view spot_order_change =
    R"({"type":"message","topic":"/spotMarket/tradeOrders","subject":"orderChange","channelType":"private","data":{"symbol":"KCS-USDT","orderType":"limit","side":"buy","orderId":"5efab07953bdea00089e1234","type":"match","orderTime":1593487481683297666,"size":"0.1","filledSize":"0.04","price":"0.937","clientOid":"1593487481000906","remainSize":"0.06","status":"match","ts":1593487481683297666}})";
// Fields without a value arrive as empty strings, not as zero or null: matchSize, matchPrice and
// clientOid. Size is a bare 20, while remainSize and canceledSize are quoted.
inline constexpr std::string_view futures_order_change =
    R"({"type":"message","topic":"/contractMarket/tradeOrders","subject":"orderChange","channelType":"private","data":{"orderId":"5cdfc138b21023a909e5ad55","symbol":"XBTUSDTM","type":"canceled","status":"done","matchSize":"","matchPrice":"","orderType":"market","side":"sell","price":"0","size":20,"remainSize":"20","filledSize":"0","canceledSize":"20","clientOid":"","orderTime":1545914149935808589,"liquidity":"maker","ts":1545914149935808589}})";
inline constexpr std::string_view mark_index_message =
    R"({"type":"message","topic":"/contract/instrument:XBTUSDTM","subject":"mark.index.price","data":{"granularity":1000,"indexPrice":4000.23,"markPrice":4010.52,"timestamp":1551770400000}})";
// Shares its topic with mark_index_message, so the subject is what tells the two apart. The rate
// is negative, which a reader must keep.
inline constexpr std::string_view funding_message =
    R"({"type":"message","topic":"/contract/instrument:XBTUSDTM","subject":"funding.rate","data":{"granularity":60000,"fundingRate":-0.002966,"timestamp":1551770400000}})";

// Newest row first, with times in seconds as strings. The close comes second among the prices,
// before high and low: the older row opens at 0.058 and closes at 0.072.
inline const std::string candles_reply = ok(
    R"([["1545904980","0.058","0.049","0.058","0.049","0.018","0.000945"],["1545904920","0.058","0.072","0.072","0.058","0.103","0.006986"]])");
inline const std::string depth_reply = ok(
    R"({"time":1729176273859,"sequence":"14610502970","bids":[["66976.4","0.69109872"],["66976.3","0.14377"]],"asks":[["66976.5","0.05408199"],["66976.8","0.0005"]]})");
inline const std::string stats_reply = ok(
    R"({"time":1602832092060,"symbol":"BTC-USDT","buy":"11328.9","sell":"11329","changeRate":"-0.0055","changePrice":"-63.6","high":"11610","low":"11200","vol":"2282.70993217","volValue":"25984946.157790431","last":"11328.9","averagePrice":"11360.66065903"})");
// Unlike the spot candles, the oldest row comes first, times are bare milliseconds, here 12 hours
// apart, and high and low come before the close.
inline const std::string futures_kline_reply =
    ok(R"([[1575331200000,7495.01,8309.67,7250,7463.55,0],[1575374400000,7464.37,8297.85,7273.02,7491.44,0]])");
inline const std::string futures_depth_reply = ok(
    R"({"symbol":"XBTUSDTM","sequence":1697895963339,"asks":[[66968,2],[66969.5,1]],"bids":[[66967.1,13]],"ts":1729168101216000000})");
// The last price 67158.4 lies below the best bid 67169.6, so the three prices differ and a mix-up
// shows.
inline const std::string futures_ticker_reply = ok(
    R"({"sequence":1697895100310,"symbol":"XBTUSDTM","side":"sell","size":2,"price":"67158.4","bestBidPrice":"67169.6","bestBidSize":32,"bestAskPrice":"67169.7","bestAskSize":7,"ts":1729163001780000000})");
inline const std::string futures_overview_reply = ok(
    R"({"accountEquity":99.8999305281,"unrealisedPNL":0,"marginBalance":99.8999305281,"positionMargin":0,"orderMargin":0,"frozenFunds":0,"availableBalance":99.8999305281,"currency":"USDT"})");
inline const std::string place_reply = ok(R"({"orderId":"5bd6e9286d99522a52e458de"})");
// Not active, not cancelled, and 2 of 2 dealt: the adapter reports this order as filled.
inline constexpr std::string_view order_row =
    R"({"id":"5c35c02703aa673ceec2a168","symbol":"BTC-USDT","opType":"DEAL","type":"limit","side":"buy","price":"10","size":"2","funds":"0","dealFunds":"0.166","dealSize":"2","fee":"0","feeCurrency":"USDT","stp":"","stop":"","stopTriggered":false,"stopPrice":"0","timeInForce":"GTC","postOnly":false,"hidden":false,"iceberg":false,"visibleSize":"0","cancelAfter":0,"channel":"IOS","clientOid":"","remark":"","tags":"","isActive":false,"cancelExist":false,"createdAt":1547026471000,"tradeType":"TRADE"})";
inline const std::string order_reply = ok(order_row);
// The second row has neither clientOid nor dealSize, so a reader must do without them. The rows
// name two markets, and neither is BTC-USDT.
inline const std::string open_orders_reply = ok(
    R"({"currentPage":1,"pageSize":2,"totalNum":2,"totalPage":1,"items":[{"id":"a1","clientOid":"tvex-7","symbol":"ETH-USDC","type":"limit","side":"sell","price":"12.50","size":"3","dealSize":"0.5","isActive":true,"cancelExist":false},{"id":"b2","symbol":"XBTUSDTM","type":"market","side":"buy","price":"0","size":"1","isActive":false,"cancelExist":true}]})");
inline const std::string accounts_reply = ok(
    R"([{"id":"5bd6e9286d99522a52e458de","currency":"BTC","type":"trade","balance":"237582.04299","available":"237582.032","holds":"0.01099"},{"id":"5bd6e9216d99522a52e458d6","currency":"usdt","type":"trade","balance":"10","available":"10","holds":""}])");
// The token holds "+" and "=", which must be percent-encoded in a query, and the endpoint has a
// path of its own.
inline const std::string bullet_reply = ok(
    R"({"token":"vYNlCtbz4XNJ1QncwWilJnBtmmfe4geLQDUA62kKJsDC+c6I4bRDQc73JfIrlFaVYIAE=.f1","instanceServers":[{"endpoint":"wss://private.stream.test/endpoint","encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]})");

}  // namespace testing
}  // namespace tarvex::exchanges::kucoin
