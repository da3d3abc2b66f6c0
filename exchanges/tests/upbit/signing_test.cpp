// Signed requests: tokens equal to the openssl vectors for a GET without parameters, a POST's
// JSON body and a DELETE; the hashes of the venue's own texts; values hashed as they are and sent
// encoded; the nonce's growth; the order of the market and credentials checks; and the mapping of
// the venue's error replies, rule by rule.
#include "upbit/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/digests.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_signing_test {

using model::MarketKind;
using net::HttpMethod;
using namespace testing;

using Headers = net::HeaderList;

// Lowercase hex of the digest, the form the query_hash claim takes. It gives the expected hash for
// texts that have no stored vector.
std::string sha512_hex(std::string_view text) { return hex_encode(digest_bytes(sha512(text))); }

// The token can be compared with a fixed vector because a new ScriptedUpbit takes test_clock_ms as
// its first nonce. A second signed call on the same adapter would take another nonce and no longer
// match plain_token.
TEST(UpbitSigning, AGetWithoutParametersSignsOnlyTheKeyAndNonceAndSendsNoQuery) {
    ScriptedUpbit venue;
    venue.reply("[]");
    ASSERT_TRUE(venue.adapter->balances());
    const net::HttpRequest& sent = venue.last_sent();
    EXPECT_EQ(sent.method, HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://api.upbit.test/v1/accounts");
    // The whole header list is compared, so a stray Content-Type on a request without a body would
    // fail here too.
    EXPECT_EQ(sent.headers, (Headers{{"Authorization", bearer(plain_token)}}));
    EXPECT_FALSE(sent.body);
}

TEST(UpbitSigning, APostSendsAJsonBodyAndHashesItsMembersInTheirOrder) {
    ScriptedUpbit venue;
    venue.reply(order_reply);
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    // The trailing zeros are there on purpose: "1.500" has to leave as "1.5", in the body below
    // and in the text hashed into limit_token.
    limit.quantity = dec("1.500");
    limit.price = dec("100");
    ASSERT_TRUE(venue.adapter->place_order(limit));
    const net::HttpRequest& sent = venue.last_sent();
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://api.upbit.test/v1/orders");
    EXPECT_EQ(sent.headers, (Headers{{"Authorization", bearer(limit_token)},
                                     {"Content-Type", "application/json; charset=utf-8"}}));
    // The member order is part of the contract, since the hash joins the members in the order they
    // stand. The side was not set above, so "bid" is what a default OrderRequest sends.
    EXPECT_EQ(sent.body,
              std::optional<std::string>(R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1.5","price":"100"})"));
}

TEST(UpbitSigning, ADeleteAndAGetOfOneParameterKeepTheirQueryAndHashTheSameText) {
    ScriptedUpbit cancel;
    cancel.reply(order_reply);
    ASSERT_TRUE(cancel.adapter->cancel_order(btc_krw, order_uuid));
    // The cancel carries its query in the URL, as a GET does, and no body: the venue refuses one.
    EXPECT_EQ(cancel.last_sent().method, HttpMethod::Delete);
    EXPECT_EQ(cancel.last_sent().url, "https://api.upbit.test/v1/order?uuid=" + std::string(order_uuid));
    EXPECT_EQ(cancel.last_sent().headers, (Headers{{"Authorization", bearer(uuid_token)}}));
    EXPECT_FALSE(cancel.last_sent().body);
    // Reads the claim back out of the token that was sent, so a wrong hash shows by itself and not
    // just as two unequal tokens.
    EXPECT_EQ(token_query_hash(cancel.last_sent()), uuid_hash);

    // A second venue, not a second call on the first one: its nonce starts again at test_clock_ms,
    // so the GET must produce the very token of the DELETE. The HTTP method has no part in what is
    // signed.
    ScriptedUpbit query;
    query.reply(order_reply);
    ASSERT_TRUE(query.adapter->query_order(btc_krw, order_uuid));
    EXPECT_EQ(query.last_sent().method, HttpMethod::Get);
    EXPECT_EQ(query.last_sent().url, "https://api.upbit.test/v1/order?uuid=" + std::string(order_uuid));
    EXPECT_EQ(query.last_sent().headers, (Headers{{"Authorization", bearer(uuid_token)}}));
    EXPECT_FALSE(query.last_sent().body);
}

// The venue's three texts: its example body, an array query and a uuid query.
TEST(UpbitSigning, TheVenuesTextsHashToItsVectors) {
    // Here ord_type stands last, unlike in the body place_order sends. Both functions must keep
    // the order they are given and not sort or rearrange it.
    const QueryParams body{{"market", "KRW-BTC"}, {"side", "bid"}, {"volume", "1"}, {"price", "140000000"}, {"ord_type", "limit"}};
    EXPECT_EQ(upbit_json_body(body), venue_order_body);
    EXPECT_EQ(upbit_hashed_text(body), order_body_hashed);
    // The text and its digest are checked apart, so a failure tells whether the joining or the
    // hashing went wrong.
    EXPECT_EQ(sha512_hex(order_body_hashed), order_body_hash);

    // The key states[] appears twice and both pairs must survive in order, which a container with
    // unique keys would not allow.
    const QueryParams states{{"market", "KRW-BTC"}, {"states[]", "wait"}, {"states[]", "watch"}};
    EXPECT_EQ(upbit_hashed_text(states), states_hashed);
    // The brackets of an array key go as they are.
    EXPECT_EQ(upbit_wire_query(states), states_hashed);
    EXPECT_EQ(sha512_hex(states_hashed), states_hash);

    EXPECT_EQ(upbit_hashed_text({{"uuid", order_uuid}}), uuid_hashed);
    EXPECT_EQ(sha512_hex(uuid_hashed), uuid_hash);
}

// A caller's text that needs encoding is hashed as it is and sent encoded; no "&", "=", quote or
// bracket in it adds a pair to the query or a member to the body.
TEST(UpbitSigning, ValuesAreHashedAsTheyAreAndSentEncoded) {
    // One raw value with its two encodings: percent-encoded for the URL, and JSON-escaped for the
    // body.
    struct Case {
        std::string_view value, in_query, in_body;
    };
    // In the first row "&" becomes %26, "=" %3D, the space %20 and "/" %2F, while the last letter
    // is two UTF-8 bytes and so two escapes. The JSON body leaves that row alone; it escapes just
    // the quotes, the backslash and the newline of the other rows.
    const std::vector<Case> cases = {
        {"x&market=KRW-ETH d/\xc3\xa9", "x%26market%3DKRW-ETH%20d%2F%C3%A9", "x&market=KRW-ETH d/\xc3\xa9"},
        {R"(a","side":"ask)", "a%22%2C%22side%22%3A%22ask", R"(a\",\"side\":\"ask)"},
        {"states[]=watch", "states%5B%5D%3Dwatch", "states[]=watch"},
        {"100%+1", "100%25%2B1", "100%+1"},
        {"back\\slash\n", "back%5Cslash%0A", "back\\\\slash\\n"},
    };
    for (const Case& c : cases) {
        const QueryParams params{{"uuid", c.value}};
        EXPECT_EQ(upbit_wire_query(params), "uuid=" + std::string(c.in_query)) << c.value;
        EXPECT_EQ(upbit_json_body(params), R"({"uuid":")" + std::string(c.in_body) + R"("})") << c.value;
        EXPECT_EQ(upbit_hashed_text(params), "uuid=" + std::string(c.value)) << c.value;

        ScriptedUpbit venue;
        // Only the request matters here, so the outcome of the cancel is dropped, whatever it
        // makes of a reply that names another uuid.
        venue.reply(R"({"uuid":"other","side":"bid","state":"cancel"})");
        (void)venue.adapter->cancel_order(btc_krw, c.value);
        EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/order?uuid=" + std::string(c.in_query));
        // The URL and the hash differ on purpose: for "100%+1" the URL ends in uuid=100%25%2B1,
        // while the hash is taken over uuid=100%+1.
        EXPECT_EQ(token_query_hash(venue.last_sent()), sha512_hex("uuid=" + std::string(c.value))) << c.value;
    }
}

// Each nonce is the larger of the clock and the last nonce plus one. With T for test_clock_ms,
// clock readings of T, T, T-60000 and T+10 give T, T+1, T+2 and T+10. A repeated nonce would be
// refused: the simulated desk answers one with nonce_used.
TEST(UpbitSigning, NoncesGrowWithinOneMillisecondAndAfterTheClockStepsBack) {
    ScriptedUpbit venue;
    for (int i = 0; i < 4; ++i) venue.reply("[]");
    ASSERT_TRUE(venue.adapter->balances());
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), test_clock_ms);
    ASSERT_TRUE(venue.adapter->balances());
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), test_clock_ms + 1);
    *venue.clock = test_clock_ms - 60'000;
    ASSERT_TRUE(venue.adapter->balances());
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), test_clock_ms + 2);
    *venue.clock = test_clock_ms + 10;
    ASSERT_TRUE(venue.adapter->balances());
    // The clock has passed the last nonce again, so its reading is used as it is and not T+3.
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), test_clock_ms + 10);

    // The nonce goes out as "tvex-" and lowercase hex without leading zeros; zero still keeps one
    // digit.
    EXPECT_EQ(upbit_nonce_text(255), "tvex-ff");
    EXPECT_EQ(upbit_nonce_text(test_clock_ms), "tvex-18bcfe56800");
    EXPECT_EQ(upbit_nonce_text(0), "tvex-0");
    // All 64 bits are written as unsigned, giving sixteen digits and no minus sign.
    EXPECT_EQ(upbit_nonce_text(UINT64_MAX), "tvex-ffffffffffffffff");
}

// The top bit alone is negative as a signed 64-bit number, so the clock reads as 0. The last nonce
// starts at 0 too, and the larger of 0 and 0+1 is 1; the next call gives 2.
TEST(UpbitSigning, AClockNegativeAsASignedNumberCountsAsZero) {
    ScriptedUpbit venue;
    *venue.clock = uint64_t{1} << 63;
    venue.reply("[]").reply("[]");
    ASSERT_TRUE(venue.adapter->balances());
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), 1u);
    ASSERT_TRUE(venue.adapter->balances());
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), 2u);
}

TEST(UpbitSigning, TheMarketIsCheckedBeforeTheCredentialsAndNeitherFailureSendsOrTakesANonce) {
    // This venue fails both checks, having the wrong market and no credentials, so the error that
    // comes back shows which check runs first.
    ScriptedUpbit futures(MarketKind::UsdMFutures, std::nullopt);
    const model::ExchangeError refused = failure_of(futures.adapter->balances());
    ASSERT_TRUE(refused.is<model::ExchangeError::Exchange>());
    EXPECT_EQ(refused.get_if<model::ExchangeError::Exchange>()->code, "unsupported");
    EXPECT_TRUE(refused.to_string().starts_with("exchange error (code unsupported): Upbit: USD-margined (linear) futures"))
        << refused.to_string();
    // Unsigned calls and subscriptions give the same refusal, so the market check is not tied to
    // signing.
    EXPECT_EQ(failure_of(futures.adapter->ticker(btc_krw)), refused);
    EXPECT_EQ(futures.adapter->subscribe_trades(btc_krw), std::unexpected(refused));
    EXPECT_TRUE(futures.rest->sent.empty());
    EXPECT_TRUE(futures.streams->urls.empty());

    // Spot passes the market check, which leaves the missing credentials as the only reason to
    // fail.
    ScriptedUpbit keyless(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(keyless.adapter->balances(),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    EXPECT_TRUE(keyless.rest->sent.empty());
    // Still at its starting value: the credentials are checked before a nonce is taken.
    EXPECT_EQ(UpbitAdapterAccess::last_nonce(*keyless.adapter), 0u);
}

struct ErrorCase {
    const char* what;
    uint16_t status;
    std::string body;
    Headers headers;
    model::ExchangeError expected;
};

// Both texts are inserted without escaping, so callers must pass nothing that JSON would need
// escaped, such as a quote or a backslash.
std::string error_body(std::string_view name, std::string_view message) {
    return R"({"error":{"name":")" + std::string(name) + R"(","message":")" + std::string(message) + R"("}})";
}

// The order of the rules matters where a reply fits two of them: insufficient_funds_ask under
// status 401 is a balance error, not an authentication failure.
TEST(UpbitSigning, ErrorRepliesMapByTheFirstRuleThatHolds) {
    // Looked for anywhere inside the message: the case below surrounds it with other text and uses
    // a name that does not itself speak of the balance.
    const std::string hangul = "\xec\xa3\xbc\xeb\xac\xb8\xea\xb0\x80\xeb\x8a\xa5";
    // A retry-after of "1.5" is in seconds and becomes 1500 ms. When no rule holds, the code is
    // the venue's name if that is a text and otherwise the status, so a name of 7 under status 400
    // gives code "400" and still keeps the message "m".
    const std::vector<ErrorCase> cases = {
        {"balance by name", 400, error_body("insufficient_funds_bid", "short"), {}, model::ExchangeError::insufficient_balance()},
        {"balance by message", 400, error_body("validation_error", "x " + hangul + " y"), {},
         model::ExchangeError::insufficient_balance()},
        {"balance before 401", 401, error_body("insufficient_funds_ask", "m"), {}, model::ExchangeError::insufficient_balance()},
        {"401 without JSON", 401, "<html>", {}, model::ExchangeError::authentication_failed("")},
        {"bad key", 400, error_body("invalid_access_key", "no key"), {}, model::ExchangeError::authentication_failed("no key")},
        {"jwt", 400, error_body("jwt_verification", "bad token"), {}, model::ExchangeError::authentication_failed("bad token")},
        {"429 with delay", 429, "", {{"retry-after", "1.5"}}, model::ExchangeError::rate_limited(net::Duration::from_millis(1500))},
        {"too many by name", 400, error_body("too_many_requests", "slow"), {}, model::ExchangeError::rate_limited()},
        {"not found", 404, error_body("order_not_found", "gone"), {}, model::ExchangeError::not_found("gone")},
        {"market", 400, error_body("invalid_market", "which"), {}, model::ExchangeError::invalid_symbol("which")},
        {"other", 400, error_body("under_min_total_bid", "too small"), {},
         model::ExchangeError::exchange("under_min_total_bid", "too small")},
        {"500 without JSON", 500, "oops", {}, model::ExchangeError::exchange("500", "")},
        {"case matters", 400, error_body("INSUFFICIENT_FUNDS", "m"), {}, model::ExchangeError::exchange("INSUFFICIENT_FUNDS", "m")},
        {"error not an object", 400, R"({"error":"insufficient_funds"})", {}, model::ExchangeError::exchange("400", "")},
        {"name not a text", 400, R"({"error":{"name":7,"message":"m"}})", {}, model::ExchangeError::exchange("400", "m")},
    };
    for (const ErrorCase& c : cases) {
        const net::HttpResponse reply{c.headers, c.body, c.status};
        EXPECT_EQ(upbit_error(reply), std::unexpected(c.expected)) << c.what;
    }
}

// The status decides, not the content: a 201 whose body has an error member is still returned as a
// document, while a 200 with an empty body is a deserialization error.
TEST(UpbitSigning, AnySuccessfulReplyIsItsDocumentAndAnUnreadableOneFails) {
    auto empty_list = upbit_error(net::HttpResponse{{}, "[]", 200});
    ASSERT_TRUE(empty_list);
    EXPECT_EQ(*empty_list, model::BufferedValue::list({}));
    EXPECT_TRUE(upbit_error(net::HttpResponse{{}, R"({"error":{"name":"jwt"}})", 201}));
    const model::ExchangeError unreadable = failure_of(upbit_error(net::HttpResponse{{}, "", 200}));
    EXPECT_TRUE(unreadable.is<model::ExchangeError::Deserialization>()) << unreadable.to_string();
    EXPECT_EQ(failure_of(upbit_error(net::HttpResponse{{}, "[1,", 200})).to_string().find("(body:"), std::string::npos);
}

TEST(UpbitSigning, ATransportFailureIsReturnedUnchanged) {
    ScriptedUpbit venue;
    venue.rest->fail(model::ExchangeError::timeout());
    EXPECT_EQ(venue.adapter->balances(), std::unexpected(model::ExchangeError::timeout()));
}

TEST(UpbitSigning, NoErrorTextHoldsTheKeyTheSecretOrAToken) {
    ScriptedUpbit venue;
    venue.rest->reply(401, error_body("jwt_verification", "token rejected"));
    venue.rest->reply(400, "not json");
    venue.rest->reply(200, "{\"side\":");
    // A braced list is evaluated from left to right, so the calls meet the replies in the order
    // queued above. error() is read without a check, so each of the three replies has to make its
    // call fail.
    for (auto& result : {venue.adapter->balances().error(), venue.adapter->balances().error(),
                         venue.adapter->query_order(btc_krw, "u").error()}) {
        const std::string text = result.to_string();
        EXPECT_EQ(text.find(api_key), std::string::npos) << text;
        EXPECT_EQ(text.find(api_secret), std::string::npos) << text;
        // The opening characters are enough to find any token, since the encoded header comes
        // first and does not change with the nonce or the hash.
        EXPECT_EQ(text.find("eyJhbGci"), std::string::npos) << text;
    }
}

TEST(UpbitSigning, DecimalFieldsReadNumbersAndTextsAlike) {
    const model::BufferedValue row = *read_document(R"({"n":0.1,"t":"0.1","bad":"abc","nil":null,"yes":true})");
    // The bare JSON number must equal the exact decimal 0.1, with no binary rounding picked up on
    // the way.
    EXPECT_EQ(upbit_decimal_field(row, "n"), dec("0.1"));
    EXPECT_EQ(upbit_decimal_field(row, "t"), dec("0.1"));
    // The decimal reader's own failure, unchanged.
    EXPECT_EQ(upbit_decimal_field(row, "bad"), std::unexpected(parse_decimal("abc").error()));
    // A null that is present is reported as a bad value, unlike an absent member, which is a
    // missing field.
    EXPECT_EQ(upbit_decimal_field(row, "nil"), std::unexpected(model::ExchangeError::deserialization("not a number: null")));
    EXPECT_EQ(upbit_decimal_field(row, "yes"), std::unexpected(model::ExchangeError::deserialization("not a number: true")));
    EXPECT_EQ(upbit_decimal_field(row, "trade_price"),
              std::unexpected(model::ExchangeError::deserialization("missing field \"trade_price\"")));
    // A row that is not an object at all is reported as lacking the field, with no separate error
    // for the wrong kind.
    EXPECT_EQ(upbit_decimal_field(model::BufferedValue::list({}), "n"),
              std::unexpected(model::ExchangeError::deserialization("missing field \"n\"")));
}

}  // namespace upbit_signing_test
}  // namespace tarvex::exchanges::upbit
