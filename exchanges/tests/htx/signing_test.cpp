// Signature version 2 against openssl-computed vectors, the reply envelope with its code table,
// and the spot account lookup with its cache.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_signing_test {

using model::MarketKind;
using net::HttpMethod;
using namespace testing;

// Each vector is made with the command above it: the four signing lines (method, host, path,
// query) under the fixture's secret, with the four signature parameters of signature_query():
// Q='AccessKeyId=htx-test-key-5e1d&SignatureMethod=HmacSHA256&SignatureVersion=2&Timestamp=2024-03-05T07%3A08%3A09'
// printf '%s\n%s\n%s\n%s' GET api.spot.htx.test /v1/account/accounts "$Q" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view accounts_signature = "/UXvxjeZ+B8unIXS+7WlZUXjUWRUsR4cnRZJhx+1Vy8=";
// printf '%s\n%s\n%s\n%s' GET api.spot.htx.test /v1/order/openOrders "$Q&account-id=100009&symbol=btcusdt" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view open_orders_signature = "o5vaDfd5d5ouCwlkcWFon0rNXXQozGLjo3ZU6poFxDw=";
// printf '%s\n%s\n%s\n%s' GET api.spot.htx.test /v1/order/openOrders "Aa=1&$Q&account-id=100009" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view upper_param_signature = "iSG7XGTU1YpjqqOH5vIs0QfLxe1ZSniXf1jTmoHoXMQ=";
// printf '%s\n%s\n%s\n%s' POST api.linear.htx.test /linear-swap-api/v1/swap_cross_account_info "$Q" |
//   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
constexpr std::string_view linear_signature = "LLd2ffyoGvdewyRGfPWSjfYX8GHSrUgLsvJ8Y0gjF/8=";

// Base64 uses "/", "+" and "=", which have to be escaped inside a query string. The vectors above
// are kept as openssl prints them and escaped here.
std::string encoded(std::string_view signature) { return percent_encode(signature); }

TEST(HtxSigning, ASignedGetCarriesTheSortedEncodedQueryAndTheEncodedSignature) {
    ScriptedHtx venue;
    // The reply has to be queued before the request is made; its content matters only in that the
    // envelope accepts it.
    venue.reply(R"({"status":"ok","data":[]})");
    ASSERT_TRUE(htx_signed_request(*venue.adapter, HttpMethod::Get, "/v1/account/accounts", {}, ""));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, HttpMethod::Get);
    // The signature stands last, after the query it was computed over, and is not part of the
    // signed text itself.
    EXPECT_EQ(sent.url, "https://api.spot.htx.test/v1/account/accounts?" + signature_query() +
                            "&Signature=" + encoded(accounts_signature));
    // Spells the escaped form out, because the URL check above uses the same encoder on its
    // expected side and would not notice a wrong escape. "/" becomes %2F, "+" becomes %2B and the
    // closing "=" becomes %3D.
    EXPECT_EQ(encoded(accounts_signature), "%2FUXvxjeZ%2BB8unIXS%2B7WlZUXjUWRUsR4cnRZJhx%2B1Vy8%3D");
    // An empty body text means no body at all: no content type is sent, and the request's body is
    // absent rather than present and empty.
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_FALSE(sent.body);
}

// The order is by byte value, upper case before lower case. "Aa" precedes "AccessKeyId" because
// "a" (97) is below "c" (99), while "account-id" follows "Timestamp" because "a" (97) is above "T"
// (84). A sort that ignores case would sign a different text.
TEST(HtxSigning, CallerParametersSortAmongTheSignatureParameters) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> params;
        // The signed query as it should stand in the URL, without the signature that is appended
        // to it.
        std::string query;
        std::string_view signature;
    };
    // Both cases pass their parameters out of order, so a query that merely kept the caller's
    // order would fail.
    const Case cases[] = {
        {{{"symbol", "btcusdt"}, {"account-id", "100009"}}, signature_query() + "&account-id=100009&symbol=btcusdt",
         open_orders_signature},
        {{{"account-id", "100009"}, {"Aa", "1"}}, "Aa=1&" + signature_query() + "&account-id=100009", upper_param_signature},
    };
    for (const Case& c : cases) {
        ScriptedHtx venue;
        venue.reply(R"({"status":"ok","data":[]})");
        ASSERT_TRUE(htx_signed_request(*venue.adapter, HttpMethod::Get, "/v1/order/openOrders", c.params, ""));
        EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.spot.htx.test/v1/order/openOrders?" + c.query +
                                                  "&Signature=" + encoded(c.signature));
    }
    // Names and values are percent-encoded; the signature covers them as sent.
    EXPECT_EQ(htx_query_text({{"a b", "x/y+z"}, {"k", "é"}}), "a%20b=x%2Fy%2Bz&k=%C3%A9");
}

// The signature parameters travel in the URL for a POST too. The vector's command signs only the
// method, host, path and query, so the body has no influence on the signature.
TEST(HtxSigning, APostWithABodyAddsTheJsonTypeAndSignsWithTheLinearHost) {
    ScriptedHtx venue(MarketKind::UsdMFutures);
    venue.reply(R"({"status":"ok","data":[]})");
    ASSERT_TRUE(htx_signed_request(*venue.adapter, HttpMethod::Post, "/linear-swap-api/v1/swap_cross_account_info", {}, "{}"));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://api.linear.htx.test/linear-swap-api/v1/swap_cross_account_info?" + signature_query() +
                            "&Signature=" + encoded(linear_signature));
    // Compared as a whole list, so any further header would fail the test as well.
    EXPECT_EQ(sent.headers, (net::HeaderList{{"Content-Type", "application/json"}}));
    EXPECT_EQ(sent.body, "{}");
}

TEST(HtxSigning, TheTimestampIsWholeUtcSecondsAndTheOffsetShiftsOnlyIt) {
    // The milliseconds are cut off, not rounded: both .012 and .999 stay in second 09.
    EXPECT_EQ(htx_signature_timestamp(1'709'622'489'012), "2024-03-05T07:08:09");
    EXPECT_EQ(htx_signature_timestamp(1'709'622'489'999), "2024-03-05T07:08:09");
    EXPECT_EQ(htx_signature_timestamp(0), "1970-01-01T00:00:00");
    // Before the epoch the time must round down. One millisecond before it lies in the previous
    // second, whereas a division that truncates toward zero would give 1970-01-01T00:00:00.
    EXPECT_EQ(htx_signature_timestamp(-1), "1969-12-31T23:59:59");
    ScriptedHtx venue;
    // The offset is in milliseconds: 60,000 moves the fixture's 07:08:09 on to 07:09:09.
    HtxAdapterAccess::set_clock_offset(*venue.adapter, 60'000);
    venue.reply(R"({"status":"ok"})");
    ASSERT_TRUE(htx_signed_request(*venue.adapter, HttpMethod::Get, "/v1/account/accounts", {}, ""));
    const std::string& url = venue.rest->sent.at(0).url;
    // The text searched for runs from the "&" before the timestamp to the signature, so it also
    // fixes the timestamp as the last signed parameter here.
    EXPECT_NE(url.find("&Timestamp=2024-03-05T07%3A09%3A09&Signature="), std::string::npos) << url;
    // The unshifted time must not be left anywhere in the URL.
    EXPECT_EQ(url.find("07%3A08%3A09"), std::string::npos);
}

// Both refusals are decided before the transport is reached, which is why no reply is queued and
// the lists of sent requests must stay empty.
TEST(HtxSigning, RefusalsComeBeforeAnythingIsSent) {
    ScriptedHtx anonymous(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(htx_signed_request(*anonymous.adapter, HttpMethod::Get, "/v1/account/accounts", {}, ""),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    // These two markets are refused whatever the request. The signed and the public path must give
    // the same error, so a caller sees one refusal for the market however it asks.
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedHtx refused(market);
        const auto signed_reply = htx_signed_request(*refused.adapter, HttpMethod::Get, "/v1/account/accounts", {}, "");
        ASSERT_FALSE(signed_reply);
        EXPECT_EQ(signed_reply.error(), failure_of(htx_public_request(*refused.adapter, "/market/depth", "")));
        // The pointer is null when the error is of another kind; the assertion ends the test
        // before its code and message are read.
        const auto* exchange = signed_reply.error().get_if<model::ExchangeError::Exchange>();
        ASSERT_NE(exchange, nullptr);
        EXPECT_EQ(exchange->code, "unsupported");
        EXPECT_TRUE(exchange->message.starts_with("HTX: ")) << exchange->message;
        EXPECT_TRUE(refused.rest->sent.empty());
    }
    EXPECT_TRUE(anonymous.rest->sent.empty());
}

// Either mark of success is enough, and both are matched strictly: "OK" in upper case, the text
// "200" and the number 200.5 all count as failures.
TEST(HtxSigning, TheEnvelopeSucceedsOnStatusOkOrCode200AndMapsEveryOtherReply) {
    struct Case {
        std::string_view body;
        std::optional<model::ExchangeError> error;  // none: the whole document is the result
    };
    // A whole `code` becomes the error's code when no err-code is given, and 429 in the body stays
    // a plain exchange error instead of a rate limit. With an err-code present that one wins, as
    // -1 beside "order-not-found" shows. A message that is not text, such as 7, reads as empty.
    // Valid JSON that is no object gives an error with both parts empty, while text that is not
    // JSON is a deserialization error.
    const Case cases[] = {
        {R"({"status":"ok","data":1})", std::nullopt},
        {R"({"code":200,"data":[]})", std::nullopt},
        {R"({"code":429,"message":"x"})", model::ExchangeError::exchange("429", "x")},
        {R"({"code":1030,"message":7})", model::ExchangeError::exchange("1030", "")},
        {R"({"status":"error","err-code":"rate-limit","err-msg":"slow down"})", model::ExchangeError::rate_limited()},
        {R"({"status":"error","err-code":"invalid-symbol","err-msg":"bad"})", model::ExchangeError::invalid_symbol("bad")},
        {R"({"status":"error"})", model::ExchangeError::exchange("", "")},
        {R"({"code":-1,"err-code":"order-not-found","err-msg":"m"})", model::ExchangeError::not_found("m")},
        {R"({"code":200.5,"err-code":"e","err-msg":"m"})", model::ExchangeError::exchange("e", "m")},
        {R"({"code":"200","err-msg":"m"})", model::ExchangeError::exchange("", "m")},
        {R"({"status":"OK"})", model::ExchangeError::exchange("", "")},
        {"[1,2]", model::ExchangeError::exchange("", "")},
        {"12", model::ExchangeError::exchange("", "")},
        {"not json", model::ExchangeError::deserialization("expected ident at line 1 column 2")},
    };
    for (const Case& c : cases) {
        auto document = htx_read_envelope(c.body);
        if (c.error) {
            // Comparing with std::unexpected checks in one step that the call failed and that the
            // error is equal in kind and content.
            EXPECT_EQ(document, std::unexpected(*c.error)) << c.body;
        } else {
            ASSERT_TRUE(document) << c.body;
            // The caller receives the outer object, not the value of "data", and has to look up
            // its members itself.
            EXPECT_EQ(document->kind(), model::BufferedValue::Kind::Object);
        }
    }
}

// Stricter than the envelope above: "status":"ok" does not count as success here, so a reply in
// the older shape cannot pass for a V5 one.
TEST(HtxSigning, TheV5EnvelopeSucceedsOnCode200OnlyAndKeepsTheVenuesMessage) {
    struct Case {
        std::string body;
        std::optional<model::ExchangeError> error;  // none: the whole document is the result
    };
    // The number must be the integer 200: 200.0 is refused although it is equal in value, and the
    // error then carries no code. A 404 inside the body remains an exchange error with that code
    // and is not turned into "not found".
    const Case cases[] = {
        {std::string(v5_place_reply), std::nullopt},
        {std::string(v5_balance_reply), std::nullopt},
        {std::string(v5_not_found_reply), model::ExchangeError::not_found("The order does not exist.")},
        {R"({"code":1067,"message":"Illegal parameter margin_mode.","data":null,"ts":1})",
         model::ExchangeError::exchange("1067", "Illegal parameter margin_mode.")},
        {R"({"code":1048,"data":null})", model::ExchangeError::exchange("1048", "")},
        {R"({"code":404,"message":"Resources do not exist","data":null})", model::ExchangeError::exchange("404", "Resources do not exist")},
        // The discontinued paths' refusal, and the v1 spellings of an error, read as before.
        {std::string(v1_discontinued_reply), model::ExchangeError::exchange("6023", "The new feature is temporarily unavailable.")},
        {R"({"status":"error","err-code":"api-signature-not-valid","err-msg":"bad"})", model::ExchangeError::authentication_failed("bad")},
        {R"({"status":"error","err_code":"request-rate-limit"})", model::ExchangeError::rate_limited()},
        // No success but code 200: not v1's "ok", nor a code of another kind.
        {R"({"status":"ok","data":{}})", model::ExchangeError::exchange("", "")},
        {R"({"code":"200","data":{}})", model::ExchangeError::exchange("", "")},
        {R"({"code":200.0,"data":{}})", model::ExchangeError::exchange("", "")},
        {"[]", model::ExchangeError::exchange("", "")},
        {"not json", model::ExchangeError::deserialization("expected ident at line 1 column 2")},
    };
    for (const Case& c : cases) {
        auto document = htx_read_v5_envelope(c.body);
        if (c.error) {
            EXPECT_EQ(document, std::unexpected(*c.error)) << c.body;
        } else {
            ASSERT_TRUE(document) << c.body;
            EXPECT_EQ(document->kind(), model::BufferedValue::Kind::Object);
        }
    }
    // An HTTP error without a readable body, and a rate refusal with its delay, as on every path.
    ScriptedHtx venue(MarketKind::UsdMFutures);
    // The two replies are used up in order, the 502 by the first balance request and the 429 by
    // the second.
    venue.rest->reply(502, "<html>bad gateway</html>");
    venue.rest->reply(429, R"({"status":"error","err-code":"rate-limit","err-msg":"x"})", {{"Retry-After", "3"}});
    // With no JSON to read, the HTTP status serves as the code and the body as the message.
    EXPECT_EQ(venue.adapter->balances(), std::unexpected(model::ExchangeError::exchange("502", "<html>bad gateway</html>")));
    EXPECT_EQ(venue.adapter->balances(), std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_secs(3))));
}

// Before: the linear-swap spelling of the reason was not read, and a refusal gave
// "exchange error (code ): ".
TEST(HtxSigning, TheLinearSwapErrorKeepsItsCodeAndMessage) {
    // The names here use an underscore and the code is a number, where the spot replies use a
    // hyphen and a text.
    const std::string swap_error = R"({"status":"error","err_code":1051,"err_msg":"No orders to cancel.","ts":1599655336683})";
    const model::ExchangeError refused = model::ExchangeError::exchange("1051", "No orders to cancel.");
    // The checks below compare error objects, so the printed form is fixed once here.
    EXPECT_EQ(refused.to_string(), "exchange error (code 1051): No orders to cancel.");
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    // The operations return different result types, so each lambda reduces its own to an optional
    // error. `limit` is captured by reference, which holds because the table lives and is used
    // within this test.
    const std::pair<std::string_view, std::function<std::optional<model::ExchangeError>(HtxAdapter&)>> operations[] = {
        {"cancel", [](HtxAdapter& a) { auto r = a.cancel_order(btc_usdt, "1"); return r ? std::nullopt : std::optional(r.error()); }},
        {"place", [&](HtxAdapter& a) { auto r = a.place_order(limit); return r ? std::nullopt : std::optional(r.error()); }},
        {"query", [](HtxAdapter& a) { auto r = a.query_order(btc_usdt, "1"); return r ? std::nullopt : std::optional(r.error()); }},
    };
    for (const auto& [name, call] : operations) {
        // One reply is queued for each operation, so the refusal has to surface from the first
        // request it sends.
        ScriptedHtx venue(MarketKind::UsdMFutures);
        venue.reply(swap_error);
        EXPECT_EQ(call(*venue.adapter), refused) << name;
    }

    // Numbers are kept as they are written, -3 and 1051.5 included, and a boolean gives an empty
    // code while its message survives. Where both spellings are present the hyphen one wins even
    // if it is unusable: an err-code of 7 gives an empty code and does not fall back to 1051. Code
    // and message are looked up separately, so "err-code" can go with "err_msg".
    const std::pair<std::string_view, model::ExchangeError> cases[] = {
        {R"({"status":"error","err_code":"1051","err_msg":"m"})", model::ExchangeError::exchange("1051", "m")},
        {R"({"status":"error","err_code":-3,"err_msg":"m"})", model::ExchangeError::exchange("-3", "m")},
        {R"({"status":"error","err_code":1051.5})", model::ExchangeError::exchange("1051.5", "")},
        {R"({"status":"error","err_code":"rate-limit"})", model::ExchangeError::rate_limited()},
        {R"({"status":"error","err_code":true,"err_msg":"m"})", model::ExchangeError::exchange("", "m")},
        // The spot spelling is read as before wherever it stands.
        {R"({"status":"error","err-code":"invalid-symbol","err_code":1051,"err_msg":"bad"})",
         model::ExchangeError::invalid_symbol("bad")},
        {R"({"status":"error","err-code":7,"err_code":1051,"err-msg":"m","err_msg":"n"})", model::ExchangeError::exchange("", "m")},
    };
    for (const auto& [body, error] : cases) EXPECT_EQ(htx_read_envelope(body), std::unexpected(error)) << body;
}

TEST(HtxSigning, MapsTheVenuesCodes) {
    // The rate limit and balance errors carry no message, so "m" is dropped for them, while the
    // other kinds keep it. Codes match by exact case: "Rate-Limit" is unknown and stays an
    // exchange error under its own code, as does the empty code.
    const std::pair<std::string_view, model::ExchangeError> codes[] = {
        {"rate-limit", model::ExchangeError::rate_limited()},
        {"request-rate-limit", model::ExchangeError::rate_limited()},
        {"invalid-symbol", model::ExchangeError::invalid_symbol("m")},
        {"base-symbol-error", model::ExchangeError::invalid_symbol("m")},
        {"order-not-found", model::ExchangeError::not_found("m")},
        {"base-record-invalid", model::ExchangeError::not_found("m")},
        {"api-key-not-valid", model::ExchangeError::authentication_failed("m")},
        {"invalid-signature", model::ExchangeError::authentication_failed("m")},
        {"api-signature-not-valid", model::ExchangeError::authentication_failed("m")},
        {"insufficient-balance", model::ExchangeError::insufficient_balance()},
        {"order-value-min-error", model::ExchangeError::insufficient_balance()},
        {"account-frozen-balance-insufficient-error", model::ExchangeError::insufficient_balance()},
        {"Rate-Limit", model::ExchangeError::exchange("Rate-Limit", "m")},
        {"", model::ExchangeError::exchange("", "m")},
    };
    for (const auto& [code, error] : codes) EXPECT_EQ(htx_error_from_code(code, "m"), error) << code;
}

// Four outcomes are queued first and then taken by the four requests in the same order, so the
// expectations below cannot be rearranged on their own.
TEST(HtxSigning, AFailedReplyIsReshapedByStatusAndARateLimitTakesRetryAfter) {
    ScriptedHtx venue;
    // The delay may have a fraction: "2.5" seconds has to arrive as 2500 milliseconds, not as 2 or
    // 3 seconds.
    venue.rest->reply(429, R"({"status":"error","err-code":"rate-limit","err-msg":"x"})", {{"Retry-After", "2.5"}});
    venue.rest->reply(502, "<html>bad gateway</html>");
    // A status of 200 with a body that is not JSON. Unlike the 502 before it, this must be
    // reported as a deserialization error.
    venue.rest->reply(200, std::string(300, 'x'));
    // A failure of the transport itself, with no reply to read; it has to reach the caller
    // unchanged.
    venue.rest->fail(model::ExchangeError::timeout());
    EXPECT_EQ(htx_public_request(*venue.adapter, "/market/depth", "symbol=btcusdt"),
              std::unexpected(model::ExchangeError::rate_limited(net::Duration::from_millis(2500))));
    EXPECT_EQ(htx_public_request(*venue.adapter, "/market/depth", ""),
              std::unexpected(model::ExchangeError::exchange("502", "<html>bad gateway</html>")));
    const auto unreadable = htx_public_request(*venue.adapter, "/market/depth", "");
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().is<model::ExchangeError::Deserialization>());
    // Only the end is compared, which leaves the parser's own wording free. A body of 300
    // characters is still quoted in full.
    EXPECT_TRUE(unreadable.error().to_string().ends_with("(body: " + std::string(300, 'x') + ")")) << unreadable.error().to_string();
    EXPECT_EQ(htx_public_request(*venue.adapter, "/market/depth", ""), std::unexpected(model::ExchangeError::timeout()));
    // The "?" is always written.
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://api.spot.htx.test/market/depth?");
}

TEST(HtxSpotAccount, IsAskedOnceAndKeptAsText) {
    // JSON fragments pasted in as they stand: the id once as a quoted text and once as a bare
    // number. Both must give the same text, "123".
    for (std::string_view id : {R"("123")", "123"}) {
        ScriptedHtx venue;
        // The margin account in front is skipped by its type, and of the two spot accounts the
        // first listed is used, so neither 9 nor 5 may come back.
        venue.reply(R"({"status":"ok","data":[{"id":9,"type":"margin"},{"id":)" + std::string(id) + R"(,"type":"spot"},{"id":5,"type":"spot"}]})");
        EXPECT_EQ(htx_spot_account_id(*venue.adapter), "123");
        EXPECT_EQ(htx_spot_account_id(*venue.adapter), "123");
        // Two lookups but one request: the second answer comes from the id the adapter kept.
        EXPECT_EQ(venue.rest->sent.size(), 1u);
    }
}

TEST(HtxSpotAccount, AnUnusableIdOrAFailedLookupKeepsNothingSoTheNextCallAsksAgain) {
    // Three groups. An id that is negative, fractional, empty, "..", an object or absent counts
    // the same as having no spot account. "data" that is missing or no list is a deserialization
    // error. An error reported by the envelope passes through. The id ".." is refused because
    // percent-encoding leaves dots alone, and as a path segment it would point one level up.
    const std::pair<std::string, model::ExchangeError> failures[] = {
        {R"({"status":"ok","data":[{"id":-5,"type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"id":1.5,"type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"id":"","type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"id":"..","type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"id":{},"type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"type":"spot"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":[{"id":1,"type":"margin"}]})", model::ExchangeError::not_found("no spot account")},
        {R"({"status":"ok","data":{}})", model::ExchangeError::deserialization("missing accounts")},
        {R"({"status":"ok"})", model::ExchangeError::deserialization("missing accounts")},
        {R"({"status":"error","err-code":"api-key-not-valid","err-msg":"no"})", model::ExchangeError::authentication_failed("no")},
    };
    for (const auto& [reply, error] : failures) {
        ScriptedHtx venue;
        // The bad reply is queued first and a good account reply behind it, so the second lookup
        // can succeed only if it really asks again.
        venue.reply(reply).with_account();
        EXPECT_EQ(htx_spot_account_id(*venue.adapter), std::unexpected(error)) << reply;
        // Has to be checked between the two lookups, since the second one fills the kept id.
        EXPECT_FALSE(HtxAdapterAccess::spot_account_id(*venue.adapter));
        EXPECT_EQ(htx_spot_account_id(*venue.adapter), "100009") << reply;
        // One request for each lookup: the failed one is not retried by itself, and its failure is
        // not remembered either.
        EXPECT_EQ(venue.rest->sent.size(), 2u);
    }
    // A text id is a path segment once encoded.
    ScriptedHtx venue;
    // Accepted, unlike "..", because its slash can be escaped. The id is returned as received, so
    // whoever builds a path from it must encode it first.
    venue.reply(R"({"status":"ok","data":[{"id":"a/b","type":"spot"}]})");
    EXPECT_EQ(htx_spot_account_id(*venue.adapter), "a/b");
}

}  // namespace htx_signing_test
}  // namespace tarvex::exchanges::htx
