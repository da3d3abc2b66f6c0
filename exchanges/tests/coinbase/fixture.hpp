#pragma once
// What the Coinbase tests share: endpoints of the tests' own, a clock the tests read from and
// move, the test key (the P-256 key of RFC 6979's own examples) and its public half, adapters
// over scripted transports, the way to the parts of the adapter that no operation fills, the
// venue's wire texts as the venue writes them, and book sessions numbered as the venue numbers
// its messages.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/coinbase/adapter.hpp"
#include "exchanges/coinbase/es256.hpp"
#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "support/events_book.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::coinbase {

struct CoinbaseAdapterAccess {
    // The (product id, channel) pairs the stream's connections remember, connection by
    // connection, each in the order first subscribed.
    static std::vector<std::pair<std::string, std::string>> subscriptions(const CoinbaseAdapter& a) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const CoinbaseLink& link : a.links_)
            for (const StreamChannel& channel : link.stream.channels()) pairs.emplace_back(channel.part, channel.group);
        return pairs;
    }
    // How many connections the stream keeps (open or to be opened).
    static size_t links(const CoinbaseAdapter& a) { return a.links_.size(); }
    static const std::string& rest_base(const CoinbaseAdapter& a) { return a.rest_base_; }
    static const std::string& stream_url(const CoinbaseAdapter& a) { return a.links_.front().stream.url(); }
    static uint64_t next_client_id(const CoinbaseAdapter& a) { return a.client_ids_.peek(); }
    static bool has_connector(const CoinbaseAdapter& a) { return a.setup_.connector != nullptr; }
    static net::WsConnector* connector(const CoinbaseAdapter& a) { return a.setup_.connector.get(); }
    // A key text that no longer reads, as if the credentials had been damaged after subscribing.
    static void break_key(CoinbaseAdapter& a) { (*a.credentials_)->extra = SecretString("broken"); }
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

inline CoinbaseEndpoints test_endpoints() { return {{"https", "api.coinbase.test"}, {"wss", "ws.coinbase.test"}}; }

inline CoinbaseEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    return {venue.rest_endpoint(), venue.stream_endpoint()};
}

// 2024-03-05T07:08:09.012Z.
inline constexpr uint64_t test_clock_ms = 1'709'622'489'012;

// Readings handed out in order, then `now` for every further one; tests move `now` to let time
// pass.
struct ClockScript {
    uint64_t now = test_clock_ms;
    std::deque<uint64_t> next;
    uint64_t read() {
        if (next.empty()) return now;
        const uint64_t reading = next.front();
        next.pop_front();
        return reading;
    }
};
inline WallClock clock_of(const std::shared_ptr<ClockScript>& script) {
    return [script] { return script->read(); };
}

inline constexpr std::string_view key_name = "organizations/org-1/apiKeys/key-1";
// The private key of RFC 6979's P-256 examples (x = C9AFA9D8...0F6721) as PKCS #8, and its public
// half (openssl pkey -in key.pem -pubout).
inline constexpr std::string_view test_key_pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgya+p2EW6dRZrXCFX\n"
    "Z7HWk05Qw9s26JsSe4piKxIPZyGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
    "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
    "-----END PRIVATE KEY-----\n";
inline constexpr std::string_view test_public_pem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEYP7UuiVanTHJYet0xjVtaMBJuJI7\n"
    "Yfps5mliLmDyn7Z5A/4QCLi8maQa6elWKLxk8vGyDC1+n1F3o8KU1EYimQ==\n"
    "-----END PUBLIC KEY-----\n";

// The EC key is the fourth text; the secret and the passphrase are not used.
inline Credentials test_credentials(std::string_view pem = test_key_pem) {
    return Credentials(SecretString(key_name), SecretString("unused-secret"), std::nullopt, SecretString(pem));
}
inline Credentials keyless_credentials() { return Credentials(SecretString(key_name), SecretString("unused-secret")); }

// An adapter over a scripted transport and connector, spending `unauthenticated_texts` where the
// venue list's maker would give it the venue's (none: not counted).
struct ScriptedCoinbase {
    explicit ScriptedCoinbase(model::MarketKind market = model::MarketKind::Spot,
                              std::optional<Credentials> credentials = test_credentials(), bool with_connector = true,
                              std::shared_ptr<AddressBudget> unauthenticated_texts = nullptr) {
        AdapterSetup<CoinbaseEndpoints> setup;
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        setup.clock = clock_of(clock);
        setup.endpoints = test_endpoints();
        setup.unauthenticated_texts = std::move(unauthenticated_texts);
        adapter = std::make_unique<CoinbaseAdapter>(std::move(setup), config_for(market), std::move(credentials));
    }

    ScriptedCoinbase& reply(std::string_view body, uint16_t status = 200) {
        rest->reply(status, std::string(body));
        return *this;
    }

    std::shared_ptr<ClockScript> clock = std::make_shared<ClockScript>();
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::unique_ptr<CoinbaseAdapter> adapter;
};

inline const model::Symbol btc_usd{"BTC", "USD"};
inline const model::Symbol eth_usd{"ETH", "USD"};

// The token a text carries after `"jwt":"`, or after "Bearer ".
inline std::string token_in(std::string_view text) {
    if (auto at = text.find("Bearer "); at != std::string_view::npos) return std::string(text.substr(at + 7));
    const auto at = text.find(R"("jwt":")");
    if (at == std::string_view::npos) return {};
    const auto start = at + 7;
    return std::string(text.substr(start, text.find('"', start) - start));
}

// The bytes of a URL-safe Base64 segment without padding.
inline std::string segment_bytes(std::string_view segment) {
    std::string standard(segment);
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (standard.size() % 4 != 0) standard.push_back('=');
    return base64_decode(standard).value_or("");
}
// The JSON texts of a token's header and claims segments.
inline std::string token_header(std::string_view token) { return segment_bytes(token.substr(0, token.find('.'))); }
inline std::string token_claims(std::string_view token) {
    const auto first = token.find('.');
    return segment_bytes(token.substr(first + 1, token.rfind('.') - first - 1));
}

// Whether the signature of `token` (r and s, 32 bytes each) verifies over its signing input
// under the public half of the test key, with OpenSSL's own verifier.
inline bool verifies_with_public_key(std::string_view token) {
    const auto dot = token.rfind('.');
    const std::string input(token.substr(0, dot));
    const std::string raw = segment_bytes(token.substr(dot + 1));
    if (raw.size() != 64) return false;
    BIO* bio = BIO_new_mem_buf(test_public_pem.data(), static_cast<int>(test_public_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    ECDSA_SIG_set0(sig, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int der_size = i2d_ECDSA_SIG(sig, &der);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = key != nullptr && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, der, static_cast<size_t>(der_size),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    EVP_PKEY_free(key);
    return ok;
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trades_message =
    R"({"channel":"market_trades","client_id":"","timestamp":"2023-02-09T20:19:35.39625135Z","sequence_num":0,"events":[{"type":"snapshot","trades":[{"trade_id":"000000000","product_id":"BTC-USD","price":"100.5","size":"0.25","side":"SELL","time":"2019-08-14T20:42:27.265Z"},{"trade_id":"000000001","product_id":"ETH-BTC","price":"0.0712","size":"3","side":"BUY","time":"2019-08-14T20:42:27.266Z"}]}]})";
// A trade snapshot as the venue prints it: the trade's own time long before the message's.
inline constexpr std::string_view eth_trade_snapshot_message =
    R"({"channel":"market_trades","client_id":"","timestamp":"2023-02-09T20:19:35.39625135Z","sequence_num":0,"events":[{"type":"snapshot","trades":[{"trade_id":"000000000","product_id":"ETH-USD","price":"1260.01","size":"0.3","side":"BUY","time":"2019-08-14T20:42:27.265Z"}]}]})";
inline constexpr std::string_view l2_update_message =
    R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":4,"events":[{"type":"update","product_id":"ETH-USD","updates":[{"side":"bid","event_time":"1970-01-01T00:00:00Z","price_level":"10","new_quantity":"1"},{"side":"offer","event_time":"1970-01-01T00:00:00Z","price_level":"11","new_quantity":"0"}]}]})";
inline constexpr std::string_view l2_snapshot_message =
    R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":0,"events":[{"type":"snapshot","product_id":"BTC-USD","updates":[{"side":"bid","event_time":"1970-01-01T00:00:00Z","price_level":"21921.73","new_quantity":"0.06317902"},{"side":"offer","event_time":"1970-01-01T00:00:00Z","price_level":"21921.74","new_quantity":"2.5"}]}]})";
inline constexpr std::string_view ticker_message =
    R"({"channel":"ticker","client_id":"","timestamp":"2023-02-09T20:30:37.167359596Z","sequence_num":0,"events":[{"type":"snapshot","tickers":[{"type":"ticker","product_id":"BTC-USD","price":"21932.98","volume_24_h":"16038.28770938","low_24_h":"21835.29","high_24_h":"23011.18","low_52_w":"15460","high_52_w":"48240","price_percent_chg_24_h":"-4.15775596190603","best_bid":"21931.98","best_bid_quantity":"0.5","best_ask":"21932.98","best_ask_quantity":"1"}]}]})";
inline constexpr std::string_view subscriptions_message =
    R"({"channel":"subscriptions","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":1,"events":[{"subscriptions":{"level2":["BTC-USD"]}}]})";
inline constexpr std::string_view heartbeats_message =
    R"({"channel":"heartbeats","client_id":"","timestamp":"2023-06-23T20:31:56.121961769Z","sequence_num":0,"events":[{"current_time":"2023-06-23 20:31:56.121961769 +0000 UTC m=+91717.525857105","heartbeat_counter":3049}]})";
// The venue's answer to a request it refused: the one message without a channel.
inline constexpr std::string_view error_message = R"({"type":"error","message":"Failure to subscribe"})";
// Its refusal of an unauthenticated text beyond the address's rate.
inline constexpr std::string_view rate_error_message = R"({"type":"error","message":"rate limit exceeded"})";
// Its refusal of a request for more level2 products than it takes on one connection.
inline constexpr std::string_view books_error_message =
    R"({"type":"error","message":"too many L2 streams requested in a single session"})";

inline constexpr std::string_view book_reply =
    R"({"pricebook":{"product_id":"BTC-USD","bids":[{"price":"30000.01","size":"0.5"},{"price":"30000","size":"1.25"}],"asks":[{"price":"30000.02","size":"0.75"}],"time":"2023-10-26T10:05:30.123Z"},"last":"30000.01","mid_market":"30000.015","spread_bps":"0.003"})";
inline constexpr std::string_view candles_reply =
    R"({"candles":[{"start":"300","low":"1","high":"4","open":"2","close":"3","volume":"10"},{"start":"200","low":"1","high":"4","open":"3","close":"2","volume":"5.5"},{"start":"100","low":"0.5","high":"2","open":"1","close":"1.5","volume":"0"}]})";
inline constexpr std::string_view ticker_reply =
    R"({"trades":[{"trade_id":"34b080bf","product_id":"BTC-USD","price":"29000.5","size":"0.01","time":"2023-10-26T10:05:30.123Z","side":"BUY","bid":"","ask":""}],"best_bid":"29000.25","best_ask":"29000.75"})";
inline constexpr std::string_view order_object =
    R"({"order_id":"0000-000000-000000","product_id":"BTC-USD","user_id":"2222-000000-000000","order_configuration":{"limit_limit_gtc":{"base_size":"0.5","limit_price":"30000","post_only":false}},"side":"BUY","client_order_id":"11111-000000-000000","status":"OPEN","time_in_force":"GOOD_UNTIL_CANCELLED","created_time":"2021-05-31T09:59:59Z","completion_percentage":"50","filled_size":"0.25","average_filled_price":"29999.5","fee":"","number_of_fills":"2","filled_value":"7499.875","pending_cancel":false,"size_in_quote":false,"total_fees":"5.00","size_inclusive_of_fees":false,"total_value_after_fees":"7504.875","trigger_status":"INVALID_ORDER_TYPE","order_type":"LIMIT","reject_reason":"","settled":false,"product_type":"SPOT"})";
inline constexpr std::string_view accounts_reply =
    R"({"accounts":[{"uuid":"8bfc20d7-f7c6-4422-bf07-8243ca4169fe","name":"BTC Wallet","currency":"BTC","available_balance":{"value":"1.23","currency":"BTC"},"default":false,"active":true,"type":"ACCOUNT_TYPE_CRYPTO","ready":true,"hold":{"value":"0.5","currency":"BTC"}},{"uuid":"2","currency":"USD","available_balance":{"value":"100","currency":"USD"}}],"has_next":false,"cursor":"","size":2})";


// ---- book sessions: each message numbered in its connection's count -----------------------------

using exchanges::testing::BookSideTexts;
using exchanges::testing::EventsBook;
using exchanges::testing::VenueBook;

inline constexpr std::string_view session_time = "2023-02-09T20:32:50.714964855Z";

// A message's members before its "events", with its "timestamp" member as given (empty: none).
inline std::string stream_head(std::string_view channel, uint64_t sequence,
                               std::string_view timestamp = R"("timestamp":"2023-02-09T20:32:50.714964855Z",)") {
    return R"({"channel":")" + std::string(channel) + R"(","client_id":"",)" + std::string(timestamp) +
           R"("sequence_num":)" + std::to_string(sequence);
}

// One "updates" row of an l2_data event.
inline std::string l2_row(std::string_view side, std::string_view price, std::string_view quantity) {
    return R"({"side":")" + std::string(side) + R"(","event_time":")" + std::string(session_time) + R"(","price_level":")" +
           std::string(price) + R"(","new_quantity":")" + std::string(quantity) + R"("})";
}
inline std::string l2_rows(const BookSideTexts& bids, const BookSideTexts& asks) {
    std::string rows;
    for (const auto& [price, quantity] : bids) rows += (rows.empty() ? "" : ",") + l2_row("bid", price, quantity);
    for (const auto& [price, quantity] : asks) rows += (rows.empty() ? "" : ",") + l2_row("offer", price, quantity);
    return rows;
}

// An l2_data message of one event of `product`, its rows written as they stand.
inline std::string l2_message(uint64_t sequence, std::string_view type, std::string_view rows,
                              std::string_view product = "BTC-USD") {
    return stream_head("l2_data", sequence) + R"(,"events":[{"type":")" + std::string(type) + R"(","product_id":")" +
           std::string(product) + R"(","updates":[)" + std::string(rows) + "]}]}";
}
inline std::string l2_message(uint64_t sequence, std::string_view type, const BookSideTexts& bids, const BookSideTexts& asks) {
    return l2_message(sequence, type, l2_rows(bids, asks));
}

// The venue's answer to every subscribe and unsubscribe: what the connection is subscribed to.
inline std::string subscriptions_ack(uint64_t sequence) {
    return stream_head("subscriptions", sequence) + R"(,"events":[{"subscriptions":{"level2":["BTC-USD"]}}]})";
}

inline std::string trade_message(uint64_t sequence) {
    return stream_head("market_trades", sequence) +
           R"(,"events":[{"type":"update","trades":[{"trade_id":"1","product_id":"BTC-USD","price":"100.5","size":"0.25","side":"SELL","time":"2019-08-14T20:42:27.265Z"}]}]})";
}

// A heartbeat, which the venue sends every second on a connection that subscribed "heartbeats".
inline std::string heartbeat_message(uint64_t sequence) {
    return stream_head("heartbeats", sequence) +
           R"(,"events":[{"current_time":"2023-02-09 20:32:50.714964855 +0000 UTC m=+91717.525857105","heartbeat_counter":)" +
           std::to_string(sequence) + "}]}";
}

// A subscribe or unsubscribe text of one product and channel, with the token it carries (none:
// no "jwt").
inline std::string channel_request(std::string_view type, std::string_view product, std::string_view channel,
                                   std::string_view token) {
    const std::string jwt = token.empty() ? "" : R"(,"jwt":")" + std::string(token) + "\"";
    return R"({"type":")" + std::string(type) + R"(","product_ids":[")" + std::string(product) + R"("],"channel":")" +
           std::string(channel) + "\"" + jwt + "}";
}
// The subscription of the connection's heartbeats, with the token it carries (none: no "jwt").
inline std::string heartbeats_request(std::string_view token) {
    const std::string jwt = token.empty() ? "" : R"(,"jwt":")" + std::string(token) + "\"";
    return R"({"type":"subscribe","channel":"heartbeats")" + jwt + "}";
}

// A session over the scripted connector: BTC-USD's trades and book subscribed (after the
// connection's heartbeats: three texts), the venue's book kept as the venue's messages change it,
// and the terminal's book kept from what the adapter delivers.
class CoinbaseBookSession : public ::testing::Test {
protected:
    CoinbaseBookSession() {
        EXPECT_TRUE(venue_.adapter->subscribe_trades(btc_usd));
        EXPECT_TRUE(venue_.adapter->subscribe_order_book(btc_usd));
    }
    void push(size_t connection, std::string text) {
        venue_.streams->connections.at(connection)->incoming.push_back(std::optional<std::string>(std::move(text)));
    }
    std::vector<model::EventKind> poll() {
        std::vector<model::Event> events = venue_.adapter->poll_events();
        terminal_.apply(events);
        std::vector<model::EventKind> kinds;
        for (const model::Event& event : events) kinds.push_back(event.kind());
        return kinds;
    }
    std::string snapshot(uint64_t sequence) { return l2_message(sequence, "snapshot", book_.bid_texts(), book_.ask_texts()); }
    std::string update(uint64_t sequence, const BookSideTexts& bids, const BookSideTexts& asks) {
        return l2_message(sequence, "update", book_.set_bids(bids), book_.set_asks(asks));
    }
    const std::vector<std::string>& sent(size_t connection = 0) const { return venue_.streams->connections.at(connection)->sent; }
    // Whether the texts of `connection` from `from` on ask the venue for each product's book
    // again, in order: its level2 unsubscribe, then its subscribe, each with a token of its own.
    ::testing::AssertionResult asked_again(size_t from, std::initializer_list<std::string_view> products,
                                           size_t connection = 0) const {
        const std::vector<std::string>& texts = sent(connection);
        if (texts.size() != from + 2 * products.size())
            return ::testing::AssertionFailure() << texts.size() << " texts sent, not " << from + 2 * products.size();
        size_t at = from;
        for (std::string_view product : products) {
            for (std::string_view type : {"unsubscribe", "subscribe"}) {
                const std::string token = token_in(texts[at]);
                if (texts[at] != channel_request(type, product, "level2", token) || !verifies_with_public_key(token))
                    return ::testing::AssertionFailure() << "text " << at << ": " << texts[at];
                ++at;
            }
        }
        return ::testing::AssertionSuccess();
    }

    ScriptedCoinbase venue_;
    VenueBook book_;
    EventsBook terminal_;
};

}  // namespace testing
}  // namespace tarvex::exchanges::coinbase
