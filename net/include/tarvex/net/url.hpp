#pragma once
// Absolute URLs read the way browsers read them (the WHATWG URL Standard) for the special schemes
// the transports use (http, https, ws, wss), and written back in that standard's serialised form:
// characters that may not stand in a path or query are percent-encoded, existing escapes kept,
// dot segments resolved, the host lower-cased and the scheme's default port dropped.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::net {

struct Url {
    std::string scheme;    // lower case, without ':'
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    std::string host;      // domain in lower case, dotted IPv4, or [IPv6]
    std::optional<uint16_t> port;  // absent when missing or equal to the scheme's default
    std::string path;      // starts with '/'
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'

    // The port to connect to: the given one or the scheme's default.
    uint16_t port_or_default() const;
    // scheme://[user[:pass]@]host[:port]path[?query][#fragment]
    std::string serialize() const;
    // The URL without its fragment: what goes out in a request.
    std::string request_url() const;
    // scheme://host[:port]path: the form safe to show in error texts, since credentials and
    // signatures travel in the user info and the query.
    std::string redacted() const;
    // path[?query]: the request target of an HTTP/1.1 request line.
    std::string target() const;
};

// Parses an absolute URL with a special scheme. The error is a short reason such as
// "relative URL without a base", "empty host" or "invalid port number".
std::expected<Url, std::string> parse_url(std::string_view text);

}  // namespace tarvex::net
