// Key-version-2 signing, the two REST requests, and the reply envelope with its code table.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_signing_test {

using model::MarketKind;
using namespace testing;

// Each vector: printf '%s' TEXT | openssl dgst -sha256 -hmac "$SECRET" -binary | base64
// ($SECRET is api_secret of the fixture).
// TEXT = 1700000000000GET/api/v1/orders?status=active&symbol=BTC-USDT
constexpr std::string_view get_signature = "/c74kkppqF7t6LmVfBMEKuCwn6RupQl7Sd9/SWdV8u0=";
// TEXT = 1700000000000POST/api/v1/orders{"clientOid":"tvex-1700000000000","postOnly":true,"price":"300.1","side":"buy","size":"1.5","symbol":"BTC-USDT","type":"limit"}
constexpr std::string_view post_signature = "lCgc1sc7pSBbsCuRRZLD014iehiKzZiIZwKtKMoXhj8=";
// TEXT = tarvex-pass (the passphrase)
constexpr std::string_view signed_passphrase = "gis1WsEf7vT8umHKpnftcxzffdYHz4g97HNIT85Gl4B=";
// TEXT = 1700000000000DELETE/api/v1/orders/a%2Fb%3Fc
constexpr std::string_view delete_signature = "yQC88GF5uSUEC/PsbOPiwGpLYsKzwFx/urJxOV09Qyk=";

// These exact bytes are part of the text behind post_signature, keys in alphabetical order and no
// spaces. Changing even the order of two keys calls for a new signature.
constexpr std::string_view place_body =
    R"({"clientOid":"tvex-1700000000000","postOnly":true,"price":"300.1","side":"buy","size":"1.5","symbol":"BTC-USDT","type":"limit"})";

// Builds the expected headers in sending order, which matters because the lists are compared
// element by element. Only the signature varies: the timestamp is the fixture clock's starting
// value, and the passphrase header signs the passphrase alone, so it is the same for each request.
net::HeaderList signed_headers(std::string_view signature) {
    return {{"KC-API-KEY", std::string(api_key)},
            {"KC-API-SIGN", std::string(signature)},
            {"KC-API-TIMESTAMP", "1700000000000"},
            {"KC-API-PASSPHRASE", std::string(signed_passphrase)},
            {"KC-API-KEY-VERSION", "2"}};
}

TEST(KucoinSigning, AGetWithAQuerySignsPathMarkAndQueryAndCarriesFiveHeaders) {
    ScriptedKucoin venue;
    // The request function returns the data without interpreting it, so any body with a success
    // code would do.
    venue.rest->reply(200, ok(R"({"items":[]})"));
    auto data = kucoin_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v1/orders",
                                      "status=active&symbol=BTC-USDT", "");
    // Checked before sent.at(0), so a refused request stops the test here with a clear failure
    // instead of an out-of-range exception.
    ASSERT_TRUE(data);
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://spot.rest.test/api/v1/orders?status=active&symbol=BTC-USDT");
    // The signed text is the timestamp, method, path, question mark and query run together, with
    // no separators added. A match therefore proves the query was signed in the same form and
    // order as it appears in the URL.
    EXPECT_EQ(sent.headers, signed_headers(get_signature));
    // The empty body argument leads to no body at all, not to a body of length zero.
    EXPECT_FALSE(sent.body);
}

TEST(KucoinSigning, APostWithABodySignsItAndAddsTheContentTypeLast) {
    // The futures market changes the host and nothing in the signature, since the host is not part
    // of the signed text.
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    venue.rest->reply(200, place_reply);
    // With an empty query the body follows the path directly in the signed text, and no question
    // mark comes between them.
    ASSERT_TRUE(kucoin_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v1/orders", "", place_body));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.url, "https://futures.rest.test/api/v1/orders");
    net::HeaderList expected = signed_headers(post_signature);
    // Appended after the five signing headers, and expected only here: the GET and DELETE tests
    // compare against the list without it.
    expected.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(sent.headers, expected);
    // The body must go out byte for byte as it was signed, because the signature covers these
    // bytes and not the JSON they stand for.
    EXPECT_EQ(sent.body, std::string(place_body));
}

TEST(KucoinSigning, TheCancelOfAnIdHoldingSlashAndQuestionMarkSignsTheEncodedPath) {
    ScriptedKucoin venue;
    venue.rest->reply(200, ok(R"({"cancelledOrderIds":["a/b?c"]})"));
    // This goes through cancel_order because that is where the id becomes part of a path. Left
    // raw, the slash would add a path segment and the question mark would begin a query; encoded,
    // a/b?c becomes a%2Fb%3Fc.
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usdt, "a/b?c"));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Delete);
    EXPECT_EQ(sent.url, "https://spot.rest.test/api/v1/orders/a%2Fb%3Fc");
    // The signature is taken over the encoded path, so the signed text and the URL agree. Signing
    // the raw id would give a different value.
    EXPECT_EQ(sent.headers, signed_headers(delete_signature));
    EXPECT_FALSE(sent.body);
}

TEST(KucoinSigning, TheTimestampIsTheClockAtEachRequest) {
    ScriptedKucoin venue;
    // The replies are used in order, one per request, and null is acceptable data for a successful
    // envelope.
    venue.rest->reply(200, ok("null")).reply(200, ok("null"));
    ASSERT_TRUE(kucoin_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v1/accounts", "", ""));
    *venue.clock = 1'700'000'000'123;
    // The clock has moved by 123 ms, so a timestamp stored at construction or at the first request
    // would show up as a repeat of 1700000000000.
    ASSERT_TRUE(kucoin_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v1/accounts", "", ""));
    // Index 2 is KC-API-TIMESTAMP, the third header in the order laid down by signed_headers.
    EXPECT_EQ(venue.rest->sent.at(0).headers.at(2).second, "1700000000000");
    EXPECT_EQ(venue.rest->sent.at(1).headers.at(2).second, "1700000000123");
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://spot.rest.test/api/v1/accounts");  // no "?" without a query
}

TEST(KucoinSigning, MissingCredentialsOrPassphraseAndUnservedMarketsSendNothing) {
    // No reply is scripted for any venue in this test, as each call has to be refused before it
    // reaches the transport.
    ScriptedKucoin none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(failure_of(kucoin_signed_request(*none.adapter, net::HttpMethod::Get, "/api/v1/accounts", "", "")),
              model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    // Key and secret are present and the passphrase is left out, so this gets past the first
    // credential check and fails on the second, with its own message.
    ScriptedKucoin no_passphrase(config_for(MarketKind::Spot),
                                 Credentials(SecretString(api_key), SecretString(api_secret)));
    const auto refused = kucoin_signed_request(*no_passphrase.adapter, net::HttpMethod::Get, "/api/v1/accounts", "", "");
    EXPECT_EQ(failure_of(refused), model::ExchangeError::invalid_credentials("KuCoin requires a passphrase"));
    EXPECT_EQ(refused.error().to_string(), "invalid credentials: KuCoin requires a passphrase");
    for (MarketKind market : {MarketKind::Margin, MarketKind::CoinMFutures}) {
        ScriptedKucoin unserved(market);
        // The market is checked on the public path too, where credentials play no part.
        const auto error = failure_of(kucoin_public_request(*unserved.adapter, "/api/v1/market/stats", "symbol=BTC-USDT"));
        ASSERT_TRUE(error.is<model::ExchangeError::Exchange>());
        // This code is made by the adapter, not by the venue, since nothing was sent that could
        // have been answered.
        EXPECT_EQ(error.get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        EXPECT_TRUE(error.get_if<model::ExchangeError::Exchange>()->message.starts_with("KuCoin: ")) << error.to_string();
        // The same error comes back for a different path and a signed call, so it depends on the
        // market and not on the endpoint.
        EXPECT_EQ(failure_of(kucoin_signed_request(*unserved.adapter, net::HttpMethod::Get, "/x", "", "")), error);
        EXPECT_TRUE(unserved.rest->sent.empty());
    }
    EXPECT_TRUE(none.rest->sent.empty());
    EXPECT_TRUE(no_passphrase.rest->sent.empty());
}

TEST(KucoinSigning, PublicRequestsAreUnsignedGetsWithTheMarkAlwaysWritten) {
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    venue.rest->reply(200, ok("1")).reply(200, ok("2"));
    // Comparing the result with a plain value is true only if the call succeeded and the value is
    // equal, so no separate success check is needed.
    EXPECT_EQ(kucoin_public_request(*venue.adapter, "/api/v1/timestamp", ""), model::BufferedValue::unsigned_integer(1));
    ASSERT_TRUE(kucoin_public_request(*venue.adapter, "/api/v1/market/stats", "symbol=BTC-USDT"));
    // A public request keeps the question mark even when the query is empty, unlike a signed one,
    // which leaves it out.
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.rest.test/api/v1/timestamp?");
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://futures.rest.test/api/v1/market/stats?symbol=BTC-USDT");
    EXPECT_TRUE(venue.rest->sent.at(0).headers.empty());
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
}

TEST(KucoinSigning, RateLimitsTakeTheReplysRetryAfterAndTransportFailuresPassUnchanged) {
    ScriptedKucoin venue;
    const std::string limited = R"({"code":"429000","msg":"Too Many Requests"})";
    // Three outcomes queued for the three calls below: a 429 with a wait of 2 seconds, a 429
    // without one, and a transport failure that brings no reply at all.
    venue.rest->reply(429, limited, {{"Retry-After", "2"}}).reply(429, limited).fail(model::ExchangeError::timeout());
    EXPECT_EQ(failure_of(kucoin_public_request(*venue.adapter, "/api/v1/market/stats", "")),
              model::ExchangeError::rate_limited(net::Duration::from_secs(2)));
    // Without the header the error carries no wait, and the signed path maps the limit just as the
    // public one does.
    EXPECT_EQ(failure_of(kucoin_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v1/orders", "", "{}")),
              model::ExchangeError::rate_limited());
    EXPECT_EQ(failure_of(kucoin_public_request(*venue.adapter, "/api/v1/market/stats", "")), model::ExchangeError::timeout());
}

struct EnvelopeCase {
    std::string body;
    // Holds either the data of a successful envelope or the exact error. When data is absent the
    // value is a default BufferedValue, and when msg is absent the error text is empty.
    std::expected<model::BufferedValue, model::ExchangeError> expected;
};

class KucoinEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

// The status cannot affect the mapping, because kucoin_read_envelope is given only the body. That
// is also why its rate-limit error has no wait: Retry-After is a header and is applied by the
// request functions.
TEST_P(KucoinEnvelope, MapsTheCodeWhateverTheStatus) {
    const EnvelopeCase& c = GetParam();
    // Equality covers the error's kind and its contents, so the wording and the column numbers in
    // the table are checked as well.
    EXPECT_EQ(kucoin_read_envelope(c.body), c.expected) << c.body;
}

// Wraps an error so that it converts to the expected field of EnvelopeCase.
std::unexpected<model::ExchangeError> fails(model::ExchangeError error) { return std::unexpected(std::move(error)); }
// Columns count from 1 and mark where parsing stopped. In {"code":200000,"data":1} the number
// fills columns 9 to 14, so the error names 14; a repeated code key ends at column 23 and is
// refused there, before its value is read. Empty input reports column 0.
std::unexpected<model::ExchangeError> unreadable(std::string text) { return fails(model::ExchangeError::deserialization(std::move(text))); }

// Codes are matched as whole text, so 2000000 is not taken for the success code 200000 and becomes
// a general exchange error with its code and message. Rate-limit and insufficient-balance errors
// drop the message, while authentication and not-found errors keep it. Unknown fields are skipped,
// even one holding a nested code, and field order does not matter. A code given as a number, a
// null msg or text after the closing brace makes the envelope unreadable, even where the code
// itself means success.
INSTANTIATE_TEST_SUITE_P(
    Codes, KucoinEnvelope,
    ::testing::Values(
        EnvelopeCase{R"({"code":"200000","data":"x"})", model::BufferedValue::text("x")},
        EnvelopeCase{R"({"code":"200000"})", model::BufferedValue{}},
        EnvelopeCase{R"( {"msg":"","code":"200000","extra":{"code":1},"data":[]} )", model::BufferedValue::list({})},
        EnvelopeCase{R"({"code":"429000","msg":"slow down"})", fails(model::ExchangeError::rate_limited())},
        EnvelopeCase{R"({"code":"400003","msg":"KC-API-KEY not exists"})",
                     fails(model::ExchangeError::authentication_failed("KC-API-KEY not exists"))},
        EnvelopeCase{R"({"code":"400004"})", fails(model::ExchangeError::authentication_failed(""))},
        EnvelopeCase{R"({"code":"400005","msg":"Invalid KC-API-SIGN"})",
                     fails(model::ExchangeError::authentication_failed("Invalid KC-API-SIGN"))},
        EnvelopeCase{R"({"code":"400006","msg":"a"})", fails(model::ExchangeError::authentication_failed("a"))},
        EnvelopeCase{R"({"code":"400007","msg":"b"})", fails(model::ExchangeError::authentication_failed("b"))},
        EnvelopeCase{R"({"code":"200004","msg":"Balance insufficient!"})", fails(model::ExchangeError::insufficient_balance())},
        EnvelopeCase{R"({"code":"400100","msg":"x"})", fails(model::ExchangeError::insufficient_balance())},
        EnvelopeCase{R"({"code":"400600","msg":"order not exist"})", fails(model::ExchangeError::not_found("order not exist"))},
        EnvelopeCase{R"({"code":"404000","msg":"Url Not Found"})", fails(model::ExchangeError::not_found("Url Not Found"))},
        EnvelopeCase{R"({"code":"2000000","msg":"close"})", fails(model::ExchangeError::exchange("2000000", "close"))},
        EnvelopeCase{R"({"code":"400760","msg":"order price too high"})",
                     fails(model::ExchangeError::exchange("400760", "order price too high"))},
        EnvelopeCase{R"({"code":"","msg":""})", fails(model::ExchangeError::exchange("", ""))},
        EnvelopeCase{R"({"code":200000,"data":1})",
                     unreadable("invalid type: integer `200000`, expected a string at line 1 column 14")},
        EnvelopeCase{R"({"code":"200000","msg":null})",
                     unreadable("invalid type: null, expected a string at line 1 column 27")},
        EnvelopeCase{R"({"data":1})", unreadable("missing field `code` at line 1 column 10")},
        EnvelopeCase{R"({"code":"200000","code":"200000"})",
                     unreadable("duplicate field `code` at line 1 column 23")},
        EnvelopeCase{R"({"code":"200000"} x)", unreadable("trailing characters at line 1 column 19")},
        EnvelopeCase{"", unreadable("EOF while parsing a value at line 1 column 0")},
        EnvelopeCase{"<html><body>502 Bad Gateway</body></html>",
                     unreadable("expected value at line 1 column 1")}));

}  // namespace kucoin_signing_test
}  // namespace tarvex::exchanges::kucoin
