#pragma once
// What the Kraken tests share: endpoints of the tests' own, adapters over scripted transports and
// connectors on a clock the test moves, the way to the parts of the adapter that no operation
// fills, and the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "support/events_book.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::kraken {

struct KrakenAdapterAccess {
    // The channels remembered, each as the subscription text of it alone, in the order first
    // subscribed.
    static std::vector<std::string> subscriptions(const KrakenAdapter& a) {
        std::vector<std::string> texts;
        for (const StreamChannel& channel : a.public_stream_.channels())
            texts.push_back(kraken_stream_request(a.futures(), StreamOp::Subscribe, {&channel, 1}));
        return texts;
    }
    static const std::vector<std::pair<std::string, model::Symbol>>& symbol_entries(const KrakenAdapter& a) {
        return a.symbol_entries_.entries();
    }
    static const std::string& base_url(const KrakenAdapter& a) { return a.base_url_; }
    static const std::string& public_url(const KrakenAdapter& a) { return a.public_stream_.url(); }
    static const std::string& private_url(const KrakenAdapter& a) { return a.private_url_; }
    static bool hedge(const KrakenAdapter& a) { return a.hedge_; }
    static bool has_connector(const KrakenAdapter& a) { return a.setup_.connector != nullptr; }
    static uint64_t last_nonce(const KrakenAdapter& a) { return a.last_nonce_.last(); }

    // The first opening of the account stream, which no operation runs.
    static std::expected<void, model::ExchangeError> open_private(KrakenAdapter& a) { return a.open_private(false); }
    static bool private_connected(const KrakenAdapter& a) { return a.private_connection_ != nullptr; }
    static bool private_active(const KrakenAdapter& a) { return a.private_stream_active_; }
    static bool awaiting_challenge(const KrakenAdapter& a) { return a.challenge_.has_value(); }
    // A product whose tickers also give derivatives events, which nothing in the adapter adds.
    static void add_derivative_feed(KrakenAdapter& a, std::string product, DerivativeStream kind) {
        a.derivative_feeds_.emplace_back(std::move(product), kind);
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
inline KrakenEndpoints test_endpoints() {
    KrakenEndpoints e;
    e.spot_rest = {"https", "spot.rest.test"};
    e.spot_stream = {"wss", "spot.stream.test"};
    e.spot_private_stream = {"wss", "spot.auth.test"};
    e.futures_rest = {"https", "futures.rest.test"};
    e.futures_stream = {"wss", "futures.stream.test", 8443};
    return e;
}

// Every service of the adapter at the loopback venue.
inline KrakenEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    return KrakenEndpoints{venue.rest_endpoint(), venue.stream_endpoint(), venue.stream_endpoint(),
                           venue.rest_endpoint(), venue.stream_endpoint()};
}

inline constexpr std::string_view api_key = "kraken-test-key";
// printf '%s' 'kraken-test-secret-0123456789' | openssl base64 -A
inline constexpr std::string_view api_secret = "a3Jha2VuLXRlc3Qtc2VjcmV0LTAxMjM0NTY3ODk=";
// The decoded secret as the hex key of openssl's HMAC.
inline constexpr std::string_view secret_hex = "6b72616b656e2d746573742d7365637265742d30313233343536373839";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter starts on; a test may move it.
inline constexpr uint64_t test_clock_ms = 1'700'000'000'000;

// An adapter over a scripted transport and connector, on a clock of the test's own.
struct ScriptedKraken {
    explicit ScriptedKraken(model::MarketKind market = model::MarketKind::Spot,
                            std::optional<Credentials> credentials = test_credentials(), bool with_connector = true,
                            PositionMode mode = PositionMode::OneWay) {
        AdapterSetup<KrakenEndpoints> setup;
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        setup.clock = [now = clock] { return *now; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<KrakenAdapter>(std::move(setup), config_for(market, false, mode), std::move(credentials));
    }

    ScriptedKraken& reply(std::string_view body, uint16_t status = 200, net::HeaderList headers = {}) {
        rest->reply(status, std::string(body), std::move(headers));
        return *this;
    }
    const net::HttpRequest& sent(size_t i = 0) const { return rest->sent.at(i); }

    std::shared_ptr<uint64_t> clock = std::make_shared<uint64_t>(test_clock_ms);
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::unique_ptr<KrakenAdapter> adapter;
};

inline const model::Symbol btc_usd{"BTC", "USD"};
inline const model::Symbol btc_usdt{"BTC", "USDT"};

// A spot reply whose "result" is `result`.
inline std::string spot_result(std::string_view result) { return R"({"error":[],"result":)" + std::string(result) + "}"; }

inline std::optional<std::string> text(std::string_view t) { return std::string(t); }

// The spot venue's checksum of a book it streams, from its own texts (best first): the best
// `spot_book_depth` asks, then bids, each level's price and quantity without the point and the
// leading zeros.
inline uint32_t venue_checksum(const exchanges::testing::BookSideTexts& bids, const exchanges::testing::BookSideTexts& asks) {
    std::string text;
    for (const auto* side : {&asks, &bids}) {
        for (size_t i = 0; i < std::min(side->size(), spot_book_depth); ++i) {
            for (std::string digits : {(*side)[i].first, (*side)[i].second}) {
                std::erase(digits, '.');
                text += digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
            }
        }
    }
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view spot_trade_message =
    R"({"channel":"trade","type":"update","data":[{"symbol":"BTC/USD","side":"buy","price":42000.5,"qty":0.25,"ord_type":"market","trade_id":4665846,"timestamp":"2023-09-25T07:48:36.925533Z"},{"symbol":"BTC/USD","side":"sell","price":"41999.9","qty":"1.5","ord_type":"limit","trade_id":4665847,"timestamp":"2023-09-25T07:48:36.925533Z"}]})";
inline constexpr std::string_view spot_book_snapshot =
    R"({"channel":"book","type":"snapshot","data":[{"symbol":"BTC/USD","bids":[{"price":41999.9,"qty":2.5},{"price":41999.8,"qty":0.1}],"asks":[{"price":42000.1,"qty":1.25}],"checksum":381623784}]})";
inline constexpr std::string_view spot_book_update =
    R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[{"price":41999.9,"qty":0}],"asks":[],"checksum":1776901938,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
inline constexpr std::string_view spot_ticker_message =
    R"({"channel":"ticker","type":"update","data":[{"symbol":"BTC/USD","bid":41999.9,"bid_qty":1,"ask":42000.1,"ask_qty":2,"last":42000,"volume":1234.5,"vwap":41000,"low":40000,"high":43000,"change":1,"change_pct":0.1}]})";
inline constexpr std::string_view spot_execution_message =
    R"({"channel":"executions","type":"update","data":[{"order_id":"OK4GJX-KSTLS-7DZZO5","cl_ord_id":"c-1","symbol":"BTC/USD","side":"buy","order_type":"limit","order_status":"new","order_qty":2,"cum_qty":0,"limit_price":100,"exec_type":"new","timestamp":"2023-09-22T10:33:05.709993Z"}]})";
inline constexpr std::string_view spot_balances_message =
    R"({"channel":"balances","type":"update","data":[{"asset":"USD","asset_class":"currency","balance":"1000.5","wallets":[]},{"asset":"XBT","balance":0.5}]})";

inline constexpr std::string_view futures_book_snapshot =
    R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":1612269825817,"seq":326072249,"tickSize":null,"bids":[{"price":34892.5,"qty":6385},{"price":34892,"qty":10924}],"asks":[{"price":34911.5,"qty":20598}]})";
inline constexpr std::string_view futures_book_update =
    R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":100.5,"qty":0,"timestamp":1612269953629})";
inline constexpr std::string_view futures_trade_message =
    R"({"feed":"trade","product_id":"PF_XBTUSD","uid":"05af78ac","side":"sell","type":"fill","seq":653355,"time":1612266317519,"qty":15000,"price":34969.5})";
inline constexpr std::string_view futures_ticker_message =
    R"({"time":1612270825253,"feed":"ticker","product_id":"PF_XBTUSD","bid":34832.5,"ask":34847.5,"bid_size":42864,"ask_size":2300,"volume":262306237,"dtm":0,"leverage":"50x","index":34803.45,"premium":0.1,"last":34852,"change":2.995,"funding_rate":3.891608155e-9,"funding_rate_prediction":4.2152852428e-9,"suspended":false,"tag":"perpetual","pair":"XBT:USD","openInterest":107706940,"markPrice":34844.25,"maturityTime":0,"relative_funding_rate":0.000135651,"relative_funding_rate_prediction":0.000146917,"next_funding_rate_time":1612281600000})";

}  // namespace testing
}  // namespace tarvex::exchanges::kraken
