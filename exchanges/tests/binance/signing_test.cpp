// The two REST requests, the signature, failed replies, and the venue's pair, order type and
// status texts.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_signing_test {

using model::MarketKind;
using namespace testing;

// printf '%s' 'symbol=BTCUSDT&orderId=5&recvWindow=5000&timestamp=42' | openssl dgst -sha256 -hmac "$SECRET"
constexpr std::string_view order_query_signature = "cb854b4b355dda352a6bf00cf40e48f4609e2a6615364f26d8fc14f304e4d439";
// printf '%s' 'recvWindow=5000&timestamp=42' | openssl dgst -sha256 -hmac "$SECRET"
constexpr std::string_view empty_query_signature = "acf84a06a5a993a2715715cfe339d24719c0f64a862ceeabf8dc030b6febd207";
// ($SECRET is api_secret of the fixture.)

const net::HeaderList key_header{{"X-MBX-APIKEY", std::string(api_key)}};

// The fixed signatures rest on the fixture's secret, its timestamp of 42 and the window of 5000. A
// change to any of them means computing both constants again with the commands above.
TEST(BinanceSigning, SignsTheQueryWithTheWindowAndTimestampAndSendsOneHeader) {
    ScriptedBinance venue;
    venue.rest->reply(200, "{}");
    auto body = binance_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v3/order", "symbol=BTCUSDT&orderId=5");
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "{}");
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    // The signature comes last and covers the text between the question mark and "&signature=", so
    // the order of the parameters counts: swapping two of them changes the digest.
    EXPECT_EQ(sent.url, "https://spot.rest.test/api/v3/order?symbol=BTCUSDT&orderId=5&recvWindow=5000&timestamp=42"
                        "&signature=" + std::string(order_query_signature));
    // The whole list is compared, so an extra header fails the test as surely as a missing key.
    EXPECT_EQ(sent.headers, key_header);
    EXPECT_FALSE(sent.body);
}

// With no query the signed text starts at recvWindow, without a leading ampersand. One signature
// serves all three methods, because the method is not part of the signed text.
TEST(BinanceSigning, AnEmptyQueryStartsWithTheWindowAndPostAndDeleteCarryNoBody) {
    for (net::HttpMethod method : {net::HttpMethod::Post, net::HttpMethod::Delete, net::HttpMethod::Get}) {
        // A new venue for each method makes sent.at(0) that method's own request.
        ScriptedBinance venue;
        venue.rest->reply(200, "[]");
        ASSERT_TRUE(binance_signed_request(*venue.adapter, method, "/api/v3/account", ""));
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, method);
        EXPECT_EQ(sent.url, "https://spot.rest.test/api/v3/account?recvWindow=5000&timestamp=42&signature=" +
                                std::string(empty_query_signature));
        EXPECT_FALSE(sent.body);
        EXPECT_EQ(sent.headers, key_header);
    }
}

// Credentials{} is present but empty, so the request goes out and the venue's refusal comes back
// as authentication_failed. With nullopt the adapter itself answers invalid_credentials.
TEST(BinanceSigning, EmptyCredentialsAreSentAndAbsentOnesRefusedBeforeSending) {
    ScriptedBinance empty(config_for(MarketKind::Spot), Credentials{});
    empty.rest->reply(401, R"({"code":-2015,"msg":"Invalid API-key, IP, or permissions for action."})");
    EXPECT_EQ(binance_signed_request(*empty.adapter, net::HttpMethod::Get, "/api/v3/account", ""),
              std::unexpected(model::ExchangeError::authentication_failed("Invalid API-key, IP, or permissions for action.")));
    // The outer parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(empty.rest->sent.at(0).headers, (net::HeaderList{{"X-MBX-APIKEY", ""}}));

    // No reply is scripted, as the refusal has to come before the transport is reached.
    ScriptedBinance none(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(binance_signed_request(*none.adapter, net::HttpMethod::Get, "/api/v3/account", ""),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    EXPECT_TRUE(none.rest->sent.empty());
}

TEST(BinanceSigning, PublicRequestsAreUnsignedGetsWithoutAMarkForAnEmptyQuery) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures, true));
    // The bodies are not JSON and differ, which shows that a public request hands back the raw
    // text and that replies are used in the order they were scripted.
    venue.rest->reply(200, "a").reply(200, "b");
    EXPECT_EQ(binance_public_request(*venue.adapter, "/fapi/v1/time", ""), "a");
    EXPECT_EQ(binance_public_request(*venue.adapter, "/fapi/v1/depth", "symbol=BTCUSDT"), "b");
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.testnet.test/fapi/v1/time");
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://futures.testnet.test/fapi/v1/depth?symbol=BTCUSDT");
    EXPECT_TRUE(venue.rest->sent.at(0).headers.empty());
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
}

// A snapshot fetched inside a poll holds the host thread: once, within the short deadline; any
// other public request keeps the transport's resends and deadline.
TEST(BinanceSigning, APublicRequestInsideAPollIsSentOnceWithinTheShortDeadline) {
    ScriptedBinance venue;
    venue.rest->reply(200, "a").reply(200, "b");
    EXPECT_EQ(binance_public_request(*venue.adapter, "/api/v3/depth", "symbol=BTCUSDT", true), "a");
    EXPECT_EQ(binance_public_request(*venue.adapter, "/api/v3/depth", "symbol=BTCUSDT"), "b");
    // Exactly two: a repeat sent by the adapter itself would show up here as a third request.
    ASSERT_EQ(venue.rest->sent.size(), 2u);
    const net::HttpRequest& in_poll = venue.rest->sent.at(0);
    const net::HttpRequest& outside = venue.rest->sent.at(1);
    // The same URL for both: the in-poll mark changes how a request is sent, not what it asks.
    EXPECT_EQ(in_poll.url, outside.url);
    EXPECT_FALSE(in_poll.resend);
    EXPECT_EQ(in_poll.deadline, net::Duration::from_secs(3));
    EXPECT_TRUE(outside.resend);
    // No deadline in the request leaves the choice to the transport.
    EXPECT_EQ(outside.deadline, std::nullopt);
}

// A transport failure has no reply to read, so it must reach the caller as it was, without a venue
// code or status added. The public request takes the timeout and the signed one the network error,
// in script order.
TEST(BinanceSigning, TransportFailuresPassUnchanged) {
    ScriptedBinance venue;
    venue.rest->fail(model::ExchangeError::timeout()).fail(model::ExchangeError::network("reset"));
    EXPECT_EQ(binance_public_request(*venue.adapter, "/api/v3/time", ""), std::unexpected(model::ExchangeError::timeout()));
    EXPECT_EQ(binance_signed_request(*venue.adapter, net::HttpMethod::Post, "/api/v3/order", ""),
              std::unexpected(model::ExchangeError::network("reset")));
}

// The first three fields make up the reply. Their order differs from net::HttpResponse, which
// takes headers, body and status, so the test below names each one.
struct ErrorCase {
    uint16_t status;
    std::string body;
    net::HeaderList headers;
    model::ExchangeError expected;
};

class BinanceErrorReply : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BinanceErrorReply, ReadsTheCodeOrKeepsTheWholeBody) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(binance_error(net::HttpResponse{c.headers, c.body, c.status}), c.expected) << c.body;
}

// Used both as a reply body and as the expected message, to show that unreadable text is kept in
// full.
const std::string html = "<html><body>502 Bad Gateway</body></html>";

// A known code picks the error: -2010, -2018 and -2019 give insufficient_balance and drop the
// text, and -1003 gives rate_limited, with a retry-after of 7 read as seconds. Other codes are
// kept as text, as "-1013" is, and a two-element array reads like the object. A quoted, repeated
// or lone code, or text after the object, makes the body unreadable, and then the status stands in
// for the code: an empty 429 becomes exchange("429", "") and not rate_limited.
INSTANTIATE_TEST_SUITE_P(
    Codes, BinanceErrorReply,
    ::testing::Values(
        ErrorCase{400, R"({"code":-1121,"msg":"Invalid symbol."})", {}, model::ExchangeError::invalid_symbol("Invalid symbol.")},
        ErrorCase{400, R"({"code":-2010,"msg":"Account has insufficient balance"})", {}, model::ExchangeError::insufficient_balance()},
        ErrorCase{400, R"({"code":-2019,"msg":"Margin is insufficient."})", {}, model::ExchangeError::insufficient_balance()},
        ErrorCase{400, R"({"code":-2018,"msg":"x"})", {}, model::ExchangeError::insufficient_balance()},
        ErrorCase{401, R"({"code":-2014,"msg":"API-key format invalid."})", {},
                  model::ExchangeError::authentication_failed("API-key format invalid.")},
        ErrorCase{400, R"({"code":-1022,"msg":"Signature for this request is not valid."})", {},
                  model::ExchangeError::authentication_failed("Signature for this request is not valid.")},
        ErrorCase{429, R"({"code":-1003,"msg":"Too many requests."})", {{"retry-after", "7"}},
                  model::ExchangeError::rate_limited(net::Duration::from_secs(7))},
        ErrorCase{429, R"({"code":-1003,"msg":"Too many requests."})", {}, model::ExchangeError::rate_limited()},
        // The code decides, not the status.
        ErrorCase{200, R"({"code":-1003,"msg":"x"})", {}, model::ExchangeError::rate_limited()},
        ErrorCase{400, R"({"code":-1013,"msg":"Filter failure: LOT_SIZE","extra":true})", {},
                  model::ExchangeError::exchange("-1013", "Filter failure: LOT_SIZE")},
        ErrorCase{400, R"([-1100,"Illegal characters found in a parameter."])", {},
                  model::ExchangeError::exchange("-1100", "Illegal characters found in a parameter.")},
        // Not the venue's error object: the status and the whole body.
        ErrorCase{502, html, {}, model::ExchangeError::exchange("502", html)},
        ErrorCase{400, R"({"code":"-1121","msg":"Invalid symbol."})", {},
                  model::ExchangeError::exchange("400", R"({"code":"-1121","msg":"Invalid symbol."})")},
        ErrorCase{429, "", {}, model::ExchangeError::exchange("429", "")},
        ErrorCase{400, R"({"code":-1121,"code":-1121,"msg":"x"})", {},
                  model::ExchangeError::exchange("400", R"({"code":-1121,"code":-1121,"msg":"x"})")},
        ErrorCase{400, R"({"code":-1121})", {}, model::ExchangeError::exchange("400", R"({"code":-1121})")},
        ErrorCase{400, R"({"code":-1121,"msg":"x"} trailing)", {},
                  model::ExchangeError::exchange("400", R"({"code":-1121,"msg":"x"} trailing)")}));

// Both kinds of request turn a failed reply into the same errors as binance_error: a readable code
// gives its own error, while plain "busy" falls back to status 503 and the body.
TEST(BinanceSigning, NonSuccessRepliesOfBothRequestsBecomeTheVenueError) {
    ScriptedBinance venue;
    venue.rest->reply(400, R"({"code":-1121,"msg":"Invalid symbol."})").reply(503, "busy");
    EXPECT_EQ(binance_public_request(*venue.adapter, "/api/v3/depth", "symbol=X"),
              std::unexpected(model::ExchangeError::invalid_symbol("Invalid symbol.")));
    EXPECT_EQ(binance_signed_request(*venue.adapter, net::HttpMethod::Get, "/api/v3/account", ""),
              std::unexpected(model::ExchangeError::exchange("503", "busy")));
}

// Longer quotes have to be tried before the shorter ones they end in: BTCFDUSD splits at FDUSD and
// not at USD, and BNBUSD at BUSD. A suffix that would leave no base is passed over, so FDUSD goes
// on to USD and gives FD and USD. When nothing fits, as with USDT alone, the whole text becomes
// the base and the quote stays empty. Matching minds case: btcusdt is not split, yet its base
// comes back in upper case.
TEST(BinanceSigning, SplitsPairTextsAtTheFirstQuoteSuffixThatLeavesABase) {
    const std::vector<std::pair<std::string_view, model::Symbol>> cases = {
        {"BTCUSDT", {"BTC", "USDT"}}, {"ETHBTC", {"ETH", "BTC"}},    {"BTCFDUSD", {"BTC", "FDUSD"}},
        {"BNBUSD", {"BN", "BUSD"}},   {"FDUSD", {"FD", "USD"}},      {"USDT", {"USDT", ""}},
        {"btcusdt", {"BTCUSDT", ""}}, {"XDAI", {"X", "DAI"}},        {"DAI", {"DAI", ""}},
        {"BTCTRY", {"BTC", "TRY"}},   {"ETHBNB", {"ETH", "BNB"}},    {"BTCTUSD", {"BTC", "TUSD"}},
        {"", {"", ""}},
    };
    for (const auto& [pair, symbol] : cases) EXPECT_EQ(split_binance_symbol(pair), symbol) << pair;
}

TEST(BinanceSigning, ReadsTheVenueOrderTypesAndStatuses) {
    using model::OrderStatus;
    using model::OrderType;
    // Several venue texts share one model type, so the venue's own text cannot be told from the
    // result: STOP_LOSS and TAKE_PROFIT both read as StopMarket.
    const std::vector<std::pair<std::string_view, OrderType>> types = {
        {"MARKET", OrderType::Market},        {"LIMIT", OrderType::Limit},
        {"LIMIT_MAKER", OrderType::Limit},    {"STOP_LOSS", OrderType::StopMarket},
        {"TAKE_PROFIT", OrderType::StopMarket}, {"STOP_LOSS_LIMIT", OrderType::StopLimit},
        {"TAKE_PROFIT_LIMIT", OrderType::StopLimit}};
    for (const auto& [text, type] : types) EXPECT_EQ(parse_binance_order_type(text), type) << text;
    // The match is exact, case included, and the error repeats the text it was given. The empty
    // text therefore leaves "unknown order type " with its closing space.
    for (std::string_view text : {"STOP_MARKET", "market", ""})
        EXPECT_EQ(parse_binance_order_type(text),
                  std::unexpected(model::ExchangeError::deserialization("unknown order type " + std::string(text))));

    // PENDING_CANCEL already counts as Canceled, and EXPIRED_IN_MATCH as Expired.
    const std::vector<std::pair<std::string_view, OrderStatus>> statuses = {
        {"NEW", OrderStatus::New},           {"PARTIALLY_FILLED", OrderStatus::PartiallyFilled},
        {"FILLED", OrderStatus::Filled},     {"CANCELED", OrderStatus::Canceled},
        {"PENDING_CANCEL", OrderStatus::Canceled}, {"REJECTED", OrderStatus::Rejected},
        {"EXPIRED", OrderStatus::Expired},   {"EXPIRED_IN_MATCH", OrderStatus::Expired}};
    for (const auto& [text, status] : statuses) EXPECT_EQ(parse_binance_order_status(text), status) << text;
    // The venue spells it with one L; the other spelling is an unknown status, not a variant to
    // accept.
    EXPECT_EQ(parse_binance_order_status("CANCELLED"),
              std::unexpected(model::ExchangeError::deserialization("unknown status CANCELLED")));
}

}  // namespace binance_signing_test
}  // namespace tarvex::exchanges::binance
