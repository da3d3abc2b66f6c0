/*
 * Checks URL parsing against tables of literal cases: an accepted text must serialise to one exact
 * normal form, and a refused one must give one exact reason. The parser returns either a URL or an
 * error string, so each loop asserts which of the two it got before reading it. The last test
 * takes one URL and compares the forms that reveal different amounts of it.
 */
#include "tarvex/net/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex::net {
namespace url_test {

TEST(ParseUrl, SerialisesTheWayBrowsersDo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.binance.com/api/v3/klines?symbol=BTCUSDT&limit=2",
         "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&limit=2"},
        {"HTTPS://API.Example.COM:443", "https://api.example.com/"},
        {"http://127.0.0.1:8080/a/../b/./c", "http://127.0.0.1:8080/b/c"},
        {"http://h/a/%2e%2E/b/.", "http://h/b/"},
        {"http://h/p a?q=a b&c=\"d\"&e='f'#g h", "http://h/p%20a?q=a%20b&c=%22d%22&e=%27f%27#g%20h"},
        {"http://h/%41%zz?x=%7E", "http://h/%41%zz?x=%7E"},
        {"http://h/\xC3\xA9?\xC3\xA9", "http://h/%C3%A9?%C3%A9"},
        {"http://h/{x}`y`", "http://h/%7Bx%7D%60y%60"},
        {"  http://h/\t\na \n", "http://h/a"},
        {"http:\\\\h\\a\\b", "http://h/a/b"},
        {"http:h/x", "http://h/x"},
        {"http://u:p@h:81/", "http://u:p@h:81/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://[::1]:9000/x", "http://[::1]:9000/x"},
        {"wss://stream.example.com:9443/ws", "wss://stream.example.com:9443/ws"},
        {"http://h:/", "http://h/"},
        {"http://h?", "http://h/?"},
    };
    for (const auto& [text, serialised] : cases) {
        auto url = parse_url(text);
        ASSERT_TRUE(url.has_value()) << text << ": " << url.error();
        EXPECT_EQ(url->serialize(), serialised) << text;
    }
}

TEST(ParseUrl, RefusesWhatCannotBeSent) {
    // Port 65536 is one past the largest 16-bit value, and 256 one past the largest IPv4 octet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "relative URL without a base"},
        {"/api/v3/time", "relative URL without a base"},
        {"http://", "empty host"},
        {"http://:80/", "empty host"},
        {"http://h:65536/", "invalid port number"},
        {"http://h:8a/", "invalid port number"},
        {"http://a b/", "invalid domain character"},
        {"http://1.2.3.256/", "invalid IPv4 address"},
        {"http://[::g]/", "invalid IPv6 address"},
        {"http://b\xC3\xBC.de/", "invalid international domain name"},
        {"mailto:x@y", "unsupported URL scheme"},
    };
    for (const auto& [text, reason] : cases) {
        auto url = parse_url(text);
        ASSERT_FALSE(url.has_value()) << text;
        EXPECT_EQ(url.error(), reason) << text;
    }
}

TEST(ParseUrl, RedactedFormDropsUserInfoQueryAndFragment) {
    auto url = parse_url("https://key:secret@h:8443/v1/order?signature=abc#x");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->redacted(), "https://h:8443/v1/order");
    EXPECT_EQ(url->target(), "/v1/order?signature=abc");
    // Unlike the redacted form, this one still carries the credentials and the signature; only the
    // fragment is gone.
    EXPECT_EQ(url->request_url(), "https://key:secret@h:8443/v1/order?signature=abc");
    EXPECT_EQ(url->port_or_default(), 8443);
    EXPECT_EQ(parse_url("https://h/")->port_or_default(), 443);
}

}  // namespace url_test
}  // namespace tarvex::net
