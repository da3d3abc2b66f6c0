// The two REST requests, the signature, the envelope's code table, and the private stream's
// login message.
#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_signing_test {

using model::MarketKind;
using namespace testing;

// Each vector is made with the command above it (the secret is api_secret of the fixture).
// printf '%s' '1709622489012GET/api/v2/spot/trade/orderInfo?orderId=2222222' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
constexpr std::string_view get_signature = "9rg7jy6XtN0dN6U6OxNWNQxpzaS/1pji8Ukt0JeQkmE=";
// printf '%s' '1709622489012POST/api/v2/spot/trade/cancel-order{"orderId":"2222222","symbol":"BTCUSDT"}' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
constexpr std::string_view post_signature = "LicQDF1TuV5hEIIJVTndz4uYFcZZDtLcTikKUHY/08o=";
// printf '%s' '1709622489012GET/api/v2/spot/account/assets' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
constexpr std::string_view no_query_signature = "pLVLEzgH8QnHz3waM2Pajbc+D40Lox99y9S6Rfn4eaw=";
// printf '%s' '1709622489GET/user/verify' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
constexpr std::string_view login_signature = "6EZkZkDDEaJZC+a7XSHDU9rC/yRkUH7JlLbJ7a9Ijh0=";

// The full header list of a signed request without a body. The timestamp is the same millisecond
// value that opens the signed text in the commands above, so the two have to change together. The
// passphrase is sent as it is, beside the signature and not as part of the signed text.
net::HeaderList signed_headers(std::string_view signature) {
    return {{"ACCESS-KEY", std::string(api_key)},
            {"ACCESS-SIGN", std::string(signature)},
            {"ACCESS-TIMESTAMP", "1709622489012"},
            {"ACCESS-PASSPHRASE", std::string(passphrase)},
            {"locale", "en-US"}};
}

TEST(BitgetSigning, ASignedGetSignsThePathWithItsQueryAndSendsFiveHeadersAndNoBody) {
    ScriptedBitget venue;
    // One reply for each of the two requests below. The first holds a list of one element, so the
    // size check shows that the envelope's data is what comes back.
    venue.reply_data("[1]").reply_data("[]");
    auto data = bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v2/spot/trade/orderInfo",
                                      "orderId=2222222", "");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->as_list().size(), 1u);
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    // The question mark and query are part of the signed text as well as of the URL; signing the
    // bare path would give a different signature.
    EXPECT_EQ(sent.url, "https://rest.bitget.test/api/v2/spot/trade/orderInfo?orderId=2222222");
    EXPECT_EQ(sent.headers, signed_headers(get_signature));
    EXPECT_FALSE(sent.body);
    // Without a query the bare path is signed and sent.
    ASSERT_TRUE(bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v2/spot/account/assets", "", ""));
    // No question mark is left behind when the query is empty. The public request below behaves
    // differently.
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.bitget.test/api/v2/spot/account/assets");
    EXPECT_EQ(venue.rest->sent.at(1).headers, signed_headers(no_query_signature));
}

TEST(BitgetSigning, ASignedPostSignsItsBodyAndSendsItAsJsonInTheSixthHeader) {
    ScriptedBitget venue;
    venue.reply_data("{}");
    // The signature covers these exact bytes, so a change in key order or spacing needs a new
    // post_signature.
    const std::string body = R"({"orderId":"2222222","symbol":"BTCUSDT"})";
    ASSERT_TRUE(bitget_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v2/spot/trade/cancel-order", "", body));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://rest.bitget.test/api/v2/spot/trade/cancel-order");
    net::HeaderList headers = signed_headers(post_signature);
    // Added after the five signing headers, in the place where the request puts it.
    headers.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(sent.headers, headers);
    // The bytes sent must be the bytes signed; writing the JSON a second time for sending could
    // break the match.
    EXPECT_EQ(sent.body, body);
}

TEST(BitgetSigning, PublicRequestsAreUnsignedGetsWhoseUrlAlwaysCarriesTheMark) {
    ScriptedBitget venue;
    venue.reply_data("[]").reply_data("{}");
    ASSERT_TRUE(bitget_public_request(*venue.adapter, "/api/v2/spot/market/orderbook", "symbol=BTCUSDT&limit=5"));
    ASSERT_TRUE(bitget_public_request(*venue.adapter, "/api/v2/public/time", ""));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/market/orderbook?symbol=BTCUSDT&limit=5");
    // Here the question mark stays although the query is empty, unlike in a signed request, where
    // the signature depends on the path and query text.
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.bitget.test/api/v2/public/time?");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
    // The venue has credentials, yet a public request sends none of them.
    EXPECT_TRUE(venue.rest->sent.at(0).headers.empty());
    EXPECT_FALSE(venue.rest->sent.at(0).body);
}

TEST(BitgetSigning, RefusalsComeInOrderAndSendNothing) {
    // Tries a signed request, checks that nothing left the client and returns the error. No reply
    // is scripted, as the refusal has to come before the transport is used.
    const auto refusal = [](ScriptedBitget& venue) {
        auto data = bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v2/spot/account/assets", "", "");
        EXPECT_TRUE(venue.rest->sent.empty());
        return failure_of(data);
    };
    // With no credentials at all the error speaks of credentials in general; with credentials that
    // lack a passphrase, as in the next case, it names the passphrase.
    ScriptedBitget none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(refusal(none), model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    ScriptedBitget no_passphrase(config_for(MarketKind::UsdMFutures), credentials_without_passphrase());
    EXPECT_EQ(refusal(no_passphrase).to_string(), "invalid credentials: Bitget requires a passphrase");
    // As the source factory builds it: present credentials without a passphrase.
    ScriptedBitget factory(config_for(MarketKind::Spot), Credentials{});
    // A default Credentials counts as present, so the failure is about the passphrase and not
    // about missing credentials.
    EXPECT_EQ(refusal(factory), model::ExchangeError::invalid_credentials("Bitget requires a passphrase"));
    // These venues have two faults, an unrouted market and a missing passphrase. The market error
    // is the one expected, which fixes the order of the checks: market first, then credentials.
    for (MarketKind refused : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedBitget venue(config_for(refused), credentials_without_passphrase());
        EXPECT_TRUE(refusal(venue).to_string().starts_with("exchange error (code unsupported): Bitget: ")) << refusal(venue).to_string();
        // Public requests need no credentials but are refused for these markets too.
        EXPECT_TRUE(failure_of(bitget_public_request(*venue.adapter, "/api/v2/spot/market/tickers", ""))
                        .to_string()
                        .ends_with("is not routed by this client; the request would reach                  a "
                                   "different market than the one asked for"));
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

TEST(BitgetSigning, TransportFailuresPassUnchanged) {
    ScriptedBitget venue;
    // Queued in call order: the public request meets the timeout and the signed one the network
    // error. Both must come back equal to what the transport gave, with no wrapping or added text.
    venue.rest->fail(model::ExchangeError::timeout()).fail(model::ExchangeError::network("reset"));
    EXPECT_EQ(bitget_public_request(*venue.adapter, "/x", ""), std::unexpected(model::ExchangeError::timeout()));
    EXPECT_EQ(bitget_signed_request(*venue.adapter, net::HttpMethod::Post, "/x", "", "{}"),
              std::unexpected(model::ExchangeError::network("reset")));
}

// One reply and the error it must become. The headers matter for rate limits, where retry-after
// supplies the wait.
struct EnvelopeCase {
    uint16_t status;
    std::string body;
    net::HeaderList headers;
    model::ExchangeError expected;
};

class BitgetEnvelopeErrors : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(BitgetEnvelopeErrors, MapTheCodeOrReshapeAnUnreadableBody) {
    const EnvelopeCase& c = GetParam();
    // Signed and public requests share the envelope rules, so each case runs through both and must
    // give the same error.
    for (bool signed_call : {false, true}) {
        ScriptedBitget venue;
        venue.rest->reply(c.status, c.body, c.headers);
        auto data = signed_call ? bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/x", "", "")
                                : bitget_public_request(*venue.adapter, "/x", "");
        EXPECT_EQ(failure_of(data), c.expected) << c.body << " " << failure_of(data).to_string();
    }
}

// A typical gateway page. It is used under two statuses: with 502 it becomes an exchange error,
// with 200 a deserialization error.
const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";

// A readable envelope is judged by its code, not its status: 30007 is a rate limit even with 200.
// Only "00000" is a success, so "0" is an error, and a missing msg reads as empty. An unreadable
// body goes by status: 200 gives a deserialization error with the position and body, others an
// exchange error named after the status. Thus the last case, a cut body with 429, is no rate limit
// and its retry-after is dropped. Columns count from 1: in {"code":0 the digit is the ninth
// character.
INSTANTIATE_TEST_SUITE_P(
    Codes, BitgetEnvelopeErrors,
    ::testing::Values(
        EnvelopeCase{429, R"({"code":"429","msg":"Too Many Requests","data":null})", {{"retry-after", "2"}},
                     model::ExchangeError::rate_limited(net::Duration::from_secs(2))},
        EnvelopeCase{429, R"({"code":"429","msg":"Too Many Requests"})", {}, model::ExchangeError::rate_limited()},
        EnvelopeCase{200, R"({"code":"30007","msg":"request over limit"})", {{"retry-after", "2"}},
                     model::ExchangeError::rate_limited(net::Duration::from_secs(2))},
        EnvelopeCase{200, R"({"code":"30007","msg":"request over limit"})", {}, model::ExchangeError::rate_limited()},
        EnvelopeCase{400, R"({"code":"40009","msg":"sign signature error"})", {},
                     model::ExchangeError::authentication_failed("sign signature error")},
        EnvelopeCase{400, R"({"code":"40012","msg":"apikey/password is incorrect"})", {},
                     model::ExchangeError::authentication_failed("apikey/password is incorrect")},
        EnvelopeCase{400, R"({"code":"40037","msg":"Apikey does not exist"})", {},
                     model::ExchangeError::authentication_failed("Apikey does not exist")},
        EnvelopeCase{200, R"({"code":"43011","msg":"x"})", {}, model::ExchangeError::insufficient_balance()},
        EnvelopeCase{200, R"({"code":"43012","msg":"Insufficient balance"})", {}, model::ExchangeError::insufficient_balance()},
        EnvelopeCase{200, R"({"code":"40034","msg":"Parameter does not exist"})", {},
                     model::ExchangeError::not_found("Parameter does not exist")},
        EnvelopeCase{200, R"({"code":"43001","msg":"The order does not exist"})", {},
                     model::ExchangeError::not_found("The order does not exist")},
        EnvelopeCase{400, R"({"code":"40808","msg":"Parameter verification exception"})", {},
                     model::ExchangeError::exchange("40808", "Parameter verification exception")},
        EnvelopeCase{200, R"({"code":"","msg":"odd"})", {}, model::ExchangeError::exchange("", "odd")},
        EnvelopeCase{200, R"({"code":"0","data":[]})", {}, model::ExchangeError::exchange("0", "")},
        // The array form: code, then message and data, which may be left out.
        EnvelopeCase{200, R"(["43001","gone"])", {}, model::ExchangeError::not_found("gone")},
        // Not an envelope: by status, the whole body or an excerpt of it.
        EnvelopeCase{502, html, {}, model::ExchangeError::exchange("502", html)},
        EnvelopeCase{200, html, {},
                     model::ExchangeError::deserialization("expected value at line 1 column 1 (body: " + html + ")")},
        EnvelopeCase{200, R"({"code":0,"msg":""})", {},
                     model::ExchangeError::deserialization(
                         R"(invalid type: integer `0`, expected a string at line 1 column 9 (body: {"code":0,"msg":""}))")},
        EnvelopeCase{400, R"({"code":0,"msg":""})", {}, model::ExchangeError::exchange("400", R"({"code":0,"msg":""})")},
        EnvelopeCase{200, R"({"msg":"no code"})", {},
                     model::ExchangeError::deserialization(R"(missing field `code` at line 1 column 17 (body: {"msg":"no code"}))")},
        EnvelopeCase{200, R"({"code":"00000","msg":1})", {},
                     model::ExchangeError::deserialization(
                         R"(invalid type: integer `1`, expected a string at line 1 column 23 (body: {"code":"00000","msg":1}))")},
        EnvelopeCase{200, R"({"code":"00000","code":"00000"})", {},
                     model::ExchangeError::deserialization(
                         R"(duplicate field `code` at line 1 column 22 (body: {"code":"00000","code":"00000"}))")},
        EnvelopeCase{429, R"({"code":"00000")", {{"retry-after", "3"}}, model::ExchangeError::exchange("429", R"({"code":"00000")")}));

// printf '%s' '1709622489012GET/api/v3/trade/order-info?orderId=111111111111111111' |
//   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
TEST(BitgetSigning, TheV3PathsAreSignedAsTheClassicOnes) {
    ScriptedBitget venue;
    venue.reply_data("{}");
    // The path prefix makes no difference to signing: method, path, question mark and query are
    // joined after the timestamp as before.
    ASSERT_TRUE(bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v3/trade/order-info",
                                      "orderId=111111111111111111", ""));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v3/trade/order-info?orderId=111111111111111111");
    // The same five headers as on the classic paths; the expected signature comes from the command
    // above this test.
    EXPECT_EQ(venue.rest->sent.at(0).headers, signed_headers("WxRjyNgwpcCaYvoJU1YLSDFRkKTryjMuub7zq3dd4Vo="));
}

// The unified account's codes map to the kinds the classic ones map to, its reason kept; on a
// classic path they are the venue's codes as they come.
TEST(BitgetEnvelope, TheUnifiedCodesOnTheV3PathsOnly) {
    using model::ExchangeError;
    // Three groups: codes that become a kind of their own, where rate limits and low balance drop
    // the reason and the others keep it; and, from 25212 down, codes without a kind, which stay
    // exchange errors with code and reason.
    const std::pair<std::string_view, ExchangeError> cases[] = {
        {"429", ExchangeError::rate_limited()},
        {"25004", ExchangeError::rate_limited()},
        {"40006", ExchangeError::authentication_failed("the venue's reason")},
        {"40008", ExchangeError::authentication_failed("the venue's reason")},
        {"40009", ExchangeError::authentication_failed("the venue's reason")},
        {"25202", ExchangeError::insufficient_balance()},
        {"25203", ExchangeError::insufficient_balance()},
        {"25204", ExchangeError::not_found("the venue's reason")},
        {"43001", ExchangeError::not_found("the venue's reason")},
        {"25212", ExchangeError::exchange("25212", "the venue's reason")},
        {"25100", ExchangeError::exchange("25100", "the venue's reason")},
        {"40084", ExchangeError::exchange("40084", "the venue's reason")},
        {"40085", ExchangeError::exchange("40085", "the venue's reason")},
    };
    for (const auto& [code, expected] : cases) {
        const std::string body = R"({"code":")" + std::string(code) + R"(","msg":"the venue's reason","data":null})";
        // Checks the reader alone first, then the same body through a full request below, which
        // shows that a v3 path selects this reader.
        EXPECT_EQ(read_unified_envelope(body), std::unexpected(expected)) << code;
        ScriptedBitget venue;
        // Two replies are queued because some codes are tried a second time on a classic path. For
        // the other codes the second reply is left unused.
        venue.rest->reply(400, body).reply(400, body);
        EXPECT_EQ(bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v3/account/assets", "", ""),
                  std::unexpected(expected)) << code;
        // These codes have a meaning on the v3 paths alone. The rest of the table, such as 429 or
        // 43001, is not tried on the classic path here.
        const bool unified_only = code.starts_with("25") || code == "40006" || code == "40008";
        if (unified_only) {
            // On a classic path the same body gives a plain exchange error: 25204 is NotFound on
            // v3 but stays code "25204" here.
            EXPECT_EQ(bitget_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v2/spot/account/assets", "", ""),
                      std::unexpected(ExchangeError::exchange(std::string(code), "the venue's reason"))) << code;
        }
    }
}

TEST(BitgetEnvelope, ASuccessHandsBackTheDataWhateverTheStatus) {
    EXPECT_EQ(read_envelope(R"({"code":"00000","msg":"success","requestTime":1,"data":[{"a":"1"}]})")->as_list().size(), 1u);
    // Data that is left out reads as null and is not an error, in the object form and in the array
    // form alike.
    EXPECT_TRUE(read_envelope(R"({"code":"00000"})")->is_null());
    EXPECT_TRUE(read_envelope(R"(["00000"])")->is_null());
    // In the array form the place decides the meaning: code first, message second, data third. An
    // empty message still has to be written when data follows.
    EXPECT_EQ(read_envelope(R"(["00000","",{"k":"v"}])")->kind(), model::BufferedValue::Kind::Object);
    ScriptedBitget venue;
    // Status 400 with a success code is a success; the status matters only when the envelope
    // cannot be read.
    venue.rest->reply(400, R"({"code":"00000","data":[]})");
    EXPECT_TRUE(bitget_public_request(*venue.adapter, "/x", ""));
}

TEST(BitgetLogin, TheMessageCarriesTheKeyPassphraseSecondsAndSignature) {
    const Credentials credentials = test_credentials();
    // The clock is in milliseconds but the login is signed and stamped in seconds: 1709622489012
    // becomes 1709622489, the rest cut off. The REST headers keep the full milliseconds, so the
    // two forms must not be swapped.
    const SecretString login = bitget_login_message(credentials, *credentials.passphrase, test_clock_ms);
    // The whole message is compared, so field order and spacing are fixed as well. The signature
    // is made over the seconds followed by GET/user/verify, with no body.
    EXPECT_EQ(login.view(), R"({"op":"login","args":[{"apiKey":"bg_7c1e9f04d2a84b6e","passphrase":"tarvex pass 1",)"
                            R"("timestamp":"1709622489","sign":")" + std::string(login_signature) + R"("}]})");
    // A quote or backslash in a key or passphrase stays inside its string.
    const Credentials odd(SecretString("k\"ey"), SecretString(api_secret), SecretString("p\\\",\"x\":\""));
    // This passphrase holds a backslash, quotes and a comma. Written without escapes it would end
    // its string early and add a field named x to the login.
    const SecretString escaped = bitget_login_message(odd, *odd.passphrase, test_clock_ms);
    // Only the start is compared, up to the passphrase, because escaping is the point here and the
    // signature is covered by the check above. The key k"ey must appear as k\"ey.
    EXPECT_TRUE(escaped.view().starts_with(R"({"op":"login","args":[{"apiKey":"k\"ey","passphrase":"p\\\",\"x\":\"",)"))
        << escaped.view();
}

}  // namespace bitget_signing_test
}  // namespace tarvex::exchanges::bitget
