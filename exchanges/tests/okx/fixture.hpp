/*
 * Builds OKX adapters whose network and clock are under the test's control, and supplies the JSON
 * they are fed. ScriptedOkx wires shared scripts into an adapter: the test scripts replies in
 * `rest`, calls the adapter, then reads what was sent or which stream URLs were opened.
 * OkxAdapterAccess goes past the public operations to read or set adapter state directly. The
 * stream texts are complete messages, while the later `_data` texts are bare arrays that need
 * `reply_data` or `envelope` around them.
 */
#pragma once
// What the OKX tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/okx/adapter.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::okx {

struct OkxAdapterAccess {
    static std::vector<std::string> subscriptions(const OkxAdapter& a) {
        return testing::channel_parts(a.public_stream_);
    }
    // Returns a reference into the adapter, so it must not outlive the adapter or be kept across a
    // move of it.
    static const std::vector<std::pair<std::string, model::Symbol>>& symbols(const OkxAdapter& a) {
        return a.symbols_.entries();
    }
    static const std::string& rest_base(const OkxAdapter& a) { return a.rest_base_; }
    static const std::string& public_url(const OkxAdapter& a) { return a.public_stream_.url(); }
    static const std::string& private_url(const OkxAdapter& a) { return a.private_url_; }
    static std::string_view inst_type(const OkxAdapter& a) { return a.inst_type_; }
    static std::string_view td_mode(const OkxAdapter& a) { return a.td_mode_; }
    static bool public_connected(const OkxAdapter& a) { return a.public_stream_.connected(); }
    static bool has_connector(const OkxAdapter& a) { return a.setup_.connector != nullptr; }

    // The private stream as an opening would leave it.
    static void give_private_stream(OkxAdapter& a, std::unique_ptr<net::WsConnection> connection) {
        // Takes ownership of the connection and sets the flag with it, because the adapter keeps
        // the two apart. No login is sent and no URL is opened here.
        a.private_conn_ = std::move(connection);
        a.private_active_ = true;
    }
    static std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> open_private(const OkxAdapter& a) {
        // The new connection goes to the caller, who owns it. To have the adapter use it, pass it
        // on to `give_private_stream`.
        return a.open_private();
    }
    // Tells only whether a connection object is held. `private_active` reads the separate flag, so
    // a test can check each after a failure.
    static bool private_connected(const OkxAdapter& a) { return a.private_conn_ != nullptr; }
    static bool private_active(const OkxAdapter& a) { return a.private_active_; }
    static void register_derivative(OkxAdapter& a, std::string inst_id, DerivativeStream kind) {
        // Appends the entry without sending a subscription and without looking for an equal one,
        // so registering twice leaves two entries.
        a.derivatives_watch_.emplace_back(std::move(inst_id), kind);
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
inline OkxEndpoints test_endpoints() {
    OkxEndpoints e;
    e.rest = {"https", "rest.okx.test"};
    // The port is given here and shows up in the URL as ":443", while the REST endpoint above
    // names none and its URL has none.
    e.stream = {"wss", "stream.okx.test", 443};
    e.demo_stream = {"wss", "demo.okx.test", 443};
    return e;
}

// Every service of the adapter at the loopback venue.
inline OkxEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    // Live and demo streams share one endpoint here, so the host cannot show which was chosen.
    // Tests of that choice need `test_endpoints`.
    return OkxEndpoints{venue.rest_endpoint(), venue.stream_endpoint(), venue.stream_endpoint()};
}

inline constexpr std::string_view api_key = "okx-test-key-8d0f1c2a";
inline constexpr std::string_view api_secret = "S3FE3T-3c8h1w2e2r1g9f8v0w1l7e6o7o1r5v1f";
inline constexpr std::string_view passphrase = "pass phrase!";

inline Credentials test_credentials() {
    return Credentials(SecretString(api_key), SecretString(api_secret), SecretString(passphrase));
}
inline Credentials credentials_without_passphrase() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter reads: 2024-03-05T07:08:09.012Z.
inline constexpr uint64_t test_clock_ms = 1'709'622'489'012;
// The same instant as `test_clock_ms`, so change both together: 25,689 seconds past midnight is
// 07:08:09, and the remaining 12 ms are the ".012".
inline constexpr std::string_view test_timestamp = "2024-03-05T07:08:09.012Z";

// The settings of a market whose derivatives orders use isolated margin.
inline AdapterConfig isolated_config_for(model::MarketKind market) {
    AdapterConfig config = config_for(market);
    config.isolated_margin = true;
    return config;
}

// An adapter over a scripted transport and connector, on a clock the test moves (`now`, at the
// test clock to start with).
struct ScriptedOkx {
    explicit ScriptedOkx(AdapterConfig config = config_for(model::MarketKind::Spot),
                         std::optional<Credentials> credentials = test_credentials(), bool with_connector = true) {
        AdapterSetup<OkxEndpoints> setup;
        // The script members below are initialised before this body runs, so `rest`, `streams` and
        // `now` already exist. The adapter owns the transport and connector, and the fixture keeps
        // the scripts behind them.
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // Captures the shared pointer by value, so writing to `*now` moves the adapter's time, and
        // the clock keeps working if the adapter is moved out of the fixture.
        setup.clock = [clock = now] { return *clock; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<OkxAdapter>(std::move(setup), config, std::move(credentials));
    }

    // The data of one scripted reply with code "0".
    ScriptedOkx& reply_data(std::string_view data) {
        // `data` is spliced in as raw JSON, so it must be valid JSON itself: "[]" gives
        // {"code":"0","msg":"","data":[]}.
        rest->reply(200, R"({"code":"0","msg":"","data":)" + std::string(data) + "}");
        return *this;
    }

    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::shared_ptr<uint64_t> now = std::make_shared<uint64_t>(test_clock_ms);
    // Declared last, so it is destroyed first, while the fixture still holds the scripts.
    std::unique_ptr<OkxAdapter> adapter;
};

inline const model::Symbol btc_usdt{"BTC", "USDT"};

// The envelope of a successful reply around `data`.
inline std::string envelope(std::string_view data) { return R"({"code":"0","msg":"","data":)" + std::string(data) + "}"; }

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trades_message =
    R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","tradeId":"130639474","px":"42219.9","sz":"0.12060306","side":"buy","ts":"1630048897897","count":"3"}]})";
inline constexpr std::string_view books_snapshot_message =
    R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"snapshot","data":[{"asks":[["8476.98","415","0","13"],["8477","7","0","2"]],"bids":[["8476.97","256","0","12"]],"ts":"1597026383085","checksum":-855196043,"prevSeqId":-1,"seqId":123456}]})";
// Follows the snapshot above: its prevSeqId 123456 is the snapshot's seqId. Size "0" removes the
// ask at 8476.98, leaving 8477 as the best ask, and the empty bids leave that side unchanged.
inline constexpr std::string_view books_update_message =
    R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[["8476.98","0","0","0"]],"bids":[],"ts":"1597026383086","checksum":1,"prevSeqId":123456,"seqId":123457}]})";
inline constexpr std::string_view tickers_message =
    R"({"arg":{"channel":"tickers","instId":"BTC-USDT"},"data":[{"instType":"SPOT","instId":"BTC-USDT","last":"9999.99","lastSz":"0.1","askPx":"9999.99","askSz":"11","bidPx":"8888.88","bidSz":"5","open24h":"9000","high24h":"10000","low24h":"8888.88","volCcy24h":"2222","vol24h":"2222","sodUtc0":"2222","sodUtc8":"2222","ts":"1597026383085"}]})";
// `nextFundingRate` is an empty string although its time is set, so a reader must accept a missing
// number there. The two funding times are 28,800,000 ms, or 8 hours, apart.
inline constexpr std::string_view funding_message =
    R"({"arg":{"channel":"funding-rate","instId":"BTC-USD-SWAP"},"data":[{"fundingRate":"0.0001875391284828","fundingTime":"1700726400000","instId":"BTC-USD-SWAP","instType":"SWAP","method":"current_period","nextFundingRate":"","nextFundingTime":"1700755200000","ts":"1700724675402"}]})";
// The arg names only the instrument type, so the instrument has to come from the data item, and
// side, size and price from the nested `details`.
inline constexpr std::string_view liquidation_message =
    R"({"arg":{"channel":"liquidation-orders","instType":"SWAP"},"data":[{"details":[{"bkLoss":"0","bkPx":"0.007831","ccy":"","posSide":"short","side":"buy","sz":"13","ts":"1692266434010"}],"instFamily":"IOST-USDT","instId":"IOST-USDT-SWAP","instType":"SWAP","uly":"IOST-USDT"}]})";
// A market order: `px` is empty and the price paid is in `avgPx`. `accFillSz` equals `sz`, in line
// with the "filled" state.
inline constexpr std::string_view orders_message =
    R"({"arg":{"channel":"orders","instType":"SPOT","uid":"77982378738415879"},"data":[{"accFillSz":"0.001","avgPx":"31527.1","cTime":"1654084334977","clOrdId":"","fillSz":"0.001","instId":"BTC-USDT","instType":"SPOT","ordId":"452197707845865472","ordType":"market","px":"","side":"buy","state":"filled","sz":"0.001","tdMode":"cash","uTime":"1654084353264"}]})";
inline constexpr std::string_view account_message =
    R"({"arg":{"channel":"account","uid":"44*********584"},"data":[{"adjEq":"55444.12","details":[{"availBal":"4734.371190691436","ccy":"USDT","frozenBal":"0","eq":"4734.37"}],"totalEq":"55837.43"}]})";
inline constexpr std::string_view subscribe_acknowledgement =
    R"({"event":"subscribe","arg":{"channel":"tickers","instId":"BTC-USDT"},"connId":"accb8e21"})";
// The venue's answers to a "books" unsubscription and subscription.
inline constexpr std::string_view books_unsubscribe_answer =
    R"({"event":"unsubscribe","arg":{"channel":"books","instId":"BTC-USDT"},"connId":"accb8e21"})";
// Differs from the unsubscribe answer only in `event`. Both carry the arg of the book messages but
// no `data`, so `event` has to be looked at to tell them apart.
inline constexpr std::string_view books_subscribe_answer =
    R"({"event":"subscribe","arg":{"channel":"books","instId":"BTC-USDT"},"connId":"accb8e21"})";
// Sent once after the handshake on a connection to the retired port 8443, while it still accepts one.
inline constexpr std::string_view port_notice =
    R"({"event":"notice","code":"64010","msg":"WebSocket port 8443 will be retired soon. Please migrate to port 443.","connId":"d7d6f1f5"})";
inline constexpr std::string_view login_reply = R"({"event":"login","code":"0","msg":"","connId":"a4d3ae55"})";
// The backslashes are JSON escapes kept by the raw string. Once parsed, the message reads: Invalid
// request: {"op": "subscribe"}.
inline constexpr std::string_view error_event =
    R"({"event":"error","code":"60012","msg":"Invalid request: {\"op\": \"subscribe\"}","connId":"a4d3ae55"})";

inline constexpr std::string_view ticker_data =
    R"([{"instType":"SPOT","instId":"BTC-USDT","last":"9999.99","lastSz":"0.1","askPx":"9999.99","askSz":"11","bidPx":"8888.88","bidSz":"5","open24h":"9000","high24h":"10000","low24h":"8888.88","volCcy24h":"2222","vol24h":"2222","sodUtc0":"0.1","sodUtc8":"0.1","ts":"1597026383085"}])";
inline constexpr std::string_view books_data =
    R"([{"asks":[["41006.8","0.60038921","0","1"]],"bids":[["41006.3","0.30178218","0","2"],["41006.1","0.05","0","1"]],"ts":"1629966436396"}])";
// Rows run newest first, 60,000 ms apart, so code that wants rising time has to reverse them.
inline constexpr std::string_view candles_data =
    R"([["1597026443085","3.731","3.799","3.494","3.72","24912403","67632347.24399722","37632347.24399722","1"],["1597026383085","3.721","3.743","3.677","3.708","8422410","22698348.04828491","12698348.04828491","0"]])";
// Partly filled: 0.00192834 of 0.002 is done, leaving 0.00007166. The limit price 51000 and
// average 51858 differ, so mixing them up shows.
inline constexpr std::string_view order_data =
    R"([{"instType":"SPOT","instId":"BTC-USDT","ccy":"","ordId":"680800019749904384","clOrdId":"my-order-1","tag":"","px":"51000","sz":"0.002","pnl":"5","ordType":"limit","side":"buy","posSide":"net","tdMode":"cash","accFillSz":"0.00192834","fillPx":"51858","avgPx":"51858","state":"partially_filled","cTime":"1708587373361"}])";
// Each item has its own `sCode` beside the envelope's `code`, so a placement has succeeded only
// when both are "0".
inline constexpr std::string_view place_data =
    R"([{"clOrdId":"oktswap6","ordId":"312269865356374016","tag":"","ts":"1695190491421","sCode":"0","sMsg":""}])";
// The id is in `algoId`, and there is no `ordId` to read.
inline constexpr std::string_view algo_data = R"([{"algoId":"12345689","clOrdId":"","algoClOrdId":"","sCode":"0","sMsg":""}])";
inline constexpr std::string_view cancel_data =
    R"([{"clOrdId":"","ordId":"590908157585625111","ts":"1695190491421","sCode":"0","sMsg":""}])";
// For USDT, 120.5 available plus 4.5 frozen makes the `eq` of 125. The BTC entry is all zero and
// has no `eq`, so a reader cannot rely on that field.
inline constexpr std::string_view balance_data =
    R"([{"adjEq":"","details":[{"availBal":"120.5","ccy":"USDT","frozenBal":"4.5","eq":"125"},{"availBal":"0","ccy":"BTC","frozenBal":"0"}],"totalEq":"125"}])";

}  // namespace testing
}  // namespace tarvex::exchanges::okx
