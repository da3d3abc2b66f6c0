/*
 * Builds Gate adapters whose transport, stream connector, endpoints and clock belong to the test.
 * A scripted adapter takes its replies from a script the test fills before the call, and records
 * its requests there for checking afterwards. Script and clock are shared between test and
 * adapter, so a test can add replies or move time while the adapter lives. Key, secret and clock
 * value enter the signed and subscribed texts that tests compare literally, so they change
 * together with those texts.
 */
#pragma once
// What the Gate tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::gate {

// Reads and drives the adapter's own members, so a member renamed there must be renamed here. The
// functions are static and keep nothing; several return references into the adapter, which hold
// only while it lives.
struct GateAdapterAccess {
    // The channels remembered, each with its market ("spot.trades BTC_USDT").
    static std::vector<std::string> subscriptions(const GateAdapter& a) {
        std::vector<std::string> channels;
        for (const StreamChannel& channel : a.public_stream_.channels()) channels.push_back(channel.group + " " + channel.part);
        return channels;
    }
    static const std::vector<std::pair<std::string, model::Symbol>>& symbols(const GateAdapter& a) {
        return a.venue_symbols_.entries();
    }
    static const std::string& rest_base(const GateAdapter& a) { return a.rest_base_; }
    static const std::string& stream_url(const GateAdapter& a) { return a.public_stream_.url(); }
    static bool hedge(const GateAdapter& a) { return a.hedge_; }
    static const std::optional<std::string>& futures_user_id(const GateAdapter& a) { return a.futures_user_id_; }

    // The user-data stream, which no operation opens the first time.
    static std::expected<void, model::ExchangeError> open_private(GateAdapter& a) { return a.open_private(); }
    // Tells whether a connection object is held, which is a separate matter from the active flag
    // read below; a test may need to check both.
    static bool private_connected(const GateAdapter& a) { return a.private_connection_ != nullptr; }
    static bool private_active(const GateAdapter& a) { return a.private_stream_active_; }
    // The derivatives watch list, which nothing in the adapter fills.
    static void watch(GateAdapter& a, std::string contract, DerivativeStream kind) {
        // Appends without looking for an equal entry, so watching one contract twice with the same
        // kind leaves two entries.
        a.derivative_feeds_.emplace_back(std::move(contract), kind);
    }
};

namespace testing {

using exchanges::testing::config_for;
using exchanges::testing::ConnectionScript;
using exchanges::testing::ConnectorScript;
using exchanges::testing::dec;
using exchanges::testing::failure_of;
using exchanges::testing::LoopbackVenue;
using exchanges::testing::ScriptedConnection;
using exchanges::testing::ScriptedConnector;
using exchanges::testing::ScriptedTransport;
using exchanges::testing::TransportScript;

// Hosts of the tests' own: every service named apart, so a test sees which one was chosen.
inline GateEndpoints test_endpoints() {
    GateEndpoints e;
    e.rest = {"https", "api.gate.test"};
    e.spot_stream = {"wss", "ws.spot.gate.test"};
    e.futures_stream = {"wss", "ws.futures.gate.test"};
    return e;
}

// Every service of the adapter at the loopback venue.
inline GateEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    // Filled by position: REST, spot stream, futures stream. Both streams share one endpoint, so a
    // loopback test tells the markets apart by the upgrade path, "/ws/v4/" for spot and
    // "/v4/ws/usdt" for futures.
    return GateEndpoints{venue.rest_endpoint(), venue.stream_endpoint(), venue.stream_endpoint()};
}

// Key and secret are fixed because expected texts depend on them: the loopback test holds a
// signature computed beforehand with this secret, and a login text with this key written out.
inline constexpr std::string_view api_key = "gate-test-key-3f2a";
inline constexpr std::string_view api_secret = "gate-secret-7b6c5d4e";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter reads: 2024-03-05T07:08:09.012Z, whole seconds 1709622489.
inline constexpr uint64_t test_clock_ms = 1'709'622'489'012;
// test_clock_ms divided by 1000 with the remainder 12 dropped. The two constants are written
// separately and must be changed together.
inline constexpr std::string_view test_seconds = "1709622489";

// The SHA-512 of the empty body, as the signed text of every request without one holds it.
inline constexpr std::string_view empty_body_digest =
    "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e";

// An adapter over a scripted transport and connector, on the test clock.
struct ScriptedGate {
    // The scripts and the clock have member initialisers, so they exist before this body runs and
    // hands them on. Passing std::nullopt as credentials gives an adapter without any.
    explicit ScriptedGate(model::MarketKind market = model::MarketKind::Spot,
                          std::optional<Credentials> credentials = test_credentials(), bool with_connector = true,
                          PositionMode mode = PositionMode::OneWay) {
        AdapterSetup<GateEndpoints> setup;
        // The transport is moved into the adapter, but its script stays reachable through rest,
        // where tests queue replies and read what was sent.
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // Captures the shared pointer by value and reads through it at each call: the clock lives
        // as long as the adapter needs it, and writing to *clock_ms moves the adapter's time at
        // once.
        setup.clock = [clock = clock_ms] { return *clock; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<GateAdapter>(std::move(setup), config_for(market, false, mode), std::move(credentials));
    }

    // Copies the body into the script, so the caller's text may go away. Returns the fixture so
    // that replies can be chained.
    ScriptedGate& reply(std::string_view body, uint16_t status = 200) {
        rest->reply(status, std::string(body));
        return *this;
    }

    // Declared before the adapter, so these three are built first and destroyed after it.
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::shared_ptr<uint64_t> clock_ms = std::make_shared<uint64_t>(test_clock_ms);
    std::unique_ptr<GateAdapter> adapter;
};

inline const model::Symbol btc_usdt{"BTC", "USDT"};

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view spot_trade_message =
    R"({"time":1606292218,"time_ms":1606292218231,"channel":"spot.trades","event":"update","result":{"id":309143071,"create_time":1606292218,"create_time_ms":"1606292218213.4578","side":"sell","currency_pair":"BTC_USDT","amount":"16.4700000000","price":"0.4705000000","range":"2390902-2390902"}})";
// Unlike the message above, create_time_ms is a plain number here instead of a text with a
// fraction, and the envelope has no time_ms: both forms must be readable.
inline constexpr std::string_view spot_trade_ms_message =
    R"({"time":1606292218,"channel":"spot.trades","event":"update","result":{"id":309143071,"create_time_ms":1606292218213,"side":"buy","currency_pair":"BTC_USDT","amount":"0.001","price":"37000.5"}})";
inline constexpr std::string_view spot_ticker_message =
    R"({"time":1669107766,"time_ms":1669107766406,"channel":"spot.tickers","event":"update","result":{"currency_pair":"BTC_USDT","last":"19106.55","lowest_ask":"19108.71","highest_bid":"19106.55","change_percentage":"3.66","base_volume":"47236.4246","quote_volume":"902138087.11"}})";
// One message covers the ids 48776301 to 48776306. Its second bid has quantity "0", which takes
// the level 19088.37 out of the book.
inline constexpr std::string_view spot_book_message =
    R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294781123,"e":"depthUpdate","E":1606294781,"s":"BTC_USDT","U":48776301,"u":48776306,"b":[["19137.74","0.0001"],["19088.37","0"]],"a":[["19137.75","0.6135"]]}})";
// The whole book, sent now and then on the same channel: no "U", and "u" the book's id.
inline constexpr std::string_view spot_full_book_message =
    R"({"time":1606294790,"time_ms":1606294790236,"channel":"spot.order_book_update","event":"update","result":{"t":1606294790123,"full":true,"s":"BTC_USDT","u":48776320,"b":[["19137.74","0.0002"],["19137.5","1.2"]],"a":[["19137.75","0.6135"],["19140","3"]]}})";
// The result is an array, so one message carries two trades. They have no side member; the sizes
// differ in sign, -108 and 3. The second has no create_time, just the milliseconds.
inline constexpr std::string_view futures_trades_message =
    R"({"channel":"futures.trades","event":"update","time":1541503698,"time_ms":1541503698123,"result":[{"size":-108,"id":27753479,"create_time":1545136464,"create_time_ms":1545136464123,"price":"96.4","contract":"BTC_USDT","is_internal":true},{"size":3,"id":27753480,"create_time_ms":1545136464124,"price":"96.5","contract":"BTC_USDT"}]})";
inline constexpr std::string_view futures_ticker_message =
    R"({"time":1541659086,"time_ms":1541659086123,"channel":"futures.tickers","event":"update","result":[{"contract":"BTC_USDT","last":"118.4","change_percentage":"0.77","funding_rate":"-0.000114","mark_price":"118.35","index_price":"118.36","total_size":"73648","volume_24h":"745487577","volume_24h_base":"2500","t":1541659086}]})";
// Levels are objects with "p" and "s" here, where spot sends pairs of texts, and the sizes are
// numbers.
inline constexpr std::string_view futures_book_message =
    R"({"time":1615366381,"time_ms":1615366381123,"channel":"futures.order_book_update","event":"update","result":{"t":1615366381417,"s":"BTC_USDT","U":2517661101,"u":2517661113,"b":[{"p":"54672.1","s":0},{"p":"54664.5","s":58794}],"a":[{"p":"54743.6","s":0},{"p":"54742","s":95}]}})";
// The replies to a cancel: the order cancelled.
inline constexpr std::string_view spot_cancelled_row =
    R"({"id":"1852454420","text":"t-abc123","amend_text":"-","create_time":"1710488334","update_time":"1710488334","create_time_ms":1710488334073,"update_time_ms":1710488334074,"status":"cancelled","currency_pair":"BTC_USDT","type":"limit","account":"spot","side":"buy","amount":"0.001","price":"65000","time_in_force":"gtc","iceberg":"0","left":"0.001","filled_amount":"0","fill_price":"0","filled_total":"0","fee":"0","fee_currency":"BTC","point_fee":"0","gt_fee":"0","gt_discount":false,"rebated_fee":"0","rebated_fee_currency":"USDT","finish_as":"cancelled"})";
// The size is signed but left is not: 6024 of 6024 remain, so nothing was filled before the
// cancel.
inline constexpr std::string_view futures_cancelled_row =
    R"({"id":15675394,"user":100000,"contract":"BTC_USDT","create_time":1546569968,"size":-6024,"iceberg":0,"left":6024,"price":"3765","fill_price":"0","mkfr":"-0.00025","tkfr":"0.00075","tif":"gtc","refu":0,"is_reduce_only":false,"is_close":false,"is_liq":false,"text":"t-my-order","status":"finished","finish_time":1514764900,"finish_as":"cancelled"})";
// An open order partly filled: amount 1 less left 0.3 makes 0.7. Spot ids are texts, futures ids
// numbers.
inline constexpr std::string_view spot_order_row =
    R"({"id":"12332324","text":"t-123456","create_time":"1605175244","update_time":"1605175244","currency_pair":"BTC_USDT","status":"open","type":"limit","account":"spot","side":"buy","amount":"1","price":"10001","time_in_force":"gtc","left":"0.3","filled_total":"0","fee":"0","fee_currency":"BTC","avg_deal_price":"0"})";
// Partly filled as well: 6024 less 1024 makes 5000, on an order whose size is negative.
inline constexpr std::string_view futures_order_row =
    R"({"id":15675394,"user":100000,"contract":"BTC_USDT","create_time":1546569968,"size":-6024,"iceberg":0,"left":1024,"price":"3765","fill_price":"3765.5","mkfr":"-0.00025","tkfr":"0.00075","tif":"gtc","refu":0,"is_reduce_only":false,"is_close":false,"is_liq":false,"text":"t-my-order","status":"open","finish_time":1514764900,"finish_as":""})";

}  // namespace testing
}  // namespace tarvex::exchanges::gate
