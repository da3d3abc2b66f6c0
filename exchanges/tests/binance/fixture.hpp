/*
 * Builds Binance adapters whose surroundings a test controls, and supplies the texts to feed them.
 * ScriptedBinance hands the adapter a transport, a connector and a clock, and keeps shared handles
 * to the state behind them, so a test scripts replies first, calls the adapter, then inspects what
 * was sent or opened. BinanceAdapterAccess reads internal state that operations do not return, and
 * can put some of it in place directly. The JSON constants serve as stream messages and REST
 * replies, and several are built to be used in pairs.
 */
#pragma once
// What the Binance tests share: endpoints of the tests' own, adapters over scripted transports
// or against the loopback venue, the way to the parts of the adapter that no operation fills,
// and the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/binance/adapter.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::binance {

// Static functions over an adapter passed in, with no state here. Those taking a const adapter
// only observe; those taking a mutable one change it without the requests an operation would make.
struct BinanceAdapterAccess {
    // Derived from the count of requests written on the public connection, so requests on the
    // market connection do not move it.
    static uint64_t next_subscription_id(const BinanceAdapter& a) { return a.public_stream_.requests_written(); }
    // The streams remembered on the public connection (every stream, but on USD-M live) and on
    // USD-M live's market connection.
    static std::vector<std::string> subscriptions(const BinanceAdapter& a) {
        return testing::channel_parts(a.public_stream_);
    }
    static std::vector<std::string> market_subscriptions(const BinanceAdapter& a) {
        return testing::channel_parts(a.market_stream_);
    }
    // Returns a reference into the adapter, so it follows later changes and must not outlive the
    // adapter.
    static const std::vector<std::pair<std::string, model::Symbol>>& symbols(const BinanceAdapter& a) {
        return a.symbols_.entries();
    }
    static const std::string& rest_base(const BinanceAdapter& a) { return a.rest_base_; }
    // The URL of each public connection: the public one first, then the market one where there is one.
    static std::vector<std::string> stream_urls(const BinanceAdapter& a) {
        // The market stream's URL is asked for only when the streams are split, so callers get one
        // entry or two, never a blank second one.
        std::vector<std::string> urls{a.public_stream_.url()};
        if (a.split_streams()) urls.push_back(a.market_stream_.url());
        return urls;
    }
    static const std::string& user_stream_base(const BinanceAdapter& a) { return a.user_stream_base_; }
    static bool public_connected(const BinanceAdapter& a) { return a.public_stream_.connected(); }
    static bool market_connected(const BinanceAdapter& a) { return a.market_stream_.connected(); }
    // Tells whether connections can be opened at all, not whether one is open.
    static bool has_connector(const BinanceAdapter& a) { return a.setup_.connector != nullptr; }
    // Whether the market's book is synchronised with the public connection as it stands.
    static bool book_in_step(const BinanceAdapter& a, const model::Symbol& symbol) {
        // The generation is read at the time of the call, so the answer concerns the current
        // connection and not an earlier one on which the book may have been synchronised.
        return a.books_.synchronised(symbol, a.public_stream_.generation());
    }

    // The user-data stream as an opening would leave it.
    static std::expected<void, model::ExchangeError> open_user_data(BinanceAdapter& a) { return a.open_user_data(); }
    // Takes ownership of the connection and sets it together with the key and the active flag,
    // since the three describe one open stream. No listen key is requested, so nothing appears
    // among the transport's sent requests.
    static void give_user_stream(BinanceAdapter& a, std::unique_ptr<net::WsConnection> connection) {
        a.user_conn_ = std::move(connection);
        a.listen_key_ = "listen-key";
        a.user_active_ = true;
    }
    // Looks only at whether a connection is held; the active flag is separate and may differ.
    static bool user_connected(const BinanceAdapter& a) { return a.user_conn_ != nullptr; }
    static const std::optional<std::string>& listen_key(const BinanceAdapter& a) { return a.listen_key_; }
    // Appends without looking for an existing entry, so registering the same pair and kind twice
    // leaves two entries.
    static void register_derivative(BinanceAdapter& a, std::string pair, DerivativeStream kind) {
        a.derivative_streams_.emplace_back(std::move(pair), kind);
    }
    static void add_filters(BinanceAdapter& a, SymbolFilters filters) {
        // Copied before the move below: the key lives inside `filters`, and a reference to it
        // would point into the object being moved from.
        const model::Symbol key = filters.symbol;
        // Filters given again for a symbol replace the earlier ones.
        a.filters_.insert_or_assign(key, std::move(filters));
    }
};

namespace testing {

using exchanges::testing::config_for;
using exchanges::testing::ConnectorScript;
using exchanges::testing::dec;
using exchanges::testing::order_request;
using exchanges::testing::with;
using exchanges::testing::failure_of;
using exchanges::testing::LoopbackVenue;
using exchanges::testing::ScriptedConnector;
using exchanges::testing::ScriptedTransport;
using exchanges::testing::TransportScript;

// Hosts of the tests' own: every service named apart, so a test sees which one was chosen.
inline BinanceEndpoints test_endpoints() {
    // All eight services are overridden, so no production default is left for a test to reach.
    BinanceEndpoints e;
    e.spot_rest = {"https", "spot.rest.test"};
    e.spot_testnet_rest = {"https", "spot.testnet.test"};
    e.futures_rest = {"https", "futures.rest.test"};
    e.futures_testnet_rest = {"https", "futures.testnet.test"};
    // The one port given: it shows up in the expected URLs as :9443, while the other hosts appear
    // without a port.
    e.spot_stream = {"wss", "spot.stream.test", 9443};
    e.spot_testnet_stream = {"wss", "spot.testnet.test"};
    e.futures_stream = {"wss", "futures.stream.test"};
    e.futures_testnet_stream = {"wss", "futures.testnet-stream.test"};
    return e;
}

// Every service of the adapter at the loopback venue.
inline BinanceEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    BinanceEndpoints e;
    // The loop writes through pointers into `e`. All four REST services get one address, so tests
    // at the loopback venue cannot tell which service was chosen; test_endpoints is for that.
    for (Endpoint* rest : {&e.spot_rest, &e.spot_testnet_rest, &e.futures_rest, &e.futures_testnet_rest})
        *rest = venue.rest_endpoint();
    for (Endpoint* stream : {&e.spot_stream, &e.spot_testnet_stream, &e.futures_stream, &e.futures_testnet_stream})
        *stream = venue.stream_endpoint();
    return e;
}

// A fixed key and secret, together with the fixed clock, keep signed requests the same from run to
// run.
inline constexpr std::string_view api_key = "vmPLEP7gr2FT1KVMc9BdGHoEl7iYO1ncxt0AvVooNUSi1anPtm13s5Jv54oqMd1P";
inline constexpr std::string_view api_secret = "NhqMdurVZNhDcYAxH3XZu3Mcz5G0HFvS2l1XCnSvHtJF41MWplbaD0D1H7pFTf7v";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// An adapter over a scripted transport and connector, on a clock that reads 42 until a test moves
// it; `connects`, when given, counts its connection attempts.
struct ScriptedBinance {
    // The members below are initialised before this body runs, so rest, streams and now already
    // exist when they are shared out.
    explicit ScriptedBinance(AdapterConfig config = config_for(model::MarketKind::Spot),
                             std::optional<Credentials> credentials = test_credentials(), bool with_connector = true,
                             std::shared_ptr<AddressBudget> connects = nullptr) {
        AdapterSetup<BinanceEndpoints> setup;
        // The transport is owned by the adapter, but its script is shared, which is how a test
        // queues replies and reads sent requests afterwards.
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        // Left null otherwise, in which case subscribing gives the not-connected error.
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // The lambda holds its own share of the pointer and reads through it at each call. Setting
        // *venue.now = 1000 therefore makes the next reading 1000, and the clock stays valid even
        // if the adapter outlives this struct.
        setup.clock = [now = now] { return *now; };
        setup.endpoints = test_endpoints();
        // Null by default, which leaves connection attempts uncounted.
        setup.connects = std::move(connects);
        adapter = std::make_unique<BinanceAdapter>(std::move(setup), config, std::move(credentials));
    }

    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::shared_ptr<uint64_t> now = std::make_shared<uint64_t>(42);  // what the clock reads
    // Declared last, so it is destroyed first, while this struct still holds the scripts and the
    // clock value.
    std::unique_ptr<BinanceAdapter> adapter;
};

// The wire texts write this market as BTCUSDT, with no separator between the two assets.
inline const model::Symbol btc_usdt{"BTC", "USDT"};

// The connection opened at `url` most lately.
inline exchanges::testing::ConnectionScript& latest_at(ConnectorScript& streams, std::string_view url) {
    // Searches from the newest end, so after a reconnection to the same URL the replacement is
    // found and not the closed one: with connections at A, B, A, asking for A gives the third.
    const auto found = std::ranges::find_if(streams.connections.rbegin(), streams.connections.rend(),
                                            [&](const auto& connection) { return connection->url == url; });
    // Two dereferences: the iterator gives the stored pointer, and the pointer gives the script.
    if (found != streams.connections.rend()) return **found;
    // Records a failure without ending the test, since the function has to return a reference. It
    // then falls back to the newest connection, so at least one must have been opened before the
    // call.
    ADD_FAILURE() << "no connection at " << url;
    return *streams.connections.back();
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"e":"trade","E":1672515782136,"s":"BTCUSDT","t":12345,"p":"16500.10","q":"0.250","b":88,"a":50,"T":1672515782134,"m":true,"M":true})";
// The spot ticker is complete in itself: last price "c", best bid "b" and best ask "a" arrive in
// one message.
inline constexpr std::string_view ticker_message =
    R"({"e":"24hrTicker","E":1672515782136,"s":"BTCUSDT","p":"0.0015","P":"250.00","w":"0.0018","x":"0.0009","c":"0.0025","Q":"10","b":"0.0024","B":"10","a":"0.0026","A":"100","o":"0.0010","h":"0.0025","l":"0.0010","v":"10000","q":"18","O":0,"C":86400000,"F":0,"L":18150,"n":18151})";
// The USD-M ticker, which carries no best bid and ask, and the book ticker that does.
inline constexpr std::string_view futures_ticker_message =
    R"({"e":"24hrTicker","E":123456789,"s":"BNBUSDT","p":"0.0015","P":"250.00","w":"0.0018","c":"0.0025","Q":"10","o":"0.0010","h":"0.0025","l":"0.0010","v":"10000","q":"18","O":0,"C":86400000,"F":0,"L":18150,"n":18151})";
// Names the same symbol as futures_ticker_message, so the two can be combined into one ticker.
inline constexpr std::string_view book_ticker_message =
    R"({"e":"bookTicker","u":400900217,"E":1568014460893,"T":1568014460891,"s":"BNBUSDT","b":"25.35190000","B":"31.21000000","a":"25.36520000","A":"40.66000000"})";
// Covers update ids 157 to 160. The ask at 0.0027 has quantity 0, which removes that level from a
// book instead of adding an empty one.
inline constexpr std::string_view depth_message =
    R"({"e":"depthUpdate","E":1672515782136,"s":"BTCUSDT","U":157,"u":160,"b":[["0.0024","10"]],"a":[["0.0026","100"],["0.0027","0"]]})";
// A partial fill: 0.5 of 1 is done, both in this trade ("l") and in total ("z"). The quote total
// agrees, 0.5 * 0.10264410 = 0.05132205, so dividing "Z" by "z" gives back the fill price.
inline constexpr std::string_view execution_report =
    R"({"e":"executionReport","E":1499405658658,"s":"ETHBTC","c":"mUvoqJxFIILMdfAW5iGSOW","S":"BUY","o":"LIMIT","f":"GTC","q":"1.00000000","p":"0.10264410","P":"0.00000000","x":"TRADE","X":"PARTIALLY_FILLED","r":"NONE","i":4293153,"l":"0.50000000","z":"0.50000000","L":"0.10264410","n":"0","T":1499405658657,"Z":"0.05132205"})";
// Unlike the spot report, the order's fields sit inside "o", and the average price is given
// outright in "ap". The limit price is 0 because this is a market order.
inline constexpr std::string_view futures_order_update =
    R"({"e":"ORDER_TRADE_UPDATE","E":1568879465651,"T":1568879465650,"o":{"s":"BTCUSDT","c":"TEST","S":"SELL","o":"MARKET","f":"GTC","q":"0.001","p":"0","ap":"9638.0","sp":"0","x":"TRADE","X":"FILLED","i":8886774,"l":"0.001","z":"0.001","L":"9638","T":1568879465650}})";
// The amounts are the asset's new free and locked balances, not changes to be added.
inline constexpr std::string_view account_position =
    R"({"e":"outboundAccountPosition","E":1564034571105,"u":1564034571073,"B":[{"a":"ETH","f":"10000.000000","l":"0.000000"}]})";
// Balances sit under "a" and come as wallet amounts, with no free and locked pair as on spot. The
// positions list is present but empty.
inline constexpr std::string_view futures_account_update =
    R"({"e":"ACCOUNT_UPDATE","E":1564745798939,"T":1564745798938,"a":{"m":"ORDER","B":[{"a":"USDT","wb":"122624.12345678","cw":"100.12345678","bc":"50.12345678"}],"P":[]}})";
// "T" is the next funding time, not the event's: it lies 1,020,000 ms, or 17 minutes, after "E".
inline constexpr std::string_view mark_price_message =
    R"({"e":"markPriceUpdate","E":1562305380000,"s":"BTCUSDT","p":"11794.15000000","i":"11784.62659091","P":"11784.25641265","r":"0.00038167","T":1562306400000})";
// The liquidated order is nested in "o", and its side is the order's own: SELL here closes a long
// position.
inline constexpr std::string_view force_order_message =
    R"({"e":"forceOrder","E":1568014460893,"o":{"s":"BTCUSDT","S":"SELL","o":"LIMIT","f":"IOC","q":"0.014","p":"9910","ap":"9910","X":"FILLED","l":"0.014","z":"0.014","T":1568014460893}})";

// The snapshot ends at id 57, so the next update must cover 58. depth_message starts at 157 and so
// does not continue it as it stands; a test that joins the two has to change the ids.
inline constexpr std::string_view depth_reply =
    R"({"lastUpdateId":57,"bids":[["4.00000000","431.00000000"]],"asks":[["4.00000200","12.00000000"]]})";
// Fields are known by position alone: open time, open, high, low, close, volume, close time and so
// on. Times are bare numbers while prices and amounts are strings.
inline constexpr std::string_view kline_reply =
    R"([[900,"0.0163","0.8","0.0157","0.0160","14.5",1499644799999,"2434.19055334",308,"1756.87402397","28.46694368","17928899.62484339"]])";
// Holds bid and ask beside the last price, so one spot request is enough for a ticker.
inline constexpr std::string_view spot_ticker_reply =
    R"({"symbol":"BTCUSDT","priceChange":"-94.99999800","lastPrice":"4.00000200","bidPrice":"4.00000000","askPrice":"4.00000200","volume":"8913.30000000","openTime":1499783499040,"closeTime":1499869899040})";
// Has no bid or ask; they come from book_ticker_reply, which is for the same symbol.
inline constexpr std::string_view futures_ticker_reply =
    R"({"symbol":"BTCUSDT","lastPrice":"6000.01","volume":"74.51","closeTime":1591267299999})";
inline constexpr std::string_view book_ticker_reply =
    R"({"symbol":"BTCUSDT","bidPrice":"5999.90","bidQty":"1.5","askPrice":"6000.10","askQty":"2.5","time":1591267299995})";
inline constexpr std::string_view spot_order_reply =
    R"({"symbol":"BTCUSDT","orderId":28,"orderListId":-1,"clientOrderId":"6gCrw2kRUAF9CvJDGP16IP","transactTime":1507725176595,"price":"0.00000000","origQty":"2.00000000","executedQty":"2.00000000","cummulativeQuoteQty":"100.50000000","status":"FILLED","timeInForce":"GTC","type":"MARKET","side":"SELL"})";
// Here the average is stated as 101.5, and "cumQuote" is 0, so dividing as for spot would give 0.
// One of ten is executed, and the limit price of 100 differs from the average, which shows up any
// mix-up of the two.
inline constexpr std::string_view futures_order_reply =
    R"({"avgPrice":"101.5","clientOrderId":"testOrder","cumQuote":"0","executedQty":"1","orderId":22542179,"origQty":"10","price":"100","reduceOnly":false,"side":"BUY","positionSide":"SHORT","status":"PARTIALLY_FILLED","symbol":"BTCUSDT","timeInForce":"GTC","type":"LIMIT","updateTime":1566818724722})";
// The cancelled order, as a cancel's reply holds it; the futures one is of a type no placement here makes.
inline constexpr std::string_view spot_cancel_reply =
    R"({"symbol":"BTCUSDT","origClientOrderId":"myOrder1","orderId":28,"orderListId":-1,"clientOrderId":"cancelMyOrder1","transactTime":1684804350068,"price":"2.00000000","origQty":"1.00000000","executedQty":"0.00000000","cummulativeQuoteQty":"0.00000000","status":"CANCELED","timeInForce":"GTC","type":"LIMIT","side":"BUY","selfTradePreventionMode":"NONE"})";
// The order's own client id is in "clientOrderId". In the spot reply that id is in
// "origClientOrderId", and "clientOrderId" names the cancel instead.
inline constexpr std::string_view futures_cancel_reply =
    R"({"clientOrderId":"myOrder1","cumQty":"0","cumQuote":"0","executedQty":"0","orderId":22542179,"origQty":"11","origType":"TRAILING_STOP_MARKET","price":"0","reduceOnly":false,"side":"BUY","positionSide":"SHORT","status":"CANCELED","stopPrice":"9300","closePosition":false,"symbol":"BTCUSDT","timeInForce":"GTC","type":"TRAILING_STOP_MARKET","activatePrice":"9020","priceRate":"0.3","updateTime":1571110484038,"workingType":"CONTRACT_PRICE","priceProtect":false,"priceMatch":"NONE","selfTradePreventionMode":"NONE","goodTillDate":0})";
// USD-M's Algo Service: the reply to a conditional order's placement, and to its cancel.
inline constexpr std::string_view algo_order_reply =
    R"({"algoId":2146760,"clientAlgoId":"6B2I9XVcJpCjqPAJ4YoFX7","algoType":"CONDITIONAL","orderType":"STOP_MARKET","symbol":"BTCUSDT","side":"SELL","positionSide":"BOTH","timeInForce":"GTC","quantity":"0.100","algoStatus":"NEW","triggerPrice":"30000.00","price":"0.00","icebergQuantity":null,"selfTradePreventionMode":"EXPIRE_MAKER","workingType":"CONTRACT_PRICE","priceMatch":"NONE","closePosition":false,"priceProtect":false,"reduceOnly":false,"activatePrice":"","callbackRate":"","createTime":1750485492076,"updateTime":1750485492076,"triggerTime":0,"goodTillDate":0})";
// Confirms by ids and a code only, with no symbol, quantity or status, so an order cannot be
// rebuilt from it. The code is the string "200", not a number.
inline constexpr std::string_view algo_cancel_reply =
    R"({"algoId":2146760,"clientAlgoId":"6B2I9XVcJpCjqPAJ4YoFX7","code":"200","msg":"success"})";
// A query's reply: the placement's fields with the ordinary order the algo order became, none
// ("") until it triggers, and the status given.
inline std::string algo_query_reply(std::string_view status = "NEW", std::string_view actual_order_id = "",
                                    std::string_view actual_price = "") {
    // Works on a copy of the placement reply, so both replies describe the same order and a change
    // to that constant carries over to this one.
    std::string reply(algo_order_reply);
    const std::string from = R"("algoStatus":"NEW")";
    // The constant must contain the status exactly as written in `from`; if it were not found,
    // replace would throw std::out_of_range.
    reply.replace(reply.find(from), from.size(), R"("algoStatus":")" + std::string(status) + '"');
    // Drops the closing brace so that more fields can follow, which requires the constant to end
    // in that brace with no space after it.
    reply.pop_back();
    // With "123" and "29990" the reply ends in "actualOrderId":"123","actualPrice":"29990"}. The
    // arguments are inserted unescaped, so they must not contain quotes or backslashes.
    return reply + R"(,"actualOrderId":")" + std::string(actual_order_id) + R"(","actualPrice":")" +
           std::string(actual_price) + "\"}";
}

// LTC has nothing free or locked, and the spot_rows case expects it to be reported all the same,
// not filtered out.
inline constexpr std::string_view account_reply =
    R"({"makerCommission":15,"canTrade":true,"balances":[{"asset":"BTC","free":"4.89208129","locked":"0.00000000"},{"asset":"LTC","free":"0","locked":"0"}],"permissions":["SPOT"]})";
// The total is "balance" and the free part "availableBalance", which leaves 22.25 locked. The
// other amounts repeat these two values, so this row alone would not show that a wrong field was
// read.
inline constexpr std::string_view futures_balance_reply =
    R"([{"accountAlias":"SgsR","asset":"USDT","balance":"122.5","crossWalletBalance":"122.5","availableBalance":"100.25","maxWithdrawAmount":"100.25"}])";

}  // namespace testing
}  // namespace tarvex::exchanges::binance
