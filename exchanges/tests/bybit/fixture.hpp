#pragma once
// What the Bybit tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/bybit/adapter.hpp"
#include "support/loopback_venue.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::bybit {

struct BybitAdapterAccess {
    static std::vector<std::string> subscriptions(const BybitAdapter& a) {
        return testing::channel_parts(a.public_stream_);
    }
    static const std::vector<std::pair<std::string, model::Symbol>>& symbols(const BybitAdapter& a) {
        return a.symbols_.entries();
    }
    static const std::string& rest_base(const BybitAdapter& a) { return a.rest_base_; }
    static const std::string& public_url(const BybitAdapter& a) { return a.public_stream_.url(); }
    static const std::string& private_url(const BybitAdapter& a) { return a.private_url_; }
    static bool public_connected(const BybitAdapter& a) { return a.public_stream_.connected(); }
    static bool has_connector(const BybitAdapter& a) { return a.setup_.connector != nullptr; }
    static uint64_t recv_window(const BybitAdapter& a) { return a.recv_window_ms_; }
    static PositionMode position_mode(const BybitAdapter& a) { return a.position_mode_; }
    static bool testnet(const BybitAdapter& a) { return a.testnet_; }

    // The private stream as a first opening would leave it.
    static std::expected<void, model::ExchangeError> open_private(BybitAdapter& a) { return a.open_private(); }
    static bool private_connected(const BybitAdapter& a) { return a.private_conn_ != nullptr; }
    static bool private_active(const BybitAdapter& a) { return a.private_active_; }
    static void register_derivative(BybitAdapter& a, std::string venue_text, DerivativeStream kind) {
        a.derivatives_watch_.emplace_back(std::move(venue_text), kind);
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
inline BybitEndpoints test_endpoints() {
    BybitEndpoints e;
    e.rest = {"https", "rest.test"};
    e.testnet_rest = {"https", "rest.testnet.test"};
    e.stream = {"wss", "stream.test", 9443};
    e.testnet_stream = {"wss", "stream.testnet.test"};
    return e;
}

// Every service of the adapter at the loopback venue.
inline BybitEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    BybitEndpoints e;
    e.rest = e.testnet_rest = venue.rest_endpoint();
    e.stream = e.testnet_stream = venue.stream_endpoint();
    return e;
}

inline constexpr std::string_view api_key = "XXXXXXXXXXXXXXXXXX";
inline constexpr std::string_view api_secret = "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every scripted adapter reads, until a test moves it.
inline constexpr uint64_t test_time = 1658385579423;

// An adapter over a scripted transport and connector.
struct ScriptedBybit {
    explicit ScriptedBybit(AdapterConfig config = config_for(model::MarketKind::Spot),
                           std::optional<Credentials> credentials = test_credentials(), bool with_connector = true) {
        AdapterSetup<BybitEndpoints> setup;
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        setup.clock = [now = now] { return *now; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<BybitAdapter>(std::move(setup), config, std::move(credentials));
    }

    // The result envelope of a success around `result`.
    ScriptedBybit& ok(std::string_view result) {
        rest->reply(200, R"({"retCode":0,"retMsg":"OK","result":)" + std::string(result) + R"(,"retExtInfo":{},"time":1})");
        return *this;
    }
    const net::HttpRequest& last() const { return rest->sent.back(); }

    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::shared_ptr<uint64_t> now = std::make_shared<uint64_t>(test_time);  // the adapter's clock
    std::unique_ptr<BybitAdapter> adapter;
};

inline const model::Symbol btc_usdt{"BTC", "USDT"};

// A JSON text held whole, as the REST readers receive a reply's result.
inline std::expected<model::BufferedValue, model::ExchangeError> parse_value(std::string_view text) {
    return parse_stream_message(text);
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"topic":"publicTrade.BTCUSDT","type":"snapshot","ts":1672304486868,"data":[{"T":1672304486865,"s":"BTCUSDT","S":"Buy","v":"0.001","p":"16578.50","L":"PlusTick","i":"20f43950-d8dd-5b31-9112-a178eb6023af","BT":false},{"T":1672304486866,"s":"BTCUSDT","S":"Sell","v":"0.25","p":"16578.00","L":"MinusTick","i":"20f43950-d8dd-5b31-9112-a178eb6023b0","BT":false}]})";
inline constexpr std::string_view ticker_message =
    R"({"topic":"tickers.BTCUSDT","type":"snapshot","data":{"symbol":"BTCUSDT","tickDirection":"PlusTick","price24hPcnt":"0.017103","lastPrice":"17216.00","prevPrice24h":"16926.50","highPrice24h":"17281.50","lowPrice24h":"16915.00","markPrice":"17217.33","indexPrice":"17227.36","openInterest":"68744.761","turnover24h":"1570383121.943499","volume24h":"91705.276","nextFundingTime":"1673280000000","fundingRate":"-0.000212","bid1Price":"17215.50","bid1Size":"84.489","ask1Price":"17216.00","ask1Size":"83.020","ts":1673272861680},"cs":24987956059,"ts":1673272861686})";
inline constexpr std::string_view book_snapshot_message =
    R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","ts":1672304484978,"data":{"s":"BTCUSDT","b":[["16493.50","0.006"],["16493.00","0.100"]],"a":[["16611.00","0.029"],["16612.00","0.213"]],"u":18521288,"seq":7961638724},"cts":1672304484976})";
inline constexpr std::string_view book_delta_message =
    R"({"topic":"orderbook.50.BTCUSDT","type":"delta","ts":1687940967466,"data":{"s":"BTCUSDT","b":[["30247.20","30.028"],["30245.40","0"]],"a":[["30248.70","0"]],"u":177400507,"seq":66544703342},"cts":1687940967464})";
inline constexpr std::string_view order_message =
    R"({"id":"5923240c6880ab-c59f-420b-9adb-3639adc9dd90","topic":"order","creationTime":1672364262474,"data":[{"symbol":"ETHUSDT","orderId":"5cf98598-39a7-459e-97bf-76ca765ee020","side":"Sell","orderType":"Market","cancelType":"UNKNOWN","price":"72.5","qty":"1","timeInForce":"IOC","orderStatus":"Filled","orderLinkId":"","reduceOnly":false,"cumExecQty":"1","cumExecValue":"75","avgPrice":"75","positionIdx":0,"triggerDirection":0,"category":"linear"}]})";
inline constexpr std::string_view wallet_message =
    R"({"id":"5923242c464be9-25ca-483d-a743-c60101fc656f","topic":"wallet","creationTime":1672364262482,"data":[{"accountIMRate":"0.016","totalEquity":"12837.78330098","coin":[{"coin":"USDC","equity":"200.62572554","walletBalance":"201.34882644","availableToWithdraw":"180.5","borrowAmount":"0","locked":"20.1"},{"coin":"BTC","availableToWithdraw":"","locked":"0"}],"accountType":"UNIFIED"}]})";
inline constexpr std::string_view liquidation_message =
    R"({"topic":"allLiquidation.ROSEUSDT","type":"snapshot","ts":1739502303204,"data":[{"T":1739502302929,"s":"ROSEUSDT","S":"Sell","v":"20000","p":"0.04499"}]})";

inline constexpr std::string_view ticker_result =
    R"({"category":"spot","list":[{"symbol":"BTCUSDT","bid1Price":"20517.96","bid1Size":"2","ask1Price":"20527.77","ask1Size":"1.862172","lastPrice":"20533.13","prevPrice24h":"20393.48","price24hPcnt":"0.0068","highPrice24h":"21128.12","lowPrice24h":"20318.89","turnover24h":"243765620.65899866","volume24h":"11801.27771","usdIndexPrice":"20784.12009279"}]})";
inline constexpr std::string_view kline_result =
    R"({"symbol":"BTCUSDT","category":"spot","list":[["1670608800000","17071","17073","17027","17055.5","268611","15.74462667"],["1670605200000","17071.5","17071.5","17061","17071","4177","0.24469757"],["1670601600000","17086.5","17088","16978","17071.5","6356","0.37288112"]]})";
inline constexpr std::string_view book_result =
    R"({"s":"BTCUSDT","a":[["16638.64","0.008479"]],"b":[["16638.27","0.305749"],["16638.10","1.2"]],"ts":1672765737733,"u":5277055,"seq":7961638724})";
inline constexpr std::string_view create_result =
    R"({"orderId":"1321003749386327552","orderLinkId":"spot-test-postonly"})";
inline constexpr std::string_view order_list_result =
    R"({"list":[{"orderId":"fd4300ae-7847-404e-b947-b46980a4d140","orderLinkId":"test-000005","blockTradeId":"","symbol":"ETHUSDT","price":"1600.00","qty":"0.10","side":"Buy","isLeverage":"","positionIdx":1,"orderStatus":"New","cancelType":"UNKNOWN","rejectReason":"EC_NoError","avgPrice":"0","leavesQty":"0.10","leavesValue":"160","cumExecQty":"0.00","cumExecValue":"0","cumExecFee":"0","timeInForce":"GTC","orderType":"Limit","stopOrderType":"UNKNOWN","triggerPrice":"0.00","reduceOnly":false,"createdTime":"1684738540559","updatedTime":"1684738540561"}],"nextPageCursor":"page_args%3Dfd4300ae","category":"linear"})";
inline constexpr std::string_view wallet_result =
    R"({"list":[{"totalEquity":"3.31216591","accountType":"UNIFIED","totalWalletBalance":"3.00326056","coin":[{"availableToBorrow":"3","bonus":"0","availableToWithdraw":"8","equity":"10","usdValue":"0","collateralSwitch":true,"borrowAmount":"0.0","walletBalance":"10","locked":"2","marginCollateral":true,"coin":"USDT"},{"coin":"BTC","availableToWithdraw":"0.5","locked":"0.1"}]}]})";

// An "orderbook.50.BTCUSDT" message with the update id `u` whose data holds `levels` (its "b" and
// "a" members); `ts_first` writes it in a form the one-pass reading leaves to the general reader.
inline std::string book_stream_message(std::string_view type, uint64_t u, std::string_view levels, bool ts_first = false) {
    const std::string topic = R"("topic":"orderbook.50.BTCUSDT")";
    const std::string ts = R"("ts":1672304484978)";
    return "{" + (ts_first ? ts + "," + topic : topic + "," + ts) + R"(,"type":")" + std::string(type) +
           R"(","data":{"s":"BTCUSDT",)" + std::string(levels) + R"(,"u":)" + std::to_string(u) +
           R"(,"seq":7961638724},"cts":1672304484976})";
}

// A whole reply envelope around a result.
inline std::string envelope(std::string_view result) {
    return R"({"retCode":0,"retMsg":"OK","result":)" + std::string(result) + R"(,"retExtInfo":{},"time":1})";
}

}  // namespace testing
}  // namespace tarvex::exchanges::bybit
