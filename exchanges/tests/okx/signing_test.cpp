// The two REST requests, the signature and its timestamp, the envelope's code table, and the
// private stream's login message.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_signing_test {

using model::MarketKind;
using namespace testing;

// printf '%s' "$PREHASH" | openssl dgst -sha256 -hmac "$SECRET" -binary | openssl base64
// ($SECRET is api_secret of the fixture; $PREHASH the text in the comment above each vector.)
// 2024-03-05T07:08:09.012ZGET/api/v5/trade/order?instId=BTC-USDT&ordId=1234
constexpr std::string_view get_signature = "4kh6XiBNvwkwlJFrn4/PkKWZVohYOgrmJzfVv3AP6AM=";
// 2024-03-05T07:08:09.012ZPOST/api/v5/trade/cancel-order{"instId":"BTC-USDT","ordId":"1234"}
constexpr std::string_view post_signature = "WRBfQYqsq2grUTA9I3ep/5P+JRo+iOZTrxYy/P++xqc=";
// 2024-03-05T07:08:09.012ZGET/api/v5/account/balance
constexpr std::string_view no_query_signature = "adjTknwCqY1tBJYJFsROV5slk84DiJZHwA8bRr/ciLs=";
// 1709622489GET/users/self/verify
constexpr std::string_view login_signature = "V6taZH9BT+JqAugPbdIs96AOWj1FSXIKp/gxZpFGa7c=";

// The headers a signed request carries, in the order expected. Tests compare the whole list, so an
// additional header fails them as well; those that belong to a single case are appended after
// these four.
net::HeaderList signed_headers(std::string_view signature) {
    return {{"OK-ACCESS-KEY", std::string(api_key)},
            {"OK-ACCESS-SIGN", std::string(signature)},
            {"OK-ACCESS-TIMESTAMP", std::string(test_timestamp)},
            {"OK-ACCESS-PASSPHRASE", std::string(passphrase)}};
}

// The offset is added to the clock in milliseconds before formatting: 1000 and -1 give 999,
// printed as .999. The fraction keeps three digits even when it is zero.
TEST(OkxSigning, TheTimestampIsTheClockAndOffsetAsUtcText) {
    EXPECT_EQ(okx_signing_timestamp(test_clock_ms, 0), test_timestamp);
    EXPECT_EQ(okx_signing_timestamp(0, 0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(okx_signing_timestamp(1000, -1), "1970-01-01T00:00:00.999Z");
}

// The signed text is timestamp, method, path with question mark and query, then body, which is
// empty here. The expected signature was computed with openssl, so it does not depend on the code
// under test.
TEST(OkxSigning, ASignedGetSignsThePathWithItsQueryAndSendsNoBody) {
    ScriptedOkx venue;
    venue.reply_data("[1]");
    auto data = okx_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v5/trade/order",
                                   "instId=BTC-USDT&ordId=1234", "");
    ASSERT_TRUE(data);
    // One element shows that the caller receives the envelope's data and not the envelope.
    EXPECT_EQ(data->as_list().size(), 1u);
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://rest.okx.test/api/v5/trade/order?instId=BTC-USDT&ordId=1234");
    EXPECT_EQ(sent.headers, signed_headers(get_signature));
    // The request has no body at all, which differs from having an empty one.
    EXPECT_FALSE(sent.body);
}

TEST(OkxSigning, ASignedPostSignsItsBodyAndSendsItAsJson) {
    ScriptedOkx venue;
    venue.reply_data("[]");
    const std::string body = R"({"instId":"BTC-USDT","ordId":"1234"})";
    ASSERT_TRUE(okx_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v5/trade/cancel-order", "", body));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://rest.okx.test/api/v5/trade/cancel-order");
    net::HeaderList headers = signed_headers(post_signature);
    // The content type follows the signing headers and appears only in the POST case; the GET
    // above is compared without it.
    headers.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(sent.headers, headers);
    // The body must go out exactly as it was signed. Writing the JSON again with other spacing or
    // key order would leave the signature covering a different text.
    EXPECT_EQ(sent.body, body);
}

TEST(OkxSigning, DemoTradingMarksSignedRequestsOnly) {
    ScriptedOkx demo(config_for(MarketKind::Spot, true));
    // Replies are queued, one for each of the two requests below.
    demo.reply_data("[]").reply_data("[]");
    ASSERT_TRUE(okx_signed_request(*demo.adapter, net::HttpMethod::Get, "/api/v5/account/balance", "", ""));
    ASSERT_TRUE(okx_public_request(*demo.adapter, "/api/v5/market/ticker", "instId=BTC-USDT"));
    net::HeaderList headers = signed_headers(no_query_signature);
    // The demo header is not part of the signed text: the expected signature covers only the
    // timestamp, method and path.
    headers.emplace_back("x-simulated-trading", "1");
    EXPECT_EQ(demo.rest->sent.at(0).headers, headers);
    // With no query, a signed request has no question mark in its address, and the signed text has
    // none either. Public requests differ, as the next test shows.
    EXPECT_EQ(demo.rest->sent.at(0).url, "https://rest.okx.test/api/v5/account/balance");
    // The public request has no headers even on a demo adapter.
    EXPECT_TRUE(demo.rest->sent.at(1).headers.empty());
}

// The mark in the name is the question mark: a public request appends it even when the query is
// empty.
TEST(OkxSigning, PublicRequestsAreUnsignedGetsThatAlwaysCarryTheMark) {
    ScriptedOkx venue;
    // The second reply's data is an object, which the request hands back as readily as a list.
    // Judging the shape is left to the caller.
    venue.reply_data("[]").reply_data("{}");
    ASSERT_TRUE(okx_public_request(*venue.adapter, "/api/v5/market/books", "instId=BTC-USDT&sz=5"));
    ASSERT_TRUE(okx_public_request(*venue.adapter, "/api/v5/public/time", ""));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.okx.test/api/v5/market/books?instId=BTC-USDT&sz=5");
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.okx.test/api/v5/public/time?");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
    EXPECT_TRUE(venue.rest->sent.at(0).headers.empty());
    EXPECT_FALSE(venue.rest->sent.at(0).body);
}

// Three checks run before anything is sent: the market, then the presence of credentials, then the
// passphrase. A setup that fails several of them reports the first.
TEST(OkxSigning, RefusalsComeInOrderAndSendNothing) {
    // No reply is scripted for these venues, and the helper checks after the call that no request
    // left the adapter.
    const auto refusal = [](ScriptedOkx& venue) {
        auto data = okx_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v5/account/balance", "", "");
        EXPECT_TRUE(venue.rest->sent.empty());
        return failure_of(data);
    };
    ScriptedOkx none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(refusal(none), model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    ScriptedOkx no_passphrase(config_for(MarketKind::Spot), credentials_without_passphrase());
    EXPECT_EQ(refusal(no_passphrase), model::ExchangeError::invalid_credentials("OKX requires a passphrase"));
    EXPECT_EQ(refusal(no_passphrase).to_string(), "invalid credentials: OKX requires a passphrase");
    // As the source factory builds it: present credentials without a passphrase.
    ScriptedOkx factory(config_for(MarketKind::UsdMFutures), Credentials{});
    EXPECT_EQ(refusal(factory), model::ExchangeError::invalid_credentials("OKX requires a passphrase"));
    // This adapter also lacks credentials, yet the market error is expected, which fixes the
    // market check as the first.
    ScriptedOkx inverse(config_for(MarketKind::CoinMFutures), std::nullopt);
    EXPECT_TRUE(refusal(inverse).to_string().starts_with(
        "exchange error (code unsupported): OKX: coin-margined (inverse) futures is not routed"));
    // The market check applies to public requests as well, although they need no credentials.
    EXPECT_TRUE(failure_of(okx_public_request(*inverse.adapter, "/api/v5/market/ticker", "")).to_string().starts_with(
        "exchange error (code unsupported): OKX:"));
    EXPECT_TRUE(inverse.rest->sent.empty());
}

TEST(OkxSigning, TransportFailuresPassUnchanged) {
    ScriptedOkx venue;
    // Failures are queued in order: the timeout goes to the public request and the reset to the
    // signed one. Each must come back equal to what was scripted, with no wrapping or added text.
    venue.rest->fail(model::ExchangeError::timeout()).fail(model::ExchangeError::network("reset"));
    EXPECT_EQ(okx_public_request(*venue.adapter, "/api/v5/market/ticker", ""), std::unexpected(model::ExchangeError::timeout()));
    EXPECT_EQ(okx_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v5/trade/order", "", "{}"),
              std::unexpected(model::ExchangeError::network("reset")));
}

// One HTTP reply and the error it must produce, the same for public and signed requests.
struct EnvelopeCase {
    uint16_t status;
    std::string body;
    // Reply headers. A retry-after value is read in seconds, fractions included, so 0.5 becomes
    // 500 milliseconds; without the header, the rate limit error has no wait time.
    net::HeaderList headers;
    model::ExchangeError expected;
};

class OkxEnvelopeErrors : public ::testing::TestWithParam<EnvelopeCase> {};

// A readable code decides the error and the status plays no part: 50011 is a rate limit at 429 and
// at 200 alike. Only when the envelope cannot be read does the status choose between an exchange
// error and a deserialization error.
TEST_P(OkxEnvelopeErrors, MapTheCodeOrReshapeAnUnreadableBody) {
    const EnvelopeCase& c = GetParam();
    // Each case runs through both request functions, each with a new venue and its own copy of the
    // reply.
    for (bool signed_call : {false, true}) {
        ScriptedOkx venue;
        venue.rest->reply(c.status, c.body, c.headers);
        auto data = signed_call ? okx_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v5/x", "", "")
                                : okx_public_request(*venue.adapter, "/api/v5/x", "");
        EXPECT_EQ(failure_of(data), c.expected) << c.body << " " << failure_of(data).to_string();
    }
}

const std::string html = "<html><body>500 Internal Server Error</body></html>";

// A code outside the mapped ones keeps its code and message in a general exchange error. Codes are
// compared as text, so "00" is not success. Columns count from 1: in {"code":0,"msg":""} the brace
// is column 1, the key fills 2 to 7, the colon is 8 and the integer 9. A repeated code is reported
// at the end of its second key, column 18. The last case has retry-after but a body cut short, so
// it becomes a plain 429 exchange error and the wait is not used.
INSTANTIATE_TEST_SUITE_P(
    Codes, OkxEnvelopeErrors,
    ::testing::Values(
        EnvelopeCase{429, R"({"code":"50011","msg":"Too Many Requests","data":[]})", {{"retry-after", "2"}},
                     model::ExchangeError::rate_limited(net::Duration::from_secs(2))},
        EnvelopeCase{200, R"({"code":"50011","msg":"Too Many Requests"})", {}, model::ExchangeError::rate_limited()},
        EnvelopeCase{200, R"({"code":"50061","msg":"x"})", {{"retry-after", "0.5"}},
                     model::ExchangeError::rate_limited(net::Duration::from_millis(500))},
        EnvelopeCase{401, R"({"code":"50102","msg":"Timestamp request expired"})", {},
                     model::ExchangeError::authentication_failed("Timestamp request expired")},
        EnvelopeCase{401, R"({"code":"50103","msg":"a"})", {}, model::ExchangeError::authentication_failed("a")},
        EnvelopeCase{401, R"({"code":"50104","msg":"b"})", {}, model::ExchangeError::authentication_failed("b")},
        EnvelopeCase{401, R"({"code":"50113","msg":"Invalid Sign"})", {}, model::ExchangeError::authentication_failed("Invalid Sign")},
        EnvelopeCase{200, R"({"code":"51008","msg":"Order failed. Insufficient balance"})", {},
                     model::ExchangeError::insufficient_balance()},
        EnvelopeCase{200, R"({"code":"51127","msg":""})", {}, model::ExchangeError::insufficient_balance()},
        EnvelopeCase{200, R"({"code":"51131","msg":""})", {}, model::ExchangeError::insufficient_balance()},
        EnvelopeCase{200, R"({"code":"51000","msg":"Parameter instId error"})", {},
                     model::ExchangeError::invalid_symbol("Parameter instId error")},
        EnvelopeCase{200, R"({"code":"51001","msg":"Instrument ID does not exist"})", {},
                     model::ExchangeError::invalid_symbol("Instrument ID does not exist")},
        EnvelopeCase{200, R"({"code":"51603","msg":"Order does not exist"})", {},
                     model::ExchangeError::not_found("Order does not exist")},
        EnvelopeCase{200, R"({"code":"51400","msg":"Cancellation failed","data":[{"sCode":"0"}]})", {},
                     model::ExchangeError::exchange("51400", "Cancellation failed")},
        EnvelopeCase{200, R"({"code":"","msg":"odd"})", {}, model::ExchangeError::exchange("", "odd")},
        EnvelopeCase{200, R"({"code":"00","msg":""})", {}, model::ExchangeError::exchange("00", "")},
        // The array form: code, then message and data, which may be left out.
        EnvelopeCase{200, R"(["51001","bad id"])", {}, model::ExchangeError::invalid_symbol("bad id")},
        // Not an envelope: by status, the whole body or an excerpt of it.
        EnvelopeCase{500, html, {}, model::ExchangeError::exchange("500", html)},
        EnvelopeCase{200, html, {},
                     model::ExchangeError::deserialization("expected value at line 1 column 1 (body: " + html + ")")},
        EnvelopeCase{200, R"({"code":0,"msg":""})", {},
                     model::ExchangeError::deserialization(
                         R"(invalid type: integer `0`, expected a string at line 1 column 9 (body: {"code":0,"msg":""}))")},
        EnvelopeCase{200, R"({"msg":"no code"})", {},
                     model::ExchangeError::deserialization(R"(missing field `code` at line 1 column 17 (body: {"msg":"no code"}))")},
        EnvelopeCase{200, R"({"code":"0","code":"0"})", {},
                     model::ExchangeError::deserialization(
                         R"(duplicate field `code` at line 1 column 18 (body: {"code":"0","code":"0"}))")},
        EnvelopeCase{200, R"(["0","",[],1])", {},
                     model::ExchangeError::deserialization(R"(trailing characters at line 1 column 12 (body: ["0","",[],1]))")},
        EnvelopeCase{429, R"({"code":"0")", {{"retry-after", "3"}}, model::ExchangeError::exchange("429", R"({"code":"0")")}));

// Success rests on the code "0" alone. The message and unknown fields such as extra are ignored.
TEST(OkxEnvelope, ASuccessHandsBackTheDataWhateverTheStatus) {
    EXPECT_EQ(okx_read_envelope(R"({"code":"0","msg":"ignored","data":[{"a":"1"}],"extra":1})")->as_list().size(), 1u);
    // Missing data is not an error: the caller gets a null value, in the object form and in the
    // array form, and must be ready for it.
    EXPECT_TRUE(okx_read_envelope(R"({"code":"0"})")->is_null());
    EXPECT_TRUE(okx_read_envelope(R"(["0"])")->is_null());
    EXPECT_EQ(okx_read_envelope(R"(["0","",{"k":"v"}])")->kind(), model::BufferedValue::Kind::Object);
    ScriptedOkx venue;
    // Even a 503 counts as success when its envelope says so.
    venue.rest->reply(503, R"({"code":"0","data":[]})");
    EXPECT_TRUE(okx_public_request(*venue.adapter, "/api/v5/x", ""));
}

TEST(OkxLogin, TheMessageCarriesTheKeyPassphraseSecondsAndSignature) {
    const Credentials credentials = test_credentials();
    // The passphrase is passed apart from the credentials, where it is optional, so the caller
    // must know that it is present before dereferencing it. The clock is in milliseconds, but
    // login uses whole seconds and drops the remaining 12 ms, unlike the REST timestamp, which
    // keeps them.
    const SecretString login = okx_login_message(credentials, *credentials.passphrase, test_clock_ms);
    // The whole text is compared, so field order counts too. The signature covers the seconds, GET
    // and the fixed path /users/self/verify, with no body.
    EXPECT_EQ(login.view(), R"({"op":"login","args":[{"apiKey":"okx-test-key-8d0f1c2a","passphrase":"pass phrase!",)"
                            R"("timestamp":"1709622489","sign":")" + std::string(login_signature) + R"("}]})");
    // A quote or backslash in a key or passphrase stays inside its string.
    const Credentials odd(SecretString("k\"ey"), SecretString(api_secret), SecretString("p\\\",\"x\":\""));
    const SecretString escaped = okx_login_message(odd, *odd.passphrase, test_clock_ms);
    // Only the start is compared, as far as the end of the passphrase; the signature for these
    // credentials is not checked here.
    EXPECT_TRUE(escaped.view().starts_with(R"({"op":"login","args":[{"apiKey":"k\"ey","passphrase":"p\\\",\"x\":\"",)"))
        << escaped.view();
}

}  // namespace okx_signing_test
}  // namespace tarvex::exchanges::okx
