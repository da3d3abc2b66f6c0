// The bearer tokens against vectors computed independently, the two REST requests with their
// order of checks, and the reading of replies by the venue's error rules.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_signing_test {

using model::MarketKind;
using net::HttpMethod;
using namespace testing;

// Computed with an independent implementation of RFC 6979 and P-256 (Python integers), and
// checked against the key's public half with the openssl command line:
//   printf '%s' "$HEADER_SEGMENT.$CLAIMS_SEGMENT" > input
//   (the signature segment decoded, r and s written as an ASN.1 SEQUENCE of two INTEGERs: sig.der)
//   openssl dgst -sha256 -verify public.pem -signature sig.der input   # Verified OK
// REST: clock readings 1709622489012 twice, uri "GET api.coinbase.test/api/v3/brokerage/product_book".
constexpr std::string_view book_token =
    "eyJhbGciOiJFUzI1NiIsImtpZCI6Im9yZ2FuaXphdGlvbnMvb3JnLTEvYXBpS2V5cy9rZXktMSIsIm5vbmNlIjoiMDAwMDAxOGUwZDcwZWZiNCIsInR5"
    "cCI6IkpXVCJ9.eyJleHAiOjE3MDk2MjI2MDksImlzcyI6ImNkcCIsIm5iZiI6MTcwOTYyMjQ4OSwic3ViIjoib3JnYW5pemF0aW9ucy9vcmctMS9hcGl"
    "LZXlzL2tleS0xIiwidXJpIjoiR0VUIGFwaS5jb2luYmFzZS50ZXN0L2FwaS92My9icm9rZXJhZ2UvcHJvZHVjdF9ib29rIn0.jB1_KYkkiCHeDooTq36E"
    "uGjEoYhSQCneV-i7lwHJj2vWfwV9PWY74BrPCohy2gV6iI75rdhmpjFX2PjK0BkoXw";
// Stream: clock readings 250 then 255, no uri.
constexpr std::string_view stream_token =
    "eyJhbGciOiJFUzI1NiIsImtpZCI6Im9yZ2FuaXphdGlvbnMvb3JnLTEvYXBpS2V5cy9rZXktMSIsIm5vbmNlIjoiMDAwMDAwMDAwMDAwMDBmZiIsInR5"
    "cCI6IkpXVCJ9.eyJleHAiOjEyMCwiaXNzIjoiY2RwIiwibmJmIjowLCJzdWIiOiJvcmdhbml6YXRpb25zL29yZy0xL2FwaUtleXMva2V5LTEifQ.RK77"
    "9aGnzExN5nNDUlwpYuK-1JxPkm8p38aQ4jemx_HfmTSNsaaEMYDQvCc6x880qCX2N23rOXYmDR2hZCAr2g";

// Whole tokens can be compared because an RFC 6979 signature is fixed by the key and the signed
// text, with no random part. A change to a claim, to the member order or to the clock readings
// changes the token.
TEST(CoinbaseSigning, TokensForFixedClockReadingsEqualTheIndependentVectors) {
    ScriptedCoinbase venue;
    auto rest = coinbase_jwt(*venue.adapter, "GET api.coinbase.test/api/v3/brokerage/product_book");
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->view(), book_token);

    // A token takes two clock readings in milliseconds. The first gives nbf and exp: 250 is second
    // 0, and exp is 120 seconds later. The second gives the nonce as 16 hex digits: 255 is
    // 00000000000000ff.
    venue.clock->next = {250, 255};
    auto stream = coinbase_jwt(*venue.adapter, std::nullopt);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->view(), stream_token);
    EXPECT_EQ(token_header(stream->view()),
              R"({"alg":"ES256","kid":"organizations/org-1/apiKeys/key-1","nonce":"00000000000000ff","typ":"JWT"})");
    // Exactly four claims without a uri.
    EXPECT_EQ(token_claims(stream->view()), R"({"exp":120,"iss":"cdp","nbf":0,"sub":"organizations/org-1/apiKeys/key-1"})");

    // The same key and readings give the same token; nbf is whole seconds of the first reading.
    venue.clock->next = {250, 255};
    EXPECT_EQ(coinbase_jwt(*venue.adapter, std::nullopt)->view(), stream_token);
    // 999 ms still gives nbf 0, so the seconds are cut and not rounded. The nonce comes from the
    // second reading, 1000, which is 3e8 in hex.
    venue.clock->next = {999, 1000};
    auto later = coinbase_jwt(*venue.adapter, std::nullopt);
    EXPECT_EQ(token_claims(later->view()), R"({"exp":120,"iss":"cdp","nbf":0,"sub":"organizations/org-1/apiKeys/key-1"})");
    EXPECT_TRUE(token_header(later->view()).find(R"("nonce":"00000000000003e8")") != std::string::npos);
    // Checks the signatures by themselves as well, which matters for the last token, since it has
    // no vector to be compared with.
    for (std::string_view token : {rest->view(), stream->view(), later->view()}) EXPECT_TRUE(verifies_with_public_key(token));
}

TEST(CoinbaseSigning, TextsInTheTokenAreWrittenAsJsonStrings) {
    // The key name contains a quote and goes into the token as "sub". Written unescaped, it would
    // end the JSON string early. The key itself remains the test key, so the signature can still
    // be verified.
    ScriptedCoinbase venue(MarketKind::Spot, Credentials(SecretString("key\"name"), SecretString(""), std::nullopt,
                                                         SecretString(test_key_pem)));
    auto token = coinbase_jwt(*venue.adapter, "GET h/p\"q");
    ASSERT_TRUE(token);
    EXPECT_EQ(token_claims(token->view()),
              R"({"exp":1709622609,"iss":"cdp","nbf":1709622489,"sub":"key\"name","uri":"GET h/p\"q"})");
    EXPECT_TRUE(verifies_with_public_key(token->view()));
}

// The first case has both the wrong market and no credentials and must report the market, which
// fixes that order. The other cases use the right market and fail one step later each: no
// credentials, no key, a key that cannot be read.
TEST(CoinbaseSigning, RequestsCheckMarketThenCredentialsThenKeyBeforeAnythingIsSent) {
    // Taken from require_market itself, so the test asks for the same refusal without repeating
    // its text.
    const model::ExchangeError market_refused = failure_of(require_market("Coinbase", MarketKind::UsdMFutures, {MarketKind::Spot}));
    struct Case {
        MarketKind market;
        std::optional<Credentials> credentials;
        model::ExchangeError error;
        bool streams = false;  // the market channels need no key: a subscription without one goes out
    };
    const Case cases[] = {
        {MarketKind::UsdMFutures, std::nullopt, market_refused},
        {MarketKind::Spot, std::nullopt, model::ExchangeError::invalid_credentials("signed endpoint requires credentials"), true},
        {MarketKind::Spot, keyless_credentials(), model::ExchangeError::invalid_credentials("Coinbase requires an EC private key"),
         true},
        {MarketKind::Spot, test_credentials(""), model::ExchangeError::invalid_credentials("invalid EC private key")},
    };
    for (const Case& c : cases) {
        ScriptedCoinbase venue(c.market, c.credentials);
        EXPECT_EQ(failure_of(coinbase_get(*venue.adapter, "/api/v3/brokerage/accounts", "")), c.error);
        EXPECT_EQ(failure_of(coinbase_post(*venue.adapter, "/api/v3/brokerage/orders", "{}")), c.error);
        // A ticker is market data, yet over REST it goes through the same signed request and fails
        // with the same error.
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), c.error);
        // An absent key does not stop a trade subscription, but a key that is present and invalid
        // does, and so does the wrong market. In those cases no stream may be opened.
        if (c.streams) {
            EXPECT_TRUE(venue.adapter->subscribe_trades(btc_usd));
            EXPECT_EQ(venue.streams->urls.size(), 1u);
        } else {
            EXPECT_EQ(failure_of(venue.adapter->subscribe_trades(btc_usd)), c.error);
            EXPECT_TRUE(venue.streams->urls.empty());
        }
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// The uri claim is made of method, host and path. Adding the query to it would change the token
// and break the comparison with the vector below.
TEST(CoinbaseSigning, AGetCarriesTheQueryInItsUrlButNotInItsUri) {
    ScriptedCoinbase venue;
    venue.reply(R"({"pricebook":{}})");
    ASSERT_TRUE(coinbase_get(*venue.adapter, "/api/v3/brokerage/product_book", "product_id=BTC-USD&limit=10"));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://api.coinbase.test/api/v3/brokerage/product_book?product_id=BTC-USD&limit=10");
    // book_token was computed for the path without a query, so this equality is what shows that
    // the query stays out of the signature. The list comparison also rules out further headers,
    // such as a content type.
    EXPECT_EQ(sent.headers, (net::HeaderList{{"Authorization", "Bearer " + std::string(book_token)}}));
    EXPECT_FALSE(sent.body);
    // Without a query there is no "?".
    venue.reply("{}");
    ASSERT_TRUE(coinbase_get(*venue.adapter, "/api/v3/brokerage/accounts", ""));
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://api.coinbase.test/api/v3/brokerage/accounts");
    EXPECT_EQ(token_claims(token_in(venue.rest->sent.at(1).headers.at(0).second)),
              R"({"exp":1709622609,"iss":"cdp","nbf":1709622489,"sub":"organizations/org-1/apiKeys/key-1","uri":"GET api.coinbase.test/api/v3/brokerage/accounts"})");
}

// Unlike a GET, a POST has a second header, and the body must arrive byte for byte as the caller
// wrote it.
TEST(CoinbaseSigning, APostSendsItsBodyAsItIsWithTheJsonType) {
    for (std::string_view body : {std::string_view(R"({"a":1})"), std::string_view("")}) {
        ScriptedCoinbase venue;
        venue.reply("{}");
        ASSERT_TRUE(coinbase_post(*venue.adapter, "/api/v3/brokerage/orders", body));
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, HttpMethod::Post);
        EXPECT_EQ(sent.url, "https://api.coinbase.test/api/v3/brokerage/orders");
        // Guards the two index accesses below, which would otherwise read past the end of a
        // shorter list.
        ASSERT_EQ(sent.headers.size(), 2u);
        EXPECT_EQ(sent.headers[0].first, "Authorization");
        EXPECT_EQ(sent.headers[1], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
        // The body is optional in the request, so this equality holds only if a body is present.
        EXPECT_EQ(sent.body, std::string(body));
        const std::string token = token_in(sent.headers[0].second);
        // The method is part of the signed uri, so a token made for a GET of the same path would
        // differ.
        EXPECT_TRUE(token_claims(token).ends_with(R"("uri":"POST api.coinbase.test/api/v3/brokerage/orders"})"));
        EXPECT_TRUE(verifies_with_public_key(token));
    }
}

// The rules overlap, so their order decides. Status 401 with "Insufficient" in the text is a
// balance error and not an authentication error, and status 400 can become any of several errors
// depending on its texts.
TEST(CoinbaseSigning, RepliesMapByTheFirstRuleThatHolds) {
    struct Case {
        uint16_t status;
        std::string body;
        net::HeaderList headers;
        model::ExchangeError error;
    };
    // The retry-after header of "2" gives a wait of 2 seconds, while a limit recognised by its
    // text has no wait to report. When no earlier rule holds, the code is the venue's error text,
    // or the status number if there is none: "INVALID_ARGUMENT" in one case, "500" in another.
    const Case cases[] = {
        {400, R"({"error":"INSUFFICIENT_FUND","message":"x"})", {}, model::ExchangeError::insufficient_balance()},
        {400, R"({"error":"","message":"Insufficient balance in source account"})", {}, model::ExchangeError::insufficient_balance()},
        // "Insufficient" anywhere in the combined text wins over the status.
        {401, R"({"error":"Insufficient","message":""})", {}, model::ExchangeError::insufficient_balance()},
        {401, "not json", {}, model::ExchangeError::authentication_failed("")},
        {403, R"({"error":"UNAUTHORIZED","message":"bad key"})", {}, model::ExchangeError::authentication_failed("bad key")},
        {400, R"({"error":"X","message":"authentication required"})", {}, model::ExchangeError::authentication_failed("authentication required")},
        {429, "", {{"retry-after", "2"}}, model::ExchangeError::rate_limited(net::Duration::from_secs(2))},
        {400, R"({"error":"RATE_LIMIT_EXCEEDED","message":"slow"})", {}, model::ExchangeError::rate_limited()},
        {404, R"({"error":"x","message":"gone"})", {}, model::ExchangeError::not_found("gone")},
        {400, R"({"error":"ORDER_NOT_FOUND","message":"no order"})", {}, model::ExchangeError::not_found("no order")},
        {400, R"({"error":"INVALID_ARGUMENT","message":"unknown product BTC-XYZ"})", {},
         model::ExchangeError::invalid_symbol("unknown product BTC-XYZ")},
        {400, R"({"error":"INVALID_ARGUMENT","message":"bad size"})", {}, model::ExchangeError::exchange("INVALID_ARGUMENT", "bad size")},
        {500, "not json", {}, model::ExchangeError::exchange("500", "")},
        // Members that are not strings, or a body that is no object, read as empty texts.
        {503, R"({"error":7,"message":["m"]})", {}, model::ExchangeError::exchange("503", "")},
        {502, R"(["error","message"])", {}, model::ExchangeError::exchange("502", "")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of(coinbase_error(net::HttpResponse{c.headers, c.body, c.status})), c.error) << c.body;
    }
    // Any 2xx body that reads is the document, an "error" member included; one that does not read fails.
    auto document = coinbase_error(net::HttpResponse{{}, R"({"error":"x","b":1})", 201});
    ASSERT_TRUE(document);
    // The "error" member comes second because compact_json writes the names in byte order, not in
    // the order received.
    EXPECT_EQ(compact_json(*document), R"({"b":1,"error":"x"})");
    // Checks the kind of error alone and leaves the parser's wording free to change.
    EXPECT_TRUE(failure_of(coinbase_error(net::HttpResponse{{}, "", 200})).get_if<model::ExchangeError::Deserialization>());
}

// With no reply there is no status or body to map, so the transport's own error must reach the
// caller without being wrapped in another kind.
TEST(CoinbaseSigning, TransportErrorsPassThroughUnchanged) {
    ScriptedCoinbase venue;
    venue.rest->fail(model::ExchangeError::timeout());
    EXPECT_EQ(failure_of(coinbase_get(*venue.adapter, "/api/v3/brokerage/accounts", "")), model::ExchangeError::timeout());
}

}  // namespace coinbase_signing_test
}  // namespace tarvex::exchanges::coinbase
