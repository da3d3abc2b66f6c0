// The four requests against openssl-computed signatures, the nonce, the secret's Base64, and both
// reply envelopes with their error tables.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_signing_test {

using model::MarketKind;
using net::HttpMethod;
using namespace testing;

// K = the decoded secret in hex (secret_hex of the fixture). Spot API-Sign:
//   { printf '%s' "$PATH"; printf '%s' "$NONCE$BODY" | openssl dgst -sha256 -binary; } |
//     openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A
// Futures Authent:
//   printf '%s' "$POSTDATA$NONCE$SIGNED_PATH" | openssl dgst -sha256 -binary |
//     openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A
// /0/private/AddOrder, 1700000000000, the body of the first test below
constexpr std::string_view add_order_sign =
    "XAOoRZlzeMnq/snhTCnwTYdH66fBIo8DdTPEJCv/38r1Y3JWIysmbfebBog35c/KyheNiXNCTpGZioAXouVMXQ==";
// /0/private/BalanceEx, 1700000000000, nonce=1700000000000
constexpr std::string_view balance_sign =
    "UbGfKScUg+pz4JQLct7lue00KoqgToN4AQK/TvcTvPTmFriYdv1EB+0a+kVXleTy/IYLkDedCDC1Mw3cwSwKTQ==";
// orderIds=%5B%22a%5C%22b%22%5D, 1700000000000, /api/v3/orders/status
constexpr std::string_view status_authent =
    "7PClSRaYcmiG2eToXjclLyrVQvzsGkjcZDxAPoUv5C0PpODVCXhrArXf0Y3UD6NHKEKq4xRm7iowEDHG7+MxCA==";
// (no post data), 1700000000001, /api/v3/openorders
constexpr std::string_view open_orders_authent =
    "AwP9y7if0Mo2VTc6Bmlx4iuQ4OEL6wix4B2BYhktSqZnuzXFi7oGTXAngswzh4Nl+cs4xpeygzxbLxhnjgsFUg==";
// (no post data), 1700000000000, /other/path
constexpr std::string_view unprefixed_authent =
    "LZHaJAOqUQUSQz6j7LV0j08lBjBRzWoA9AJxU03H0XEfvTJSPqsiXH1YwHJmsWfjPf1W8l6C8ZUCGT6kz4LFow==";

// The expected headers of a signed Spot request, where just the signature differs between tests.
// The lists are compared whole, so order and count matter as well as the values.
net::HeaderList form_headers(std::string_view sign) {
    return {{"API-Key", std::string(api_key)}, {"API-Sign", std::string(sign)},
            {"Content-Type", "application/x-www-form-urlencoded"}};
}

// Checks the exact bytes sent, because the signature covers the body as written: a changed field
// order or escape would need a new openssl value.
TEST(KrakenSigning, ASpotPostSignsTheNonceAndTheEscapedBodyAfterThePath) {
    ScriptedKraken venue;
    venue.reply(spot_result(R"({"txid":["X"]})"));
    // No nonce is passed in, as the request function puts it first in the body. The client id "c
    // 1/x" holds a space and a slash to exercise the escaping.
    const FormFields fields{{"pair", "XBTUSD"}, {"type", "sell"},         {"ordertype", "limit"},     {"volume", "0.5"},
                            {"price", "30000.1"}, {"timeinforce", "IOC"}, {"cl_ord_id", "c 1/x"}};
    auto result = kraken_signed_request(*venue.adapter, "/0/private/AddOrder", fields);
    ASSERT_TRUE(result);
    // The caller gets the content of "result", with the envelope around it removed.
    EXPECT_EQ(compact_json(*result), R"({"txid":["X"]})");
    const net::HttpRequest& sent = venue.sent();
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://spot.rest.test/0/private/AddOrder");
    // The space becomes %20, not a plus sign, and the slash %2F, while the dots in the numbers
    // stay. The nonce counts twice in the signature: once alone before the body, and once as the
    // body's first field.
    EXPECT_EQ(sent.body, "nonce=1700000000000&pair=XBTUSD&type=sell&ordertype=limit&volume=0.5&price=30000.1&"
                         "timeinforce=IOC&cl_ord_id=c%201%2Fx");
    EXPECT_EQ(sent.headers, form_headers(add_order_sign));

    venue.reply(spot_result("{}"));
    // With no fields the body is the nonce alone, with no trailing ampersand.
    ASSERT_TRUE(kraken_signed_request(*venue.adapter, "/0/private/BalanceEx", {}));
    // The clock has not moved: the next nonce is the last one + 1.
    EXPECT_EQ(venue.sent(1).body, "nonce=1700000000001");
}

// The nonce is the larger of the clock and the last nonce plus one. A repeated or smaller nonce
// would break the rising order that the counter exists to keep.
TEST(KrakenSigning, NoncesRiseWithinAMillisecondAndWhenTheClockStepsBack) {
    ScriptedKraken venue;
    // Readings and results, in order: 1700000000000 gives itself; the same reading again gives
    // ...001; five seconds earlier gives ...002, the last plus one; ten milliseconds after the
    // start gives ...010, as the clock is ahead again.
    for (uint64_t now : {test_clock_ms, test_clock_ms, test_clock_ms - 5'000, test_clock_ms + 10}) {
        *venue.clock = now;
        venue.reply(spot_result("{}"));
        ASSERT_TRUE(kraken_signed_request(*venue.adapter, "/0/private/BalanceEx", {}));
    }
    // The Futures requests take theirs from the same counter.
    ScriptedKraken futures(MarketKind::UsdMFutures);
    // This adapter is a separate object with its own count, so its first nonce is again
    // 1700000000000 and its second ...001.
    futures.reply(R"({"result":"success"})").reply(R"({"result":"success"})");
    ASSERT_TRUE(kraken_futures_signed_request(*futures.adapter, HttpMethod::Get, "/derivatives/api/v3/openorders", {}));
    ASSERT_TRUE(kraken_futures_signed_request(*futures.adapter, HttpMethod::Get, "/derivatives/api/v3/openorders", {}));
    std::vector<std::string> bodies;
    // The body is optional. Dereferencing it is valid here because signed Spot requests are posts
    // that carry at least the nonce.
    for (const auto& request : venue.rest->sent) bodies.push_back(*request.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"nonce=1700000000000", "nonce=1700000000001", "nonce=1700000000002",
                                                "nonce=1700000000010"}));
    // Futures requests send the nonce as a header, at index 1 after the key, and not in the body.
    EXPECT_EQ(futures.sent(1).headers.at(1), (std::pair<std::string, std::string>{"Nonce", "1700000000001"}));
    // Called without an index, sent() gives the first request. Its nonce is 1700000000000, the one
    // balance_sign was computed with.
    EXPECT_EQ(venue.sent().headers, form_headers(balance_sign));
}

// The URL keeps the full path while the signature drops the "/derivatives" prefix, so the two are
// checked apart: the path through the URL, the signed form through the Authent value.
TEST(KrakenSigning, FuturesCallsSignThePostDataTheNonceAndThePathWithoutDerivatives) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    // Replies are queued and handed out in order, one per request.
    venue.reply(R"({"result":"success"})").reply(R"({"result":"success"})");
    // A JSON list holding a text with a quote: JSON escapes first, then the form's percent-encoding.
    ASSERT_TRUE(kraken_futures_signed_request(*venue.adapter, HttpMethod::Post, "/derivatives/api/v3/orders/status",
                                              {{"orderIds", R"(["a\"b"])"}}));
    ASSERT_TRUE(kraken_futures_signed_request(*venue.adapter, HttpMethod::Get, "/derivatives/api/v3/openorders", {}));

    const net::HttpRequest& post = venue.sent(0);
    EXPECT_EQ(post.url, "https://futures.rest.test/derivatives/api/v3/orders/status");
    // Traced by character: [ is %5B, the quote %22, the letter a, the backslash %5C, the escaped
    // quote %22, the letter b, the closing quote %22 and ] %5D. The signature covers this encoded
    // form, not the raw JSON.
    EXPECT_EQ(post.body, "orderIds=%5B%22a%5C%22b%22%5D");
    EXPECT_EQ(post.headers, (net::HeaderList{{"APIKey", std::string(api_key)},
                                             {"Nonce", "1700000000000"},
                                             {"Authent", std::string(status_authent)},
                                             {"Content-Type", "application/x-www-form-urlencoded"}}));
    // Without fields the post data is empty, so the signed text is just the nonce followed by the
    // shortened path.
    const net::HttpRequest& get = venue.sent(1);
    EXPECT_EQ(get.url, "https://futures.rest.test/derivatives/api/v3/openorders");
    EXPECT_FALSE(get.body);
    // No Content-Type here, since there is no body to describe.
    EXPECT_EQ(get.headers, (net::HeaderList{{"APIKey", std::string(api_key)},
                                            {"Nonce", "1700000000001"},
                                            {"Authent", std::string(open_orders_authent)}}));
    // A path without the prefix is signed whole.
    ScriptedKraken fresh(MarketKind::UsdMFutures);
    // A new adapter restarts the nonce at 1700000000000, which the precomputed signature needs.
    // Reusing the one above would sign with ...002.
    fresh.reply(R"({"result":"success"})");
    ASSERT_TRUE(kraken_futures_signed_request(*fresh.adapter, HttpMethod::Get, "/other/path", {}));
    EXPECT_EQ(fresh.sent().headers.at(2).second, unprefixed_authent);

    // A GET with fields carries them as its query, and no body.
    ScriptedKraken query(MarketKind::UsdMFutures);
    query.reply(R"({"result":"success"})");
    ASSERT_TRUE(kraken_futures_signed_request(*query.adapter, HttpMethod::Get, "/derivatives/api/v3/x", {{"a", "b c"}}));
    // The query gets the same percent-encoding as a form body: the space in "b c" becomes %20.
    EXPECT_EQ(query.sent().url, "https://futures.rest.test/derivatives/api/v3/x?a=b%20c");
    EXPECT_FALSE(query.sent().body);
}

TEST(KrakenSigning, TheSecretMustBeCanonicalBase64AndMayBePadded) {
    const std::string message = "message";
    auto plain = kraken_sign(api_secret, message);
    ASSERT_TRUE(plain);
    // HMAC-SHA512 gives 64 bytes. Base64 writes each started group of three bytes as four
    // characters: 22 groups, 88 characters.
    EXPECT_EQ(plain->size(), 88u);
    // The trimming must know more than ASCII: U+2003 is a Unicode space of several bytes in UTF-8.
    auto padded = kraken_sign("\t " + std::string(api_secret) + "\u2003\n", message);
    ASSERT_TRUE(padded);
    EXPECT_EQ(plain->view(), padded->view());
    const model::ExchangeError invalid = model::ExchangeError::invalid_credentials("api secret must be valid base64");
    // Four ways to fail: the closing = is missing; a * is outside the alphabet; the last letter l
    // (37, binary 100101) sets bits that one = requires to be zero, where k (36, 100100) does not;
    // and the hyphen belongs to the URL-safe alphabet. Accepting the third would let two spellings
    // mean the same secret.
    for (std::string_view secret : {"a3Raf1NdFOAyu4Rgh8XupqY2IUKuDvW6LOT3AKl", "a3Jha2VuLXRlc3Qtc2VjcmV0LTAxMjM0NTY3OD*=",
                                    "a3Jha2VuLXRlc3Qtc2VjcmV0LTAxMjM0NTY3ODl=", "a3Jh-2Vu"})
        EXPECT_EQ(failure_of(kraken_sign(secret, message)), invalid) << secret;

    // The nonce is taken before the secret is found wanting, and nothing is sent.
    ScriptedKraken venue(MarketKind::Spot, Credentials(SecretString(api_key), SecretString("not base64!")));
    EXPECT_EQ(failure_of(kraken_signed_request(*venue.adapter, "/0/private/BalanceEx", {})), invalid);
    // The counter moved although signing failed, so the next request on this adapter would start
    // from ...001.
    EXPECT_EQ(KrakenAdapterAccess::last_nonce(*venue.adapter), test_clock_ms);
    EXPECT_TRUE(venue.rest->sent.empty());
}

// Fixes the order of the checks: market first, then credentials, then the nonce.
TEST(KrakenSigning, MarketThenCredentialsAreCheckedBeforeAnythingIsSent) {
    // Neither interface serves these two markets, so the signed and the public functions of both
    // must refuse them.
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        // Credentials are left out too. An Exchange error rather than one about credentials then
        // proves that the market was looked at first.
        ScriptedKraken refused(market, std::nullopt);
        const auto error = failure_of(kraken_signed_request(*refused.adapter, "/0/private/BalanceEx", {}));
        EXPECT_TRUE(error.is<model::ExchangeError::Exchange>()) << error.to_string();
        EXPECT_FALSE(kraken_futures_signed_request(*refused.adapter, HttpMethod::Get, "/x", {}));
        EXPECT_FALSE(kraken_public_get(*refused.adapter, "/0/public/Time", ""));
        EXPECT_FALSE(kraken_futures_public_get(*refused.adapter, "/x", ""));
        EXPECT_TRUE(refused.rest->sent.empty());
    }
    // Here the market is right, so the missing credentials are what stops the request.
    ScriptedKraken anonymous(MarketKind::UsdMFutures, std::nullopt);
    EXPECT_EQ(failure_of(kraken_futures_signed_request(*anonymous.adapter, HttpMethod::Get, "/x", {})),
              model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    // Still zero: absent credentials end the call before a nonce is taken, unlike a malformed
    // secret, which is found later.
    EXPECT_EQ(KrakenAdapterAccess::last_nonce(*anonymous.adapter), 0u);
}

// The interfaces differ on an empty query: Spot still writes the question mark, Futures leaves it
// out.
TEST(KrakenSigning, PublicGetsWriteTheirQueryMarks) {
    ScriptedKraken spot;
    spot.reply(spot_result("{}")).reply(spot_result("{}"));
    ASSERT_TRUE(kraken_public_get(*spot.adapter, "/0/public/Time", ""));
    ASSERT_TRUE(kraken_public_get(*spot.adapter, "/0/public/Ticker", "pair=XBTUSD"));
    EXPECT_EQ(spot.sent(0).url, "https://spot.rest.test/0/public/Time?");
    EXPECT_EQ(spot.sent(1).url, "https://spot.rest.test/0/public/Ticker?pair=XBTUSD");
    // Public requests must carry neither key nor signature, so the header list is empty.
    EXPECT_TRUE(spot.sent(0).headers.empty());
    EXPECT_FALSE(spot.sent(0).body);

    ScriptedKraken futures(MarketKind::UsdMFutures);
    futures.reply("{}").reply("{}");
    ASSERT_TRUE(kraken_futures_public_get(*futures.adapter, "/derivatives/api/v3/tickers", ""));
    ASSERT_TRUE(kraken_futures_public_get(*futures.adapter, "/derivatives/api/v3/orderbook", "symbol=PF_XBTUSD"));
    EXPECT_EQ(futures.sent(0).url, "https://futures.rest.test/derivatives/api/v3/tickers");
    EXPECT_EQ(futures.sent(1).url, "https://futures.rest.test/derivatives/api/v3/orderbook?symbol=PF_XBTUSD");
}

TEST(KrakenSigning, TheSpotErrorTableAndEnvelope) {
    struct Case {
        std::string_view body;
        // A plain string literal in the table stands for success, std::unexpected for an error.
        std::expected<std::string, model::ExchangeError> outcome;  // the compact result, or the error
    };
    // The rows also fix the precedence. An error text wins over a "result" beside it, and the
    // first text decides when there are several. An entry that is not text, such as 5, does not
    // count as an error, nor does a missing "error" list. With no error, a missing "result" is
    // itself a failure, also for a list like [1]. Rate limits have no delay here, because this
    // function sees the body and not the headers.
    const Case cases[] = {
        {R"({"error":["EOrder:Insufficient funds"]})", std::unexpected(model::ExchangeError::insufficient_balance())},
        {R"({"error":["EGeneral:Permission denied"],"result":{}})",
         std::unexpected(model::ExchangeError::authentication_failed("EGeneral:Permission denied"))},
        {R"({"error":["EAPI:Invalid key"]})", std::unexpected(model::ExchangeError::authentication_failed("EAPI:Invalid key"))},
        {R"({"error":["EAPI:Invalid signature"]})", std::unexpected(model::ExchangeError::authentication_failed("EAPI:Invalid signature"))},
        {R"({"error":["EAPI:Invalid nonce"]})", std::unexpected(model::ExchangeError::authentication_failed("EAPI:Invalid nonce"))},
        {R"({"error":["EAPI:Rate limit exceeded"]})", std::unexpected(model::ExchangeError::rate_limited())},
        {R"({"error":["EOrder:Unknown order"]})", std::unexpected(model::ExchangeError::not_found("EOrder:Unknown order"))},
        {R"({"error":["EQuery:Unknown asset pair"]})", std::unexpected(model::ExchangeError::invalid_symbol("EQuery:Unknown asset pair"))},
        {R"({"error":["EGeneral:Invalid arguments","x"]})",
         std::unexpected(model::ExchangeError::exchange("kraken", "EGeneral:Invalid arguments"))},
        {R"({"error":[],"result":{}})", "{}"},
        {R"({"error":[5],"result":[1]})", "[1]"},
        {R"({"result":{"b":1,"a":2}})", R"({"a":2,"b":1})"},
        {R"({"error":[]})", std::unexpected(model::ExchangeError::deserialization("missing result"))},
        {R"({})", std::unexpected(model::ExchangeError::deserialization("missing result"))},
        {R"([1])", std::unexpected(model::ExchangeError::deserialization("missing result"))},
    };
    for (const Case& c : cases) {
        auto read = kraken_error(c.body, KrakenInterface::Spot);
        if (c.outcome) {
            ASSERT_TRUE(read) << c.body;
            // Compared in compact form, in which keys come out sorted: {"b":1,"a":2} reads
            // {"a":2,"b":1}.
            EXPECT_EQ(compact_json(*read), *c.outcome) << c.body;
        } else {
            EXPECT_EQ(failure_of(read), c.outcome.error()) << c.body;
        }
    }
    // Text that is not JSON fails in the reader, before the envelope is looked at. The type alone
    // is checked, as the wording is the reader's.
    EXPECT_TRUE(failure_of(kraken_error("{", KrakenInterface::Spot)).is<model::ExchangeError::Deserialization>());
}

TEST(KrakenSigning, TheFuturesErrorTableAndEnvelope) {
    // The last row shows the fallback: a code without an entry becomes a general exchange error
    // under the name "kraken-futures". A nonce problem therefore lands there, while Spot reports
    // its own as failed authentication.
    const std::pair<std::string_view, model::ExchangeError> errors[] = {
        {"insufficientFunds", model::ExchangeError::insufficient_balance()},
        {"insufficientAvailableFunds", model::ExchangeError::insufficient_balance()},
        {"orderNotFound", model::ExchangeError::not_found("orderNotFound")},
        {"notFound", model::ExchangeError::not_found("notFound")},
        {"invalidUnit", model::ExchangeError::invalid_symbol("invalidUnit")},
        {"invalidArgument", model::ExchangeError::invalid_symbol("invalidArgument")},
        {"marketSuspended", model::ExchangeError::invalid_symbol("marketSuspended")},
        {"invalidAccount", model::ExchangeError::authentication_failed("invalidAccount")},
        {"authenticationError", model::ExchangeError::authentication_failed("authenticationError")},
        {"apiLimitExceeded", model::ExchangeError::rate_limited()},
        {"nonceBelowThreshold", model::ExchangeError::exchange("kraken-futures", "nonceBelowThreshold")},
    };
    for (const auto& [code, error] : errors) {
        const std::string body = R"({"result":"error","error":")" + std::string(code) + R"("})";
        EXPECT_EQ(failure_of(kraken_error(body, KrakenInterface::Futures)), error) << code;
    }
    // An error reply that gives no code still has to fail, with a fixed text in its place.
    EXPECT_EQ(failure_of(kraken_error(R"({"result":"error"})", KrakenInterface::Futures)),
              model::ExchangeError::exchange("kraken-futures", "unknown error"));
    // Anything but a "result" of "error" is the reply itself, a missing "result" included.
    for (std::string_view body : {R"({"result":"success","x":1})", R"({"x":1})", "[]", "3"}) {
        auto read = kraken_error(body, KrakenInterface::Futures);
        ASSERT_TRUE(read) << body;
    }
}

TEST(KrakenSigning, RateLimitsTakeTheirDelayAndUnreadableBodiesTheirStatus) {
    ScriptedKraken spot;
    // Three replies for the three calls below, in this order. The header name is lower-case here
    // and capitalised in the Futures case, so the lookup must ignore case.
    spot.reply(R"({"error":["EAPI:Rate limit exceeded"]})", 429, {{"retry-after", "2"}});
    spot.reply("<html>bad gateway</html>", 502);
    spot.reply("<html>", 200);
    EXPECT_EQ(failure_of(kraken_signed_request(*spot.adapter, "/0/private/BalanceEx", {})),
              model::ExchangeError::rate_limited(net::Duration::from_secs(2)));
    // The body cannot be read, so the status becomes the error's code and the body its text.
    EXPECT_EQ(failure_of(kraken_public_get(*spot.adapter, "/0/public/Time", "")),
              model::ExchangeError::exchange("502", "<html>bad gateway</html>"));
    // With status 200 there is no failing status to report. The reader's error is kept, with an
    // excerpt of the body added.
    const auto excerpt = failure_of(kraken_public_get(*spot.adapter, "/0/public/Time", ""));
    ASSERT_TRUE(excerpt.is<model::ExchangeError::Deserialization>());
    EXPECT_NE(excerpt.get_if<model::ExchangeError::Deserialization>()->text.find("(body: <html>)"), std::string::npos);

    ScriptedKraken futures(MarketKind::UsdMFutures);
    // The delay may be a fraction: 1.5 seconds must arrive as 1500 milliseconds, not be rounded to
    // whole seconds.
    futures.reply(R"({"result":"error","error":"apiLimitExceeded"})", 429, {{"Retry-After", "1.5"}});
    futures.reply("<html>bad gateway</html>", 502);
    // The same status and code without the header, so the error must carry no delay.
    futures.reply(R"({"result":"error","error":"apiLimitExceeded"})", 429);
    EXPECT_EQ(failure_of(kraken_futures_signed_request(*futures.adapter, HttpMethod::Get, "/x", {})),
              model::ExchangeError::rate_limited(net::Duration::from_millis(1500)));
    // No status step on the Futures side: the reader's own failure.
    const auto plain = failure_of(kraken_futures_public_get(*futures.adapter, "/x", ""));
    EXPECT_TRUE(plain.is<model::ExchangeError::Deserialization>()) << plain.to_string();
    EXPECT_EQ(failure_of(kraken_futures_public_get(*futures.adapter, "/x", "")), model::ExchangeError::rate_limited());
    // Transport failures pass unchanged.
    futures.rest->fail(model::ExchangeError::network("down"));
    EXPECT_EQ(failure_of(kraken_futures_public_get(*futures.adapter, "/x", "")), model::ExchangeError::network("down"));
}

TEST(KrakenSigning, DecimalFieldsAndErrorTextsHoldNoSecret) {
    // Figures may come as JSON numbers or as texts, so one field of each kind is read, and a
    // boolean as the kind to refuse.
    auto object = read_document(R"({"n":1.5,"t":"2.25","x":true})");
    ASSERT_TRUE(object);
    EXPECT_EQ(*kraken_decimal_field(*object, "n"), dec("1.5"));
    EXPECT_EQ(*kraken_decimal_field(*object, "t"), dec("2.25"));
    EXPECT_EQ(failure_of(kraken_decimal_field(*object, "x")), model::ExchangeError::deserialization("not a number: true"));
    EXPECT_EQ(failure_of(kraken_decimal_field(*object, "y")), model::ExchangeError::deserialization("missing field \"y\""));
    // A list has no named fields and is reported just like an object that lacks the field.
    EXPECT_EQ(failure_of(kraken_decimal_field(model::BufferedValue::list({}), "y")),
              model::ExchangeError::deserialization("missing field \"y\""));

    ScriptedKraken venue;
    venue.reply(R"({"error":["EAPI:Invalid key"]})");
    // The error comes back after the request was signed, when both the secret and the signature
    // had been in use, so either could have reached its text.
    const std::string shown = failure_of(kraken_signed_request(*venue.adapter, "/0/private/BalanceEx", {})).to_string();
    EXPECT_EQ(shown.find(api_secret), std::string::npos);
    // Header 1 is API-Sign, the signature actually sent.
    EXPECT_EQ(shown.find(venue.sent().headers.at(1).second), std::string::npos);
}

}  // namespace kraken_signing_test
}  // namespace tarvex::exchanges::kraken
