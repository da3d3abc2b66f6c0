// The signed and the unsigned request byte for byte, the signature against vectors made with
// openssl, and the reply envelope with its code table.
#include "bybit/fixture.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_signing_test {

using model::MarketKind;
using namespace testing;
using Headers = net::HeaderList;

// printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000category=spot&symbol=BTCUSDT' |
//   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
constexpr std::string_view get_signature = "8243277123931d907b0a5a59d0326662394a859167c003425ab337a21caec25f";
// printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000{"category":"spot","orderId":"1","symbol":"BTCUSDT"}' |
//   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
constexpr std::string_view post_signature = "c53435666c5a606017f0bd5a1f30d619bfc1b2b4b34956a22141d185f4ec0596";

// The lists are compared in order, and later tests read the key at index 0 and the signature at
// index 3. The timestamp and the window are part of the text signed for both openssl vectors, so
// changing either here means making new signatures.
Headers signed_headers(std::string_view signature) {
    return {{"X-BAPI-API-KEY", std::string(api_key)},
            {"X-BAPI-TIMESTAMP", "1658385579423"},
            {"X-BAPI-RECV-WINDOW", "5000"},
            {"X-BAPI-SIGN", std::string(signature)}};
}

TEST(BybitSigning, ASignedGetSignsItsQueryAndCarriesNoBody) {
    ScriptedBybit venue;
    venue.ok(R"({"list":[]})");
    ASSERT_TRUE(venue.adapter->open_orders(btc_usdt));
    const net::HttpRequest& sent = venue.last();
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://rest.test/v5/order/realtime?category=spot&symbol=BTCUSDT");
    // The signed text is timestamp, key, window and query joined without separators. The query is
    // signed exactly as the URL carries it, so a new order of its parameters gives another
    // signature.
    EXPECT_EQ(sent.headers, signed_headers(get_signature));
    // The body is absent, which differs from a body that is present and empty.
    EXPECT_FALSE(sent.body);
}

TEST(BybitSigning, ASignedPostSignsItsBodyAndNamesItsTypeFifth) {
    ScriptedBybit venue;
    venue.ok(R"({"orderId":"1","orderLinkId":""})");
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usdt, "1"));
    const net::HttpRequest& sent = venue.last();
    EXPECT_EQ(sent.method, net::HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://rest.test/v5/order/cancel");
    Headers headers = signed_headers(post_signature);
    // Added after the four signing headers and not part of the signed text.
    headers.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(sent.headers, headers);
    // These are the bytes the signature covers, so another key order or added spacing in the body
    // would no longer match post_signature.
    EXPECT_EQ(sent.body, R"({"category":"spot","orderId":"1","symbol":"BTCUSDT"})");
}

TEST(BybitSigning, AQueryBesideABodyGoesInTheUrlWhileOnlyTheBodyIsSigned) {
    ScriptedBybit venue;
    // A null result under a success code is still a value, so the request below succeeds.
    venue.ok("null");
    ASSERT_TRUE(bybit_signed_request(*venue.adapter, net::HttpMethod::Post, "/v5/order/cancel", "category=spot&symbol=BTCUSDT",
                                     R"({"category":"spot","orderId":"1","symbol":"BTCUSDT"})"));
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/order/cancel?category=spot&symbol=BTCUSDT");
    // The same signature as for the cancel request without a query, which shows that the query is
    // left out of the signed text.
    EXPECT_EQ(venue.last().headers.at(3).second, post_signature);
    // Without query or body an empty text is signed, and the URL has no "?".
    venue.ok("null");
    ASSERT_TRUE(bybit_signed_request(*venue.adapter, net::HttpMethod::Get, "/v5/x", "", ""));
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/x");
    // No openssl vector exists for this case, so the expected signature is computed here over
    // timestamp, key and window with nothing after them.
    EXPECT_EQ(venue.last().headers.at(3).second,
              hex_encode(digest_bytes(hmac_sha256(api_secret, "1658385579423" + std::string(api_key) + "5000"))));
}

TEST(BybitSigning, AnUnsignedGetEndsItsUrlWithTheMarkEvenWithoutAQuery) {
    ScriptedBybit venue;
    venue.ok("[1]");
    auto result = bybit_public_request(*venue.adapter, "/v5/market/time", "");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->as_list().size(), 1u);
    // The signed request leaves the mark out when its query is empty, so the two kinds of request
    // do not build their URLs alike.
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/market/time?");
    // This adapter holds credentials, yet a public request carries none of them.
    EXPECT_TRUE(venue.last().headers.empty());
    EXPECT_FALSE(venue.last().body);
}

TEST(BybitSigning, AnAdapterWithoutCredentialsSendsNothingSigned) {
    ScriptedBybit venue(config_for(MarketKind::Spot), std::nullopt);
    const model::ExchangeError refusal = model::ExchangeError::invalid_credentials("signed endpoint requires credentials");
    EXPECT_EQ(failure_of(venue.adapter->balances()), refusal);
    EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usdt, "1")), refusal);
    // Both the GET and the POST are refused before anything reaches the transport.
    EXPECT_TRUE(venue.rest->sent.empty());
    // Empty credentials are present: the request goes out under the empty key.
    ScriptedBybit empty(config_for(MarketKind::Spot), Credentials{});
    // Code 10003 has no error kind of its own, so it comes back as an Exchange error with the code
    // as text, even under status 401.
    empty.rest->reply(401, R"({"retCode":10003,"retMsg":"API key is invalid."})");
    EXPECT_EQ(failure_of(empty.adapter->balances()), model::ExchangeError::exchange("10003", "API key is invalid."));
    EXPECT_EQ(empty.last().headers.at(0), (std::pair<std::string, std::string>{"X-BAPI-API-KEY", ""}));
}

TEST(BybitSigning, RepliesMapByTheirCodeWhateverTheStatus) {
    struct Case {
        uint16_t status;
        std::string body;
        Headers headers;
        model::ExchangeError error;
    };
    // The result {} is one that neither ticker nor balances can read, so the expected errors also
    // show that the code is judged before the result. The message goes in unescaped and must hold
    // no quotes.
    const auto code = [](int code, std::string_view message) {
        return R"({"retCode":)" + std::to_string(code) + R"(,"retMsg":")" + std::string(message) + R"(","result":{}})";
    };
    // Retry-After is found in either case, trimmed and read as seconds with a fraction: " 2 "
    // gives 2 s and "0.5" gives 500 ms, while "soon" leaves the limit without a wait. In the
    // unreadable replies the column counts from 1: {"retCode":0} fills 13 columns, so the stray x
    // is at 14. The last row shows the body cut to 512 bytes and an ellipsis, though its column,
    // 601, still counts the whole body.
    const std::vector<Case> cases = {
        {403, code(10004, "error sign!"), {}, model::ExchangeError::authentication_failed("error sign!")},
        {200, code(10004, "error sign!"), {}, model::ExchangeError::authentication_failed("error sign!")},
        {200, code(10001, "params error"), {}, model::ExchangeError::authentication_failed("params error")},
        {200, code(10005, "permission denied"), {}, model::ExchangeError::authentication_failed("permission denied")},
        {200, code(33004, "api key expired"), {}, model::ExchangeError::authentication_failed("api key expired")},
        {429, code(10006, "too many visits"), {{"Retry-After", " 2 "}},
         model::ExchangeError::rate_limited(model::Duration::from_secs(2))},
        {200, code(10006, "too many visits"), {}, model::ExchangeError::rate_limited()},
        {200, code(10018, "ip limited"), {{"retry-after", "0.5"}}, model::ExchangeError::rate_limited(model::Duration::from_millis(500))},
        {200, code(10018, "ip limited"), {{"retry-after", "soon"}}, model::ExchangeError::rate_limited()},
        {200, code(110004, "wallet low"), {}, model::ExchangeError::insufficient_balance()},
        {200, code(110007, "not enough"), {}, model::ExchangeError::insufficient_balance()},
        {200, code(170131, "balance"), {}, model::ExchangeError::insufficient_balance()},
        {200, code(110001, "order not exists"), {}, model::ExchangeError::not_found("order not exists")},
        {200, code(170213, "order does not exist."), {}, model::ExchangeError::not_found("order does not exist.")},
        {200, code(10002, "req timestamp expired"), {}, model::ExchangeError::exchange("10002", "req timestamp expired")},
        {400, code(-1, "odd"), {}, model::ExchangeError::exchange("-1", "odd")},
        {200, R"({"retCode":10002})", {}, model::ExchangeError::exchange("10002", "")},
        // Not an envelope: a 2xx reply keeps the reader's text and shows the body, others show it whole.
        {200, "{}", {}, model::ExchangeError::deserialization("missing field `retCode` at line 1 column 2 (body: {})")},
        {502, "<html>Bad Gateway</html>", {}, model::ExchangeError::exchange("502", "<html>Bad Gateway</html>")},
        {200, "[]", {}, model::ExchangeError::deserialization(
                            "invalid length 0, expected struct Envelope with 3 elements at line 1 column 2 (body: [])")},
        {200, R"({"retCode":0}x)", {}, model::ExchangeError::deserialization(
                                           R"(trailing characters at line 1 column 14 (body: {"retCode":0}x))")},
        {200, R"({"retCode":1,"retCode":2})", {}, model::ExchangeError::deserialization(
                                                      R"(duplicate field `retCode` at line 1 column 22 (body: {"retCode":1,"retCode":2}))")},
        {200, R"({"retCode":"0"})", {}, model::ExchangeError::deserialization(
                                          R"(invalid type: string "0", expected i64 at line 1 column 14 (body: {"retCode":"0"}))")},
        {200, std::string(600, ' ') + "x", {},
         model::ExchangeError::deserialization("expected value at line 1 column 601 (body: " + std::string(512, ' ') +
                                        "\xE2\x80\xA6)")},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        // One queued reply serves one call, so it is queued again for the second. The ticker goes
        // through the unsigned request and the balances through the signed one, and both must map
        // the reply alike.
        venue.rest->reply(c.status, c.body, c.headers);
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usdt)), c.error) << c.body;
        venue.rest->reply(c.status, c.body, c.headers);
        EXPECT_EQ(failure_of(venue.adapter->balances()), c.error) << c.body;
    }
    // The wait is printed in seconds with one decimal.
    EXPECT_EQ(model::ExchangeError::rate_limited(model::Duration::from_secs(2)).to_string(), "rate limited (retry after 2.0s)");
    // A transport failure comes back unchanged.
    ScriptedBybit offline;
    // No reply arrives here, so there is neither a status nor a code to map.
    offline.rest->fail(model::ExchangeError::timeout());
    EXPECT_EQ(failure_of(offline.adapter->ticker(btc_usdt)), model::ExchangeError::timeout());
}

TEST(BybitSigning, TheEnvelopeReadsBothFormsAndDefaultsItsResult) {
    // A missing result reads as null and is no failure.
    EXPECT_TRUE(bybit_read_envelope(R"({"retCode":0})")->is_null());
    // In the array form the places are code, message and result. The last two may be left out, but
    // the code may not: the table above refuses [].
    EXPECT_TRUE(bybit_read_envelope(R"([0])")->is_null());
    EXPECT_EQ(bybit_read_envelope(R"([0,"OK",{"a":1}])")->kind(), model::BufferedValue::Kind::Object);
    // The code table applies inside this reader, so a caller gets the mapped error and not the raw
    // code.
    EXPECT_EQ(failure_of(bybit_read_envelope(R"([10004,"bad"])")), model::ExchangeError::authentication_failed("bad"));
    // A missing retMsg reads as empty text, but an explicit null is refused. Column 26 is where
    // that null ends. The body is not appended here, as it is when the reply comes through a
    // request.
    EXPECT_EQ(failure_of(bybit_read_envelope(R"({"retCode":0,"retMsg":null})")),
              model::ExchangeError::deserialization("invalid type: null, expected a string at line 1 column 26"));
    // A success is a success whatever the status.
    ScriptedBybit venue;
    // Code 0 outweighs the status 500, just as an error code outweighs a status 200 in the table.
    venue.rest->reply(500, envelope(R"({"list":[]})"));
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt)->size(), 0u);
}

}  // namespace bybit_signing_test
}  // namespace tarvex::exchanges::bybit
