#pragma once
// What the Upbit tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the adapter's record, and the venue's wire texts as the
// venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::upbit {

struct UpbitAdapterAccess {
    static std::vector<std::string> subscriptions(const UpbitAdapter& a) {
        return testing::channel_parts(a.public_stream_);
    }
    // The channels remembered, as "type code", in the order first subscribed.
    static std::vector<std::string> channels(const UpbitAdapter& a) {
        std::vector<std::string> out;
        for (const StreamChannel& channel : a.public_stream_.channels()) out.push_back(channel.group + " " + channel.part);
        return out;
    }
    static const std::string& base_url(const UpbitAdapter& a) { return a.base_url_; }
    static const std::string& stream_url(const UpbitAdapter& a) { return a.public_stream_.url(); }
    static uint64_t last_nonce(const UpbitAdapter& a) { return a.last_nonce_.last(); }
    static bool connected(const UpbitAdapter& a) { return a.public_stream_.connected(); }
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

// Hosts of the tests' own: each service named apart, so a test sees which one was chosen.
inline UpbitEndpoints test_endpoints() { return UpbitEndpoints{{"https", "api.upbit.test"}, {"wss", "ws.upbit.test"}}; }

// Both services at the loopback venue.
inline UpbitEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    return UpbitEndpoints{venue.rest_endpoint(), venue.stream_endpoint()};
}

inline constexpr std::string_view api_key = "upbit-access-key-7f3a";
inline constexpr std::string_view api_secret = "upbit-secret-key-2b9c41";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter reads unless a test moves it: the nonce tvex-18bcfe56800.
inline constexpr uint64_t test_clock_ms = 1'700'000'000'000;

// Tokens at the test clock, key and secret, computed with the openssl command line:
//   b64url() { openssl base64 -A | tr '+/' '-_' | tr -d '='; }
//   H=$(printf '%s' '{"alg":"HS512","typ":"JWT"}' | b64url); C=$(printf '%s' "$CLAIMS" | b64url)
//   S=$(printf '%s' "$H.$C" | openssl dgst -sha512 -hmac upbit-secret-key-2b9c41 -binary | b64url); echo "$H.$C.$S"
// CLAIMS={"access_key":"upbit-access-key-7f3a","nonce":"tvex-18bcfe56800"}
inline constexpr std::string_view plain_token =
    "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJhY2Nlc3Nfa2V5IjoidXBiaXQtYWNjZXNzLWtleS03ZjNhIiwibm9uY2UiOiJ0dmV4LTE4YmNmZT"
    "U2ODAwIn0.hfPcP3UaNWOJGps6ABNn_XouYYL33QIdSBPgdkU9qakuabed3Imq5elXtvX6ylanPaAuRiIgz1EBU3y7b6axKg";
// The query of the limit Buy of 1.500 at 100 for (BTC, KRW).
inline constexpr std::string_view limit_query = "market=KRW-BTC&side=bid&ord_type=limit&volume=1.5&price=100";
// QH=$(printf '%s' "$limit_query" | openssl dgst -sha512 | awk '{print $2}')
// CLAIMS={"access_key":"upbit-access-key-7f3a","nonce":"tvex-18bcfe56800","query_hash":"$QH","query_hash_alg":"SHA512"}
inline constexpr std::string_view limit_token =
    "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJhY2Nlc3Nfa2V5IjoidXBiaXQtYWNjZXNzLWtleS03ZjNhIiwibm9uY2UiOiJ0dmV4LTE4YmNmZT"
    "U2ODAwIiwicXVlcnlfaGFzaCI6ImQ4ZTJlMDRkZTkwMTVlMWUwZWZhZGEzNTQ4NzhiYmFlN2E2M2NiZjA1YTFmNzlhODhiMDIxYmE4NGRkNWI0MTE2"
    "NWNhMmUxOWE5MzE1NmUwYTk2NWJlZGM1NmM4NDkyMjFkOWNlMGMxNzc3ODUzZGQyOTg0OTVhMDZmMWE0YjExIiwicXVlcnlfaGFzaF9hbGciOiJTSE"
    "E1MTIifQ.uCh3zSZrfV5U8MQ8TaXere7EXSEqlSDoQeyvjT5JWPG6jJv98tTv2h82rsn_0LkvGf-lpq4jDUvnRJM1xK79UA";
inline constexpr std::string_view order_uuid = "cdd92199-2897-4e14-9448-f923320408ad";
// The same for the query uuid=cdd92199-2897-4e14-9448-f923320408ad.
inline constexpr std::string_view uuid_token =
    "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJhY2Nlc3Nfa2V5IjoidXBiaXQtYWNjZXNzLWtleS03ZjNhIiwibm9uY2UiOiJ0dmV4LTE4YmNmZT"
    "U2ODAwIiwicXVlcnlfaGFzaCI6Ijc5YmJlYzk0NTQyNzRkMjk2YjY5NTA1YmRhNWY4NGQ1ZTE3YjEyOTQ5OWUxZTE5MzBlNTFmYzNmMTViOGM0ZjVk"
    "M2IxMzUyOWM1NThmZTMwODY1YmRlNDdhODc2OWNhMjYzNzdmNWM1NWZmZjk0NjI5YmUzY2FmN2YxYmEwMjRlIiwicXVlcnlfaGFzaF9hbGciOiJTSE"
    "E1MTIifQ.2_lDkfTxfXILw6VCCwG_sVnbA55PoDhxWmuHZwHNdUtmopyPVvy876V1VCeWNwtVryD_dJQlICy54z5rLnzr9g";

inline std::string bearer(std::string_view token) { return "Bearer " + std::string(token); }

// An adapter over a scripted transport and connector, on a clock the test may move.
struct ScriptedUpbit {
    explicit ScriptedUpbit(model::MarketKind market = model::MarketKind::Spot,
                           std::optional<Credentials> credentials = test_credentials(), bool with_connector = true) {
        AdapterSetup<UpbitEndpoints> setup;
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        setup.clock = [now = clock] { return *now; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<UpbitAdapter>(std::move(setup), config_for(market), std::move(credentials));
    }

    ScriptedUpbit& reply(std::string_view body) {
        rest->reply(200, std::string(body));
        return *this;
    }
    const net::HttpRequest& last_sent() const { return rest->sent.back(); }

    std::shared_ptr<uint64_t> clock = std::make_shared<uint64_t>(test_clock_ms);
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::unique_ptr<UpbitAdapter> adapter;
};

inline const model::Symbol btc_krw{"BTC", "KRW"};

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"type":"trade","code":"KRW-BTC","timestamp":1676965262177,"trade_date":"2023-02-21","trade_time":"07:41:02","trade_timestamp":1676965262139,"trade_price":31883000.0,"trade_volume":0.03339127,"ask_bid":"BID","prev_closing_price":31856000.00000000,"change":"RISE","change_price":27000.00000000,"sequential_id":1676965262139000,"stream_type":"REALTIME"})";
inline constexpr std::string_view orderbook_message =
    R"({"type":"orderbook","code":"KRW-BTC","timestamp":1676965262225,"total_ask_size":4.79158413,"total_bid_size":2.65609625,"orderbook_units":[{"ask_price":31883000,"bid_price":31880000,"ask_size":0.0211,"bid_size":0.12345},{"ask_price":31884000.0,"bid_price":31879000,"ask_size":"1.5","bid_size":0.5}],"stream_type":"REALTIME","level":0})";
inline constexpr std::string_view ticker_message =
    R"({"type":"ticker","code":"KRW-BTC","opening_price":31883000,"high_price":32310000,"low_price":31855000,"trade_price":32287000,"prev_closing_price":31883000.0,"acc_trade_price":78039261076.51241,"change":"RISE","change_price":404000,"signed_change_price":404000,"change_rate":0.0126713295,"signed_change_rate":0.0126713295,"ask_bid":"ASK","trade_volume":0.03103806,"acc_trade_volume":2429.58834336,"trade_date":"20230221","trade_time":"074102","trade_timestamp":1676965262139,"acc_ask_volume":1146.25573608,"acc_bid_volume":1283.33260728,"highest_52_week_price":57678000.0,"highest_52_week_date":"2022-03-28","lowest_52_week_price":20700000.0,"lowest_52_week_date":"2022-12-30","market_state":"ACTIVE","is_trading_suspended":false,"delisting_date":null,"market_warning":"NONE","timestamp":1676965262177,"acc_trade_price_24h":228827082483.7073,"acc_trade_volume_24h":7158.80283560,"stream_type":"REALTIME"})";

// A REST order as the venue answers a placement or a query.
inline constexpr std::string_view order_reply =
    R"({"uuid":"cdd92199-2897-4e14-9448-f923320408ad","side":"bid","ord_type":"limit","price":"100.0","state":"wait","market":"KRW-BTC","created_at":"2018-04-10T15:42:23+09:00","volume":"1.5","remaining_volume":"1.0","reserved_fee":"0.0015","remaining_fee":"0.0015","paid_fee":"0.0","locked":"1.0015","executed_volume":"0.5","trades_count":1,"identifier":"c-1"})";

}  // namespace testing
}  // namespace tarvex::exchanges::upbit
