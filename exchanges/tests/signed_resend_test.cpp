// Signed requests behind the retrying transport: a resend is signed afresh, an order placement
// whose outcome is unknown is never sent twice, and an error page that echoes the request shows
// none of its secrets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binance/fixture.hpp"
#include "bitget/fixture.hpp"
#include "bybit/fixture.hpp"
#include "coinbase/fixture.hpp"
#include "gate/fixture.hpp"
#include "htx/fixture.hpp"
#include "kraken/fixture.hpp"
#include "kucoin/fixture.hpp"
#include "okx/fixture.hpp"
#include "support/scripted_transport.hpp"
#include "support/simulated_time.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "upbit/fixture.hpp"

namespace tarvex::exchanges {
namespace signed_resend_test {

using model::MarketKind;
using net::HttpRequest;
using testing::ScriptedTransport;
using testing::SimulatedTime;
using testing::TransportScript;

const net::HeaderList retry_in_one_second = {{"Retry-After", "1"}};

std::string_view header_of(const HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return {};
}

// An adapter over a retrying transport on simulated time; the adapter's clock is that time too,
// so a resend after a sleep is stamped later than the first attempt.
template <class Adapter>
struct Resending {
    template <class Endpoints>
    Resending(Endpoints endpoints, Credentials credentials) {
        auto retrying = std::make_unique<RetryingTransport>(std::make_unique<ScriptedTransport>(script));
        time->install(*retrying);
        AdapterSetup<Endpoints> setup;
        setup.transport = std::move(retrying);
        setup.clock = [now = time] { return static_cast<uint64_t>(now->now_ms); };
        setup.endpoints = std::move(endpoints);
        adapter = std::make_unique<Adapter>(std::move(setup), testing::config_for(MarketKind::Spot),
                                            std::move(credentials));
    }

    std::shared_ptr<TransportScript> script = std::make_shared<TransportScript>();
    std::shared_ptr<SimulatedTime> time = std::make_shared<SimulatedTime>();
    std::unique_ptr<Adapter> adapter;
};

// Binance signs the query with its timestamp; the venue refuses a timestamp outside its window.
TEST(SignedResend, BinanceResendCarriesANewTimestampAndItsOwnSignature) {
    Resending<binance::BinanceAdapter> venue(binance::testing::test_endpoints(), binance::testing::test_credentials());
    venue.script->reply(429, "", retry_in_one_second).reply(200, "{}");
    ASSERT_TRUE(binance_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v3/account", "omitZeroBalances=true"));
    ASSERT_EQ(venue.script->sent.size(), 2u);
    std::vector<std::string> signatures;
    for (const HttpRequest& sent : venue.script->sent) {
        const std::string& url = sent.url;
        const size_t query = url.find('?') + 1;
        const size_t mark = url.find("&signature=");
        ASSERT_NE(mark, std::string::npos) << url;
        const std::string signed_text = url.substr(query, mark - query);
        const std::string signature = url.substr(mark + std::string_view("&signature=").size());
        EXPECT_EQ(signature, hex_encode(digest_bytes(hmac_sha256(binance::testing::api_secret, signed_text)))) << url;
        signatures.push_back(signature);
    }
    EXPECT_NE(venue.script->sent[0].url, venue.script->sent[1].url);
    EXPECT_NE(signatures[0], signatures[1]);
    EXPECT_NE(venue.script->sent[1].url.find("&timestamp=" + std::to_string(venue.time->now_ms)), std::string::npos);
}

// Kraken refuses a nonce it has seen ("EAPI:Invalid nonce").
TEST(SignedResend, KrakenResendCarriesANewNonceAndItsOwnSignature) {
    Resending<kraken::KrakenAdapter> venue(kraken::testing::test_endpoints(), kraken::testing::test_credentials());
    venue.script->reply(429, "", retry_in_one_second).reply(200, kraken::testing::spot_result("{}"));
    ASSERT_TRUE(kraken_signed_request(*venue.adapter, "/0/private/Balance", {}));
    ASSERT_EQ(venue.script->sent.size(), 2u);
    const auto key = kraken::kraken_signing_key(kraken::testing::api_secret);
    std::vector<std::string> nonces;
    for (const HttpRequest& sent : venue.script->sent) {
        ASSERT_TRUE(sent.body.has_value());
        const std::string& body = *sent.body;
        ASSERT_TRUE(body.starts_with("nonce="));
        const std::string nonce = body.substr(6, body.find('&') - 6);
        std::string message("/0/private/Balance");
        message.append(digest_bytes(sha256(nonce + body)));
        EXPECT_EQ(header_of(sent, "API-Sign"), kraken::kraken_sign_with_key(key, message)->view());
        nonces.push_back(nonce);
    }
    EXPECT_LT(std::stoull(nonces[0]), std::stoull(nonces[1]));
    EXPECT_NE(header_of(venue.script->sent[0], "API-Sign"), header_of(venue.script->sent[1], "API-Sign"));
}

// OKX refuses an expired timestamp ("Timestamp request expired").
TEST(SignedResend, OkxResendCarriesANewTimestampAndItsOwnSignature) {
    Resending<okx::OkxAdapter> venue(okx::testing::test_endpoints(), okx::testing::test_credentials());
    venue.script->reply(429, "", retry_in_one_second).reply(200, R"({"code":"0","msg":"","data":[]})");
    ASSERT_TRUE(okx_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v5/trade/order", "", R"({"a":"1"})"));
    ASSERT_EQ(venue.script->sent.size(), 2u);
    for (const HttpRequest& sent : venue.script->sent) {
        const std::string prehash = std::string(header_of(sent, "OK-ACCESS-TIMESTAMP")) + "POST/api/v5/trade/order" +
                                    R"({"a":"1"})";
        EXPECT_EQ(header_of(sent, "OK-ACCESS-SIGN"),
                  base64_encode(digest_bytes(hmac_sha256(okx::testing::api_secret, prehash))));
    }
    EXPECT_NE(header_of(venue.script->sent[0], "OK-ACCESS-TIMESTAMP"), header_of(venue.script->sent[1], "OK-ACCESS-TIMESTAMP"));
    EXPECT_NE(header_of(venue.script->sent[0], "OK-ACCESS-SIGN"), header_of(venue.script->sent[1], "OK-ACCESS-SIGN"));
}

// ---- every venue, through the adapter interface --------------------------------------------------

struct VenueCase {
    std::string_view venue;
    model::Symbol symbol;
    std::function<Credentials()> credentials;
};

std::vector<VenueCase> venue_cases() {
    return {
        {"binance", {"BTC", "USDT"}, [] { return binance::testing::test_credentials(); }},
        {"bybit", {"BTC", "USDT"}, [] { return bybit::testing::test_credentials(); }},
        {"okx", {"BTC", "USDT"}, [] { return okx::testing::test_credentials(); }},
        {"bitget", {"BTC", "USDT"}, [] { return bitget::testing::test_credentials(); }},
        {"kucoin", {"BTC", "USDT"}, [] { return kucoin::testing::test_credentials(); }},
        {"htx", {"BTC", "USDT"}, [] { return htx::testing::test_credentials(); }},
        {"gateio", {"BTC", "USDT"}, [] { return gate::testing::test_credentials(); }},
        {"kraken", {"BTC", "USD"}, [] { return kraken::testing::test_credentials(); }},
        {"coinbase", {"BTC", "USD"}, [] { return coinbase::testing::test_credentials(); }},
        {"upbit", {"BTC", "KRW"}, [] { return upbit::testing::test_credentials(); }},
    };
}

// Answers every request with `answer` of it, and records what it was given.
class AnsweringTransport final : public net::HttpTransport {
public:
    using Answer = std::function<net::HttpResult(const HttpRequest&)>;
    AnsweringTransport(std::shared_ptr<std::vector<HttpRequest>> sent, Answer answer)
        : sent_(std::move(sent)), answer_(std::move(answer)) {}

    net::HttpResult execute(const HttpRequest& request) const override {
        sent_->push_back(request);
        return answer_(request);
    }

private:
    std::shared_ptr<std::vector<HttpRequest>> sent_;
    Answer answer_;
};

struct VenueOverAnswers {
    VenueOverAnswers(const VenueCase& c, AnsweringTransport::Answer answer) {
        auto retrying = std::make_unique<RetryingTransport>(std::make_unique<AnsweringTransport>(sent, std::move(answer)));
        time.install(*retrying);
        const Venue* row = find_venue(c.venue);
        adapter = row->make(std::move(retrying), nullptr, testing::config_for(MarketKind::Spot), c.credentials());
    }
    std::shared_ptr<std::vector<HttpRequest>> sent = std::make_shared<std::vector<HttpRequest>>();
    SimulatedTime time;
    std::unique_ptr<Exchange> adapter;
};

OrderRequest market_buy(const model::Symbol& symbol) {
    OrderRequest order;
    order.symbol = symbol;
    order.order_type = model::OrderType::Market;
    order.quantity = testing::dec("1");
    order.price = testing::dec("100");  // venues that size a market buy in quote units read it
    return order;
}

// The venue may have taken an order whose reply never came; sending it again could place it
// twice, so the caller hears the failure and queries instead.
TEST(SignedResend, APlacementWhoseOutcomeIsUnknownIsSentOnce) {
    for (const model::ExchangeError& failure : {model::ExchangeError::timeout(), model::ExchangeError::network("connection reset")}) {
        for (const VenueCase& c : venue_cases()) {
            SCOPED_TRACE(std::string(c.venue) + ": " + failure.to_string());
            // A lookup the placement needs first (HTX's spot account) is answered; only the
            // placement meets the failure.
            VenueOverAnswers venue(c, [&](const HttpRequest& request) -> net::HttpResult {
                if (request.method == net::HttpMethod::Get)
                    return net::HttpResponse{{}, R"({"status":"ok","data":[{"id":1,"type":"spot"}]})", 200};
                return std::unexpected(failure);
            });
            auto placed = venue.adapter->place_order(market_buy(c.symbol));
            const auto posts =
                std::ranges::count_if(*venue.sent, [](const HttpRequest& r) { return r.method != net::HttpMethod::Get; });
            EXPECT_EQ(posts, 1);
            EXPECT_EQ(testing::failure_of(placed), failure);
            EXPECT_TRUE(venue.time.sleeps.empty());
        }
    }
}

// A venue's error page that echoes the request it refused: every header value and the URL and
// body, as some gateways do.
std::string echo_of(const HttpRequest& request) {
    std::string page = "<html><body><pre>";
    for (const auto& [name, value] : request.headers) page.append(name).append(": ").append(value).append("\n");
    page.append(request.url).append("\n").append(request.body.value_or("")).append("</pre></body></html>");
    return page;
}

// The credential and signature texts a request carried: every value of a header or query
// parameter whose name says it is one.
std::vector<std::string> secrets_sent(const HttpRequest& request) {
    const auto secret_name = [](std::string_view name) {
        std::string lower(name);
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // HTX names its fixed signing method and version beside the signature itself.
        if (lower.find("method") != std::string::npos || lower.find("version") != std::string::npos) return false;
        for (std::string_view part : {"key", "sign", "authorization", "authent", "passphrase"})
            if (lower.find(part) != std::string::npos) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const auto& [name, value] : request.headers) {
        if (!secret_name(name)) continue;
        out.push_back(value);
        if (value.starts_with("Bearer ")) out.push_back(value.substr(7));
    }
    const size_t query = request.url.find('?');
    if (query != std::string::npos) {
        std::string_view rest = std::string_view(request.url).substr(query + 1);
        while (!rest.empty()) {
            const std::string_view pair = rest.substr(0, rest.find('&'));
            rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
            const size_t eq = pair.find('=');
            if (eq != std::string_view::npos && secret_name(pair.substr(0, eq))) out.emplace_back(pair.substr(eq + 1));
        }
    }
    return out;
}

TEST(SignedResend, AnErrorPageEchoingTheRequestShowsNoSecret) {
    for (const VenueCase& c : venue_cases()) {
        SCOPED_TRACE(c.venue);
        for (uint16_t status : {uint16_t{400}, uint16_t{200}}) {
            VenueOverAnswers venue(c, [&](const HttpRequest& request) -> net::HttpResult {
                return net::HttpResponse{{}, echo_of(request), status};
            });
            auto balances = venue.adapter->balances();
            ASSERT_FALSE(balances.has_value());
            ASSERT_FALSE(venue.sent->empty());
            const std::string text = balances.error().to_string();
            const Credentials held = c.credentials();
            std::vector<std::string> secrets = secrets_sent(venue.sent->back());
            secrets.emplace_back(held.api_key.view());
            secrets.emplace_back(held.api_secret.view());
            if (held.passphrase) secrets.emplace_back(held.passphrase->view());
            for (const std::string& secret : secrets) {
                if (secret.size() < 8) continue;  // a fixed flag such as "2", not a secret
                EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
            }
            // Where the page is quoted at all, its secrets stand there hidden.
            if (text.find("<html>") != std::string::npos) { EXPECT_NE(text.find("***"), std::string::npos) << text; }
        }
    }
}

// Before: an HTTP 200 whose body was an HTML page made Binance's cancel report the order
// cancelled. An operation succeeds only on the venue's own confirmation; anything else fails and
// quotes the reply short.
TEST(SignedResend, AReplyThatConfirmsNothingFailsEveryOperation) {
    const std::string page = "<html><body>" + std::string(4096, 'p') + "</body></html>";
    for (const VenueCase& c : venue_cases()) {
        for (const std::string& body : {page, std::string("{}"), std::string("null")}) {
            SCOPED_TRACE(std::string(c.venue) + " " + body.substr(0, 12));
            VenueOverAnswers venue(c, [&](const HttpRequest&) -> net::HttpResult { return net::HttpResponse{{}, body, 200}; });
            OrderRequest limit = market_buy(c.symbol);
            limit.order_type = model::OrderType::Limit;
            const auto error_of = [](const auto& result) {
                return result ? std::optional<model::ExchangeError>() : std::optional(result.error());
            };
            const std::vector<std::pair<std::string, std::optional<model::ExchangeError>>> outcomes = {
                {"place", error_of(venue.adapter->place_order(limit))},
                {"cancel", error_of(venue.adapter->cancel_order(c.symbol, "12345"))},
                {"query", error_of(venue.adapter->query_order(c.symbol, "12345"))},
            };
            for (const auto& [operation, error] : outcomes) {
                EXPECT_TRUE(error.has_value()) << operation;
                if (error) { EXPECT_LE(error->to_string().size(), 1024u) << operation; }
            }
        }
    }
}

// A 10 MB error page becomes a short text at every venue.
TEST(SignedResend, AHugeErrorPageGivesAShortText) {
    const std::string page = "<html>" + std::string(10 * 1024 * 1024, 'x') + "</html>";
    for (const VenueCase& c : venue_cases()) {
        SCOPED_TRACE(c.venue);
        for (uint16_t status : {uint16_t{500}, uint16_t{200}}) {
            VenueOverAnswers venue(c, [&](const HttpRequest&) -> net::HttpResult { return net::HttpResponse{{}, page, status}; });
            auto balances = venue.adapter->balances();
            ASSERT_FALSE(balances.has_value());
            EXPECT_LE(balances.error().to_string().size(), 1024u) << status;
        }
    }
}

}  // namespace signed_resend_test
}  // namespace tarvex::exchanges
