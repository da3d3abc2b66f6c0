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
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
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
// What the token of the limit Buy of 1.500 at 100 for (BTC, KRW) hashes: its body's members.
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

// The SHA-512 hashes of the venue's example texts, as the venue computes a token's query_hash.
inline constexpr std::string_view order_body_hashed = "market=KRW-BTC&side=bid&volume=1&price=140000000&ord_type=limit";
inline constexpr std::string_view order_body_hash =
    "5017abae1487d9a07531c830df42357630c73e0e7bbd8bd65678a5ecfc9ee3390e4d35878fbc8d3c01e6d7c9ebd2b3df044b459b3502585157c4553deca42c97";
inline constexpr std::string_view states_hashed = "market=KRW-BTC&states[]=wait&states[]=watch";
inline constexpr std::string_view states_hash =
    "c01bbcb80094d2225c90eda65128baf7ef800471fbdeb76579856d1532cd263060e41ede9c52bfc926a0b46c4b7797a61e4327cda59d236f829cde4c875dfe77";
inline constexpr std::string_view uuid_hashed = "uuid=cdd92199-2897-4e14-9448-f923320408ad";
inline constexpr std::string_view uuid_hash =
    "79bbec9454274d296b69505bda5f84d5e17b129499e1e1930e51fc3f15b8c4f5d3b13529c558fe30865bde47a8769ca26377f5c55fff94629be3caf7f1ba024e";

// The venue's example order body, whose members are the first vector's pairs.
inline constexpr std::string_view venue_order_body =
    R"({"market":"KRW-BTC","side":"bid","volume":"1","price":"140000000","ord_type":"limit"})";

// The claims of an "Authorization" value "Bearer {token}": the token's middle segment, URL-safe
// Base64 without padding, read as a document; none when it does not read.
inline std::optional<model::BufferedValue> token_claims(std::string_view authorization) {
    if (!authorization.starts_with("Bearer ")) return std::nullopt;
    const std::string_view token = authorization.substr(7);
    const size_t first = token.find('.');
    const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string segment(token.substr(first + 1, second - first - 1));
    for (char& c : segment) c = c == '-' ? '+' : c == '_' ? '/' : c;
    segment.append((4 - segment.size() % 4) % 4, '=');
    const std::optional<std::string> claims = base64_decode(segment);
    if (!claims) return std::nullopt;
    auto document = read_document(*claims);
    return document ? std::optional<model::BufferedValue>(std::move(*document)) : std::nullopt;
}

// The query_hash a request's token carries, empty without one.
inline std::string token_query_hash(const net::HttpRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (name != "Authorization") continue;
        const auto claims = token_claims(value);
        const model::BufferedValue* hash = claims ? find_member(*claims, "query_hash") : nullptr;
        return hash != nullptr && hash->kind() == model::BufferedValue::Kind::Text ? hash->as_text() : std::string();
    }
    return {};
}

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

// An order of (BTC, KRW), good till cancelled.
inline OrderRequest order_request(model::OrderType type, model::Side side, std::string_view quantity,
                                  std::optional<std::string_view> price = {}) {
    OrderRequest r;
    r.symbol = btc_krw;
    r.order_type = type;
    r.side = side;
    r.quantity = dec(quantity);
    if (price) r.price = dec(*price);
    return r;
}

// The ids of orders, in their order.
inline std::vector<std::string> ids_of(const std::vector<model::Order>& orders) {
    std::vector<std::string> ids;
    for (const model::Order& order : orders) ids.push_back(order.id);
    return ids;
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"type":"trade","code":"KRW-BTC","timestamp":1676965262177,"trade_date":"2023-02-21","trade_time":"07:41:02","trade_timestamp":1676965262139,"trade_price":31883000.0,"trade_volume":0.03339127,"ask_bid":"BID","prev_closing_price":31856000.00000000,"change":"RISE","change_price":27000.00000000,"sequential_id":1676965262139000,"stream_type":"REALTIME"})";
inline constexpr std::string_view orderbook_message =
    R"({"type":"orderbook","code":"KRW-BTC","timestamp":1676965262225,"total_ask_size":4.79158413,"total_bid_size":2.65609625,"orderbook_units":[{"ask_price":31883000,"bid_price":31880000,"ask_size":0.0211,"bid_size":0.12345},{"ask_price":31884000.0,"bid_price":31879000,"ask_size":"1.5","bid_size":0.5}],"stream_type":"REALTIME","level":0})";
inline constexpr std::string_view ticker_message =
    R"({"type":"ticker","code":"KRW-BTC","opening_price":31883000,"high_price":32310000,"low_price":31855000,"trade_price":32287000,"prev_closing_price":31883000.0,"acc_trade_price":78039261076.51241,"change":"RISE","change_price":404000,"signed_change_price":404000,"change_rate":0.0126713295,"signed_change_rate":0.0126713295,"ask_bid":"ASK","trade_volume":0.03103806,"acc_trade_volume":2429.58834336,"trade_date":"20230221","trade_time":"074102","trade_timestamp":1676965262139,"acc_ask_volume":1146.25573608,"acc_bid_volume":1283.33260728,"highest_52_week_price":57678000.0,"highest_52_week_date":"2022-03-28","lowest_52_week_price":20700000.0,"lowest_52_week_date":"2022-12-30","market_state":"ACTIVE","is_trading_suspended":false,"delisting_date":null,"market_warning":"NONE","timestamp":1676965262177,"acc_trade_price_24h":228827082483.7073,"acc_trade_volume_24h":7158.80283560,"stream_type":"REALTIME"})";

// The venue's answer (201) to a new order, verbatim.
inline constexpr std::string_view new_order_reply =
    R"({"market":"KRW-BTC","uuid":"cdd92199-2897-4e14-9448-f923320408ad","side":"ask","ord_type":"limit","price":"140000000","state":"wait","created_at":"2025-07-04T15:00:00+09:00","volume":"1.0","remaining_volume":"1.0","reserved_fee":"70000.0","remaining_fee":"70000.0","paid_fee":"0.0","locked":"0.0","executed_volume":"0.0","prevented_volume":"0","prevented_locked":"0","trades_count":0})";

// A REST order as the venue answers a placement or a query.
inline constexpr std::string_view order_reply =
    R"({"uuid":"cdd92199-2897-4e14-9448-f923320408ad","side":"bid","ord_type":"limit","price":"100.0","state":"wait","market":"KRW-BTC","created_at":"2018-04-10T15:42:23+09:00","volume":"1.5","remaining_volume":"1.0","reserved_fee":"0.0015","remaining_fee":"0.0015","paid_fee":"0.0","locked":"1.0015","executed_volume":"0.5","trades_count":1,"identifier":"c-1"})";

}  // namespace testing
}  // namespace tarvex::exchanges::upbit
