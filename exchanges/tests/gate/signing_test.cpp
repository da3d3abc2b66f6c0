// The five-line HMAC-SHA512 signature against openssl-computed vectors, the headers and URL of
// signed and public requests, and the reading of failed replies by the venue's label table.
#include "gate/fixture.hpp"

namespace tarvex::exchanges::gate {
namespace gate_signing_test {

using model::MarketKind;
using net::HttpMethod;
using namespace testing;

// S=gate-secret-7b6c5d4e; E is the SHA-512 of the empty body (empty_body_digest), B the digest of
// the POST body below:
// printf "GET\n/api/v4/spot/orders\ncurrency_pair=BTC_USDT&status=open\n$E\n1709622489" | openssl dgst -sha512 -hmac $S
constexpr std::string_view get_signature =
    "33e4f365114aa9dd420cc590dcf6e973f0024b1537d90be41f6ac0d5c2b3f0750152534f21a10e8c2c38a31306997e8f263243a3017f7fa86909561a323a6145";
// printf "POST\n/api/v4/spot/orders\n\n$B\n1709622489" | openssl dgst -sha512 -hmac $S
// with B=$(printf '%s' "$post_body" | openssl dgst -sha512)
constexpr std::string_view post_body =
    R"({"amount":"0.5","currency_pair":"BTC_USDT","price":"300.1","side":"buy","type":"limit"})";
// This is the SHA-512 of post_body exactly as spelled above, key order and missing spaces
// included. Changing one byte of that body means computing this digest and post_signature again,
// in that order, because the digest is the fourth line of the text that gets signed.
constexpr std::string_view post_body_digest =
    "ecc1924be0842fb0c50674ec7cc7cfbb55c36351c6e301ada918239a472ca499d6664ccab0c0800cfceb7e54bd41c6e812a9fc56807e1b703d584be63beb045c";
constexpr std::string_view post_signature =
    "0429c850408446b928cbf0508d0a051b838588df1d4fd90287839fa11459eb839f2cff6f6a561ecbfe89b0426a7f67154ea1bc509e07ddcd38633220f4a0ffc6";
// printf "DELETE\n/api/v4/futures/usdt/orders/123\n\n$E\n1709622489" | openssl dgst -sha512 -hmac $S
constexpr std::string_view delete_signature =
    "f17de5eb8f7517a20262eb884bb07730349e218a20340054f6ed6cff0a535bda0d8cd9b36aff55180715b145873683a81939de299a8366de00909b2ab00cba70";

// Each case drives a whole request through the adapter and compares what the transport recorded.
// The three cover a query without a body, a body without a query, and neither, so the third line
// and the body digest of the signed text are each tried with and without content.
TEST(GateSigning, SignedRequestsCarryTheOpensslSignaturesAndTheirHeaders) {
    struct Case {
        MarketKind market;
        HttpMethod method;
        std::string_view path;
        std::string_view query;
        std::string_view body;
        std::string url;
        std::string_view signature;
    };
    const Case cases[] = {
        {MarketKind::Spot, HttpMethod::Get, "/api/v4/spot/orders", "currency_pair=BTC_USDT&status=open", "",
         "https://api.gate.test/api/v4/spot/orders?currency_pair=BTC_USDT&status=open", get_signature},
        {MarketKind::Spot, HttpMethod::Post, "/api/v4/spot/orders", "", post_body, "https://api.gate.test/api/v4/spot/orders",
         post_signature},
        // An empty query leaves no "?" in the URL and an empty third line in the signed text.
        {MarketKind::UsdMFutures, HttpMethod::Delete, "/api/v4/futures/usdt/orders/123", "", "",
         "https://api.gate.test/api/v4/futures/usdt/orders/123", delete_signature},
    };
    // A fresh venue per case keeps sent.at(0) the request of that case and not of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedGate venue(c.market);
        // The reply has to be in place before the call, and it has to parse as one JSON value,
        // otherwise the request would come back as an error although it was sent correctly.
        venue.reply("{}");
        ASSERT_TRUE(gate_signed_request(*venue.adapter, c.method, c.path, c.query, c.body));
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.url, c.url);
        // The list is compared in order, so KEY, SIGN and Timestamp must be added in this
        // sequence. The signatures above were computed over 1709622489, so they hold only while
        // the fixture's clock starts within that second.
        net::HeaderList headers{{"KEY", std::string(api_key)}, {"SIGN", std::string(c.signature)}, {"Timestamp", "1709622489"}};
        if (!c.body.empty()) headers.emplace_back("Content-Type", "application/json");
        EXPECT_EQ(sent.headers, headers);
        // A request without a body carries no body at all, which is not the same as an empty
        // string, yet its signature still covers the digest of the empty text.
        EXPECT_EQ(sent.body, c.body.empty() ? std::nullopt : std::optional<std::string>(c.body));
    }
    // Checking the text apart from its HMAC shows which half broke: if this passes and the
    // signatures above fail, the keying or the hex form is at fault, not the five lines.
    EXPECT_EQ(gate_signing_text("POST", "/api/v4/spot/orders", "", post_body, "1709622489"),
              "POST\n/api/v4/spot/orders\n\n" + std::string(post_body_digest) + "\n1709622489");
    // With query and body both empty there are still five lines: the third is blank, the fourth is
    // the digest of nothing, and no newline follows the timestamp.
    EXPECT_EQ(gate_signing_text("GET", "/p", "", "", "0"), "GET\n/p\n\n" + std::string(empty_body_digest) + "\n0");
}

// Rounding would turn 1709622489999 ms into 1709622490; whole division by 1000 gives 1709622489.
// Likewise 999 ms is second 0, and 1000 ms is the first to give 1.
TEST(GateSigning, TheTimestampCutsTheMillisecondsOff) {
    for (auto [clock, seconds] : {std::pair<uint64_t, std::string_view>{1'709'622'489'999, "1709622489"},
                                  {999, "0"}, {1000, "1"}}) {
        ScriptedGate venue;
        *venue.clock_ms = clock;
        venue.reply("[]");
        ASSERT_TRUE(gate_signed_request(*venue.adapter, HttpMethod::Get, "/api/v4/spot/accounts", "", ""));
        // Index 2 relies on the header order pinned by the first test.
        EXPECT_EQ(venue.rest->sent.at(0).headers.at(2), (std::pair<std::string, std::string>{"Timestamp", seconds}));
    }
}

TEST(GateSigning, PublicRequestsAreBareGetsWithTheirQuery) {
    // Built without credentials, so the call succeeds only if the public path asks for none.
    ScriptedGate venue(MarketKind::Spot, std::nullopt);
    venue.reply(R"({"a":1})");
    auto reply = gate_public_request(*venue.adapter, "/api/v4/spot/tickers", "currency_pair=BTC_USDT");
    ASSERT_TRUE(reply);
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://api.gate.test/api/v4/spot/tickers?currency_pair=BTC_USDT");
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_FALSE(sent.body);
}

TEST(GateSigning, RefusalsComeBeforeAnythingIsSent) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        // No reply is scripted here, since a refused request must not reach the transport.
        ScriptedGate venue(market);
        const model::ExchangeError refused = failure_of(gate_signed_request(*venue.adapter, HttpMethod::Get, "/p", "", ""));
        // This is an ASSERT because the next line dereferences the same pointer.
        ASSERT_NE(refused.get_if<model::ExchangeError::Exchange>(), nullptr);
        EXPECT_EQ(refused.get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        // The public call must fail with an equal error, so the refusal depends on the market and
        // not on whether the request is signed.
        EXPECT_EQ(failure_of(gate_public_request(*venue.adapter, "/p", "q")), refused);
        EXPECT_TRUE(venue.rest->sent.empty());
    }
    // Spot is a served market, so the missing credentials are the only ground left for refusing.
    ScriptedGate bare(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(failure_of(gate_signed_request(*bare.adapter, HttpMethod::Get, "/p", "", "")),
              model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
    EXPECT_TRUE(bare.rest->sent.empty());
}

// The replies go straight to gate_error, with no adapter between. The status only supplies the
// code when the body can't be read as a label and message: an empty 429 becomes code "429", while
// "{}" is readable and yields an empty code. A two-element array is read by position, label first,
// but three elements are not accepted.
TEST(GateSigning, FailedRepliesMapByTheirLabelAndTheStatusSelectsNothing) {
    struct Case {
        uint16_t status;
        std::string body;
        net::HeaderList headers;
        model::ExchangeError expected;
    };
    const Case cases[] = {
        {429, R"({"label":"TOO_MANY_REQUESTS","message":"slow down"})", {{"retry-after", "2"}},
         model::ExchangeError::rate_limited(net::Duration::from_secs(2))},
        {429, R"({"label":"RATE_LIMIT"})", {}, model::ExchangeError::rate_limited()},
        // A 429 without a rate label is an exchange error like any other.
        {429, R"({"label":"SERVER_BUSY","message":"busy"})", {{"retry-after", "2"}},
         model::ExchangeError::exchange("SERVER_BUSY", "busy")},
        {429, "", {}, model::ExchangeError::exchange("429", "")},
        {401, R"({"label":"INVALID_KEY","message":"bad key"})", {}, model::ExchangeError::authentication_failed("bad key")},
        {401, R"({"label":"INVALID_SIGNATURE","message":"m"})", {}, model::ExchangeError::authentication_failed("m")},
        {401, R"({"label":"SIGN_MISMATCH","message":"m"})", {}, model::ExchangeError::authentication_failed("m")},
        {401, R"({"label":"AUTHENTICATION_FAILED","message":"m"})", {}, model::ExchangeError::authentication_failed("m")},
        {400, R"({"label":"BALANCE_NOT_ENOUGH","message":"m"})", {}, model::ExchangeError::insufficient_balance()},
        {400, R"({"label":"INSUFFICIENT_AVAILABLE","message":"m"})", {}, model::ExchangeError::insufficient_balance()},
        {404, R"({"label":"ORDER_NOT_FOUND","message":"Order not found"})", {}, model::ExchangeError::not_found("Order not found")},
        {400, R"({"label":"INVALID_CURRENCY_PAIR","message":"bad pair"})", {}, model::ExchangeError::invalid_symbol("bad pair")},
        {400, "{}", {}, model::ExchangeError::exchange("", "")},
        {400, R"(["INVALID_KEY","in an array"])", {}, model::ExchangeError::authentication_failed("in an array")},
        {400, R"({"label":"invalid_key","message":"case counts","other":[1,{"x":null}]})", {},
         model::ExchangeError::exchange("invalid_key", "case counts")},
        // Bodies that are no Gate error: named by the status, the body whole.
        {502, "<html>bad gateway</html>", {}, model::ExchangeError::exchange("502", "<html>bad gateway</html>")},
        {400, R"({"label":"A","label":"B"})", {}, model::ExchangeError::exchange("400", R"({"label":"A","label":"B"})")},
        {400, R"({"label":5})", {}, model::ExchangeError::exchange("400", R"({"label":5})")},
        {400, R"(["a","b","c"])", {}, model::ExchangeError::exchange("400", R"(["a","b","c"])")},
        {400, R"({"label":"INVALID_KEY"} x)", {}, model::ExchangeError::exchange("400", R"({"label":"INVALID_KEY"} x)")},
        {500, "null", {}, model::ExchangeError::exchange("500", "null")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // HttpResponse takes headers, body, status, the reverse of the order in Case.
        EXPECT_EQ(failure_of(gate_error(net::HttpResponse{c.headers, c.body, c.status})), c.expected);
    }
}

TEST(GateSigning, SuccessfulRepliesAreOneJsonValue) {
    // A 201 counts as success just as 200 does, and blanks around the value are allowed.
    auto value = gate_error(net::HttpResponse{{}, R"( {"id":"1"} )", 201});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->kind(), model::BufferedValue::Kind::Object);
    // In turn: nothing, a value cut short, a second value after the first, and text that isn't
    // JSON.
    for (std::string_view body : {"", "{", "{} {}", "nope"}) {
        // Under a 200 an unreadable body is a deserialization error, unlike a failed reply, whose
        // unreadable body is kept whole under its status.
        const model::ExchangeError failed = failure_of(gate_error(net::HttpResponse{{}, std::string(body), 200}));
        ASSERT_NE(failed.get_if<model::ExchangeError::Deserialization>(), nullptr) << body;
        EXPECT_NE(failed.to_string().find("line 1 column"), std::string::npos) << failed.to_string();
    }
}

// The request repeats the GET case of the first test, so get_signature is the signature really
// sent. With another path, query or clock the last check would search for a string that could not
// appear and would pass for nothing.
TEST(GateSigning, NoErrorTextHoldsTheKeyOrTheSignature) {
    ScriptedGate venue;
    venue.reply(R"({"label":"INVALID_SIGNATURE","message":"signature mismatch"})", 401);
    const model::ExchangeError failed = failure_of(gate_signed_request(*venue.adapter, HttpMethod::Get, "/api/v4/spot/orders",
                                                                "currency_pair=BTC_USDT&status=open", ""));
    const std::string shown = failed.to_string();
    EXPECT_EQ(shown.find(api_key), std::string::npos);
    EXPECT_EQ(shown.find(api_secret), std::string::npos);
    EXPECT_EQ(shown.find(get_signature), std::string::npos);
}

}  // namespace gate_signing_test
}  // namespace tarvex::exchanges::gate
