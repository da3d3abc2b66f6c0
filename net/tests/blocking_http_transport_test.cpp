/*
 * Runs the blocking HTTP transport against a loopback server that plays scripted replies and
 * records the requests it receives. A typical test queues a reply, executes a request, and then
 * checks the result or what the server recorded. Errors are mostly compared as whole values, so
 * their wording is fixed here too, including that a URL is shown without its query. The last test
 * needs no server and checks which client settings are refused.
 */
#include "tarvex/net/blocking_http_transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tarvex/net/testing/loopback_http_server.hpp"
#include "tarvex/net/testing/loopback_port.hpp"

namespace tarvex::net {
namespace blocking_http_transport_test {

using testing::LoopbackHttpServer;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// Short deadlines keep the stall cases fast; every other reply comes at once.
constexpr Duration test_timeout = Duration::from_millis(300);

// Googletest builds a new fixture for each test, so recorded requests and connection counts start
// from nothing and tests may index requests from 0.
class BlockingTransport : public ::testing::Test {
protected:
    BlockingTransport() : transport_(make_client()) {}

    // Static because it runs in the constructor's initialiser list and needs no fixture state.
    // Without a user agent the setting stays unset, which the user-agent test relies on.
    static HttpClientHandle make_client(std::optional<std::string> user_agent = std::nullopt) {
        HttpClientSettings settings;
        settings.timeout = test_timeout;
        settings.user_agent = std::move(user_agent);
        auto client = build_http_client(settings);
        EXPECT_TRUE(client.has_value());
        return *client;
    }

    HttpResult get(std::string path) const {
        return transport_.execute(HttpRequest(HttpMethod::Get, server_.url(path)));
    }

    // Declared before the transport, so it is destroyed after it and outlives the client side of
    // the connections.
    LoopbackHttpServer server_;
    BlockingHttpTransport transport_;
};

// An HTTP error status still yields a value, so callers have to look at the status themselves.
// Header names come back in lower case: "X-Reason" is found as "x-reason".
TEST_F(BlockingTransport, FailedStatusesAreRepliesNotErrors) {
    for (uint16_t status : {uint16_t{404}, uint16_t{500}}) {
        server_.push_reply(ScriptedReply().with_status(status, "Nope").with_header("X-Reason", "gone").with_body("{\"code\":-1}"));
        auto reply = get("/api/v3/missing");
        ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
        EXPECT_EQ(reply->status, status);
        EXPECT_EQ(reply->body, "{\"code\":-1}");
        ASSERT_FALSE(reply->headers.empty());
        EXPECT_EQ(reply->headers.front(), (std::pair<std::string, std::string>{"x-reason", "gone"}));
    }
    // A 204 reply carries no body, and this must come out as an empty string, not as a failed
    // read.
    server_.push_reply(ScriptedReply().with_status(204, "No Content"));
    auto empty = get("/empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->body, "");
}

// Request headers keep their order and their duplicates: the two spellings of x-dup stay separate
// entries with "other" between them, whereas reply headers are grouped by name.
TEST_F(BlockingTransport, RequestGoesOutAsBuilt) {
    // The empty value is a case of its own, because libcurl drops a custom header written as a
    // name and a colon with nothing after it.
    auto request = HttpRequest(HttpMethod::Get, server_.url("/v1/order?b=2&a=1"), "{\"x\":1}")
                       .header("X-Dup", "first")
                       .header("Other", "o")
                       .header_owned("x-DUP", "second")
                       .header("X-Empty", "");
    auto reply = transport_.execute(request);
    ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
    const auto seen = server_.requests().at(0);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/v1/order?b=2&a=1");
    EXPECT_EQ(seen.body, "{\"x\":1}");  // a GET with a body sends it
    std::vector<std::pair<std::string, std::string>> ours;
    // Leaves out headers the client adds by itself, such as Host, so that the exact order of the
    // test's own headers can be compared.
    for (const auto& h : seen.headers)
        if (h.first.starts_with("x-") || h.first == "other") ours.push_back(h);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"x-dup", "first"}, {"other", "o"}, {"x-dup", "second"}, {"x-empty", ""}};
    EXPECT_EQ(ours, expected);
    // Pins down the headers nobody asked for. libcurl may add a form content type or an Expect
    // header when it sends a body, and neither may appear here. The length is 7 because {"x":1} is
    // seven bytes.
    EXPECT_EQ(seen.values_of("accept"), std::vector<std::string>{"*/*"});
    EXPECT_TRUE(seen.values_of("content-type").empty());
    EXPECT_TRUE(seen.values_of("accept-encoding").empty());
    EXPECT_TRUE(seen.values_of("expect").empty());
    EXPECT_EQ(seen.values_of("content-length"), std::vector<std::string>{"7"});
}

// Five methods, each without and with a body, make ten requests. They run one after another, so
// the last recorded request belongs to the reply just received.
TEST_F(BlockingTransport, EveryMethodIsSentWithOrWithoutABody) {
    const std::vector<std::pair<HttpMethod, std::string>> methods = {
        {HttpMethod::Get, "GET"}, {HttpMethod::Post, "POST"}, {HttpMethod::Put, "PUT"},
        {HttpMethod::Patch, "PATCH"}, {HttpMethod::Delete, "DELETE"}};
    for (const auto& [method, name] : methods) {
        for (bool with_body : {false, true}) {
            // Declared inside the loop so that the first pass sends a request with no body at all,
            // not one with an empty string.
            std::optional<std::string> body;
            if (with_body) body = "a=1&b=2";
            auto reply = transport_.execute(HttpRequest(method, server_.url("/m"), body));
            ASSERT_TRUE(reply.has_value()) << name << ": " << reply.error().to_string();
            const auto seen = server_.requests().back();
            EXPECT_EQ(seen.method, name);
            EXPECT_EQ(seen.body, with_body ? "a=1&b=2" : "") << name;
        }
    }
}

// The space becomes %20, the "./" segment disappears, and the quotes in the query become %22. The
// existing %41 stays as written and is not decoded to "A", and the fragment is not sent.
TEST_F(BlockingTransport, UrlIsSentInItsSerialisedForm) {
    auto reply = get("/a b/./c/%41?x=1 2&y=\"q\"#frag");
    ASSERT_TRUE(reply.has_value()) << reply.error().to_string();
    EXPECT_EQ(server_.requests().at(0).target, "/a%20b/c/%41?x=1%202&y=%22q%22");
}

TEST_F(BlockingTransport, InvalidRequestsFailBeforeAnythingIsSent) {
    struct Case {
        HttpRequest request;
        std::string text;
    };
    // The first case's URL has a query but expects this text without one, so a signature does not
    // end up in the error.
    const std::string shown = server_.url("/p");
    const std::vector<Case> cases = {
        {HttpRequest(HttpMethod::Get, server_.url("/p?signature=abc")).header("x-a", "line\nfeed"),
         "builder error for url (" + shown + "): invalid HTTP header value"},
        {HttpRequest(HttpMethod::Get, server_.url("/p")).header("x-a", "carriage\rreturn"),
         "builder error for url (" + shown + "): invalid HTTP header value"},
        {HttpRequest(HttpMethod::Get, server_.url("/p")).header("x-a", std::string("nul\0", 4)),
         "builder error for url (" + shown + "): invalid HTTP header value"},
        {HttpRequest(HttpMethod::Get, server_.url("/p")).header("x-a", "del\x7f"),
         "builder error for url (" + shown + "): invalid HTTP header value"},
        {HttpRequest(HttpMethod::Get, server_.url("/p")).header("bad name", "v"),
         "builder error for url (" + shown + "): invalid HTTP header name"},
        {HttpRequest(HttpMethod::Get, server_.url("/p")).header("", "v"),
         "builder error for url (" + shown + "): invalid HTTP header name"},
        {HttpRequest(HttpMethod::Get, "http://"), "builder error: empty host"},
        {HttpRequest(HttpMethod::Get, "/api/v3/time"), "builder error: relative URL without a base"},
        {HttpRequest(HttpMethod::Get, "http://127.0.0.1:99999/"), "builder error: invalid port number"},
        {HttpRequest(HttpMethod::Get, "ws://127.0.0.1/"), "builder error for url (ws://127.0.0.1/): URL scheme is not allowed"},
    };
    for (const auto& c : cases) {
        auto reply = transport_.execute(c.request);
        ASSERT_FALSE(reply.has_value()) << c.request.url;
        EXPECT_EQ(reply.error(), model::ExchangeError::network(c.text));
    }
    // Checked after the whole loop: no refused request may even open a connection.
    EXPECT_EQ(server_.connections(), 0u);
    EXPECT_TRUE(server_.requests().empty());
    // A tab is allowed in a value, and bytes above 0x7F pass as they are.
    auto ok = transport_.execute(HttpRequest(HttpMethod::Get, server_.url("/p")).header("x-a", "tab\there \xC3\xA9"));
    ASSERT_TRUE(ok.has_value()) << ok.error().to_string();
    // Index 0 is this request because none of the refused ones was recorded.
    EXPECT_EQ(server_.requests().at(0).values_of("x-a"), std::vector<std::string>{"tab\there \xC3\xA9"});
}

// Values holding non-ASCII bytes or control characters other than tab are left out, so X-Bin and
// X-Ctl vanish. Grouping ignores case: the late "x-a: 3" moves up behind "X-A: 1", ahead of x-b.
TEST_F(BlockingTransport, ReplyHeadersAreVisibleAsciiGroupedByFirstAppearance) {
    server_.push_reply(ScriptedReply()
                           .with_header("X-A", "1")
                           .with_header("X-Bin", "caf\xC3\xA9")
                           .with_header("x-b", "2")
                           .with_header("X-Ctl", "a\x01b")
                           .with_header("x-a", "3")
                           .with_header("X-Tab", "p\tq")
                           .with_body("ok"));
    auto reply = get("/h");
    ASSERT_TRUE(reply.has_value());
    HeaderList ours;
    for (const auto& h : reply->headers)
        if (h.first.starts_with("x-")) ours.push_back(h);
    const HeaderList expected = {{"x-a", "1"}, {"x-a", "3"}, {"x-b", "2"}, {"x-tab", "p\tq"}};
    EXPECT_EQ(ours, expected);
}

// Decoding is always as UTF-8, even though the reply declares latin1. 0xFF gives one replacement
// character; 0xC3 lacks its continuation byte and gives another, leaving the "(" intact. The valid
// three-byte sequence at the end is unchanged.
TEST_F(BlockingTransport, InvalidUtf8BodyIsDecodedWithReplacementCharacters) {
    server_.push_reply(
        ScriptedReply().with_header("Content-Type", "text/plain; charset=latin1").with_body("ok \xFF\xC3( \xE2\x82\xAC"));
    auto reply = get("/u");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, "ok \xEF\xBF\xBD\xEF\xBF\xBD( \xE2\x82\xAC");
}

// The reply is held for 3 s against a deadline of 300 ms. A deadline that passes before the head
// arrives gives the plain timeout error, which carries no URL.
TEST_F(BlockingTransport, StallBeforeTheHeadIsATimeout) {
    server_.push_reply(ScriptedReply().with_body("late").with_delay_before_head(3s));
    auto reply = get("/slow?signature=s3cr3t");
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), model::ExchangeError::timeout());
}

// A request's own deadline holds within the transport's longer one: a reply that would come in
// time for the transport is a timeout for the request.
TEST_F(BlockingTransport, ARequestDeadlineShorterThanTheTransportsHolds) {
    // The fixture's client would not do here: its own 300 ms timeout would also end the 2 s wait
    // and hide whether the request's deadline was applied.
    HttpClientSettings settings;
    settings.timeout = Duration::from_secs(30);
    auto client = build_http_client(settings);
    ASSERT_TRUE(client.has_value());
    BlockingHttpTransport patient(*client);
    server_.push_reply(ScriptedReply().with_body("late").with_delay_before_head(2s));
    HttpRequest request(HttpMethod::Get, server_.url("/depth"));
    request.deadline = Duration::from_millis(100);
    auto reply = patient.execute(request);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), model::ExchangeError::timeout());
}

// Once the head has arrived, the same expired deadline is reported as a network error about
// reading the body, not as a timeout. The URL in it has lost its query.
TEST_F(BlockingTransport, StallInsideTheBodyIsANetworkError) {
    server_.push_reply(ScriptedReply().with_body("0123456789").with_stall_in_body(3, 3s));
    auto reply = get("/stall?signature=s3cr3t");
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), model::ExchangeError::network("error reading response body for url (" + server_.url("/stall") +
                                                     "): operation timed out"));
}

TEST_F(BlockingTransport, BodyCutShortIsANetworkError) {
    // The reply declares 100 bytes, sends the 5 of "short" and closes. The server's own length is
    // switched off so that only the false one goes out.
    server_.push_reply(
        ScriptedReply().with_header("Content-Length", "100").with_body("short").without_content_length().closing());
    auto reply = get("/cut");
    ASSERT_FALSE(reply.has_value());
    ASSERT_TRUE(reply.error().is<model::ExchangeError::Network>());
    // Only the start of the text is compared, which leaves the wording of the underlying cause
    // open.
    EXPECT_TRUE(reply.error().get_if<model::ExchangeError::Network>()->text.starts_with(
        "error reading response body for url (" + server_.url("/cut") + "): "))
        << reply.error().to_string();
}

TEST_F(BlockingTransport, ConsecutiveRequestsReuseOneKeptAliveConnection) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(get("/k").has_value());
    EXPECT_EQ(server_.connections(), 1u);
    for (const auto& seen : server_.requests()) EXPECT_EQ(seen.connection, 1u);
    // A reply that closes its connection makes the next request open a new one.
    server_.push_reply(ScriptedReply().closing());
    // This request still travels over the first connection, which closes after its reply. The next
    // one has to open the second, giving two in total.
    ASSERT_TRUE(get("/k").has_value());
    ASSERT_TRUE(get("/k").has_value());
    EXPECT_EQ(server_.connections(), 2u);
}

TEST_F(BlockingTransport, UserAgentIsTheDefaultHeaderUnlessTheRequestSetsOne) {
    BlockingHttpTransport transport(make_client("tarvex/0.2"));
    ASSERT_TRUE(transport.execute(HttpRequest(HttpMethod::Get, server_.url("/ua"))).has_value());
    // A single value is expected for this request, so its own header replaces the default instead
    // of being sent beside it.
    ASSERT_TRUE(transport.execute(HttpRequest(HttpMethod::Get, server_.url("/ua")).header("User-Agent", "mine")).has_value());
    const auto seen = server_.requests();
    EXPECT_EQ(seen.at(0).values_of("user-agent"), std::vector<std::string>{"tarvex/0.2"});
    EXPECT_EQ(seen.at(1).values_of("user-agent"), std::vector<std::string>{"mine"});
    // The fixture's client has no user agent configured, so the third request must carry no such
    // header, not even a library default.
    ASSERT_TRUE(get("/ua").has_value());
    EXPECT_TRUE(server_.requests().at(2).values_of("user-agent").empty());
}

// The URL holds both credentials and a signature. The expected prefix has neither, and the
// searches below cover the rest of the text, whose wording is not fixed.
TEST_F(BlockingTransport, RefusedConnectionIsANetworkErrorWithoutTheQuery) {
    const uint16_t closed_port = testing::closed_loopback_port();
    const std::string base = "http://user:pw@127.0.0.1:" + std::to_string(closed_port);
    auto reply = transport_.execute(HttpRequest(HttpMethod::Get, base + "/api?signature=s3cr3t"));
    ASSERT_FALSE(reply.has_value());
    const auto* network = reply.error().get_if<model::ExchangeError::Network>();
    ASSERT_NE(network, nullptr) << reply.error().to_string();
    EXPECT_TRUE(network->text.starts_with("error sending request for url (http://127.0.0.1:" +
                                          std::to_string(closed_port) + "/api): "))
        << network->text;
    EXPECT_EQ(network->text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(network->text.find("pw"), std::string::npos);
}

// A line break in the user agent would start another header line, so it is refused, while a tab is
// accepted as in other header values. "not a url" has no scheme and so counts as relative.
TEST(HttpClientBuild, RefusesUnusableSettings) {
    HttpClientSettings bad_agent;
    bad_agent.user_agent = "agent\r\nx: y";
    EXPECT_EQ(build_http_client(bad_agent).error(), model::ExchangeError::network("builder error: invalid user-agent header value"));
    HttpClientSettings bad_proxy;
    bad_proxy.proxy = "not a url";
    EXPECT_EQ(build_http_client(bad_proxy).error(),
              model::ExchangeError::network("builder error: invalid proxy URL (relative URL without a base)"));
    HttpClientSettings good;
    // The test starts nothing on this port, so building the client must succeed without reaching
    // the proxy.
    good.proxy = "socks5h://127.0.0.1:1080";
    good.user_agent = "tarvex\t0.2";
    EXPECT_TRUE(build_http_client(good).has_value());
}

}  // namespace blocking_http_transport_test
}  // namespace tarvex::net
