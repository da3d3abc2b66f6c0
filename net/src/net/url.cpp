/*
 * Splits URL text into parts that are already normalised and percent-encoded, then joins them
 * again in several forms. parse_url works left to right through scheme and authority, then cuts
 * the fragment and the query from the remainder; parse_host and parse_path handle what needs more
 * than encoding. The first error ends parsing, and its message is returned in place of a Url. The
 * Url methods encode nothing themselves, so the fields must already hold encoded text. No state is
 * kept between calls.
 */
#include "tarvex/net/url.hpp"

#include <arpa/inet.h>

#include <array>
#include <vector>

namespace tarvex::net {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Accepts both letter cases and returns -1 for any other byte, so callers must test the sign
// before using the value.
int hex_value(unsigned char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The percent-encode sets of the standard, as predicates over one byte. Every byte of a
// non-ASCII character is above 0x7E and so always encoded.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(unsigned char c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
// Listed on its own rather than built on the fragment set: it adds '#' and the single quote but
// lets the backtick through.
bool in_special_query_set(unsigned char c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
}
bool in_path_set(unsigned char c) {
    return in_fragment_set(c) || c == '#' || c == '?' || c == '{' || c == '}';
}
// Covers each delimiter that could end the user name or password early. The range '[' to '^' takes
// in the backslash and ']' as well.
bool in_userinfo_set(unsigned char c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
           c == '|';
}

// No set here contains '%', so escapes already in the input pass through unchanged: "a%20b" stays
// as it is, while "a b" becomes "a%20b".
template <class Set>
void append_encoded(std::string& out, std::string_view text, Set in_set) {
    // Reading the bytes as unsigned keeps c >> 4 within 0..15; a negative char would index outside
    // hex_digits.
    for (unsigned char c : text) {
        if (in_set(c)) {
            out.push_back('%');
            out.push_back(hex_digits[c >> 4]);
            out.push_back(hex_digits[c & 0xF]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

// Decodes in a single pass and keeps malformed escapes literally: "%41" gives "A", "%zz" stays,
// and "%2541" gives "%41" without being decoded again.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(static_cast<unsigned char>(text[i + 1]));
            const int lo = hex_value(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Together with the loop's own increment this steps over all three characters of
                // the escape.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Doubles as the list of accepted schemes: parse_url refuses a scheme that has no port here. It
// expects lower case.
std::optional<uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return std::nullopt;
}

// One IPv4 part in decimal, octal (leading 0) or hexadecimal (0x); none when not a number.
std::optional<uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    // The prefix picks the radix: "10" is 10, "010" is 8 and "0x10" is 16. A lone "0" is too short
    // for either prefix and is read as decimal.
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    // Only a bare "0x" gets here with nothing left, and it counts as zero.
    if (part.empty()) return 0;
    uint64_t value = 0;
    for (unsigned char c : part) {
        const int digit = hex_value(c);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
        // Clamping keeps long digit strings from wrapping round to a small, valid-looking value.
        // The cap is above 2^32, the largest limit parse_ipv4 applies, so a clamped number is
        // still refused there.
        if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // stays out of range
    }
    return value;
}

// Returns at least one part, even for an empty host, so callers may use back() unchecked. The
// parts are views into host and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view host) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// A host whose last label is a number is an IPv4 address (or invalid).
bool ends_in_a_number(std::string_view host) {
    auto parts = split_dots(host);
    if (parts.back().empty()) {
        // A single empty part means the host itself was empty; otherwise the empty part comes from
        // one trailing dot, which is ignored.
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // All-digit labels count even if they are not valid numbers. "09" is not octal, so ipv4_number
    // refuses it, but it must still reach parse_ipv4 and fail there instead of passing as a domain
    // name.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view host) {
    auto parts = split_dots(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::unexpected("invalid IPv4 address");
    std::vector<uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n) return std::unexpected("invalid IPv4 address");
        numbers.push_back(*n);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::unexpected("invalid IPv4 address");
    // The last part fills all bytes the earlier ones leave open. With four parts it must be below
    // 2^8, with three below 2^16, and alone below 2^32.
    const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::unexpected("invalid IPv4 address");
    uint64_t address = numbers.back();
    // Earlier parts take one byte each from the top. For "1.2.3" the sum is 3 + (1 << 24) + (2 <<
    // 16), which prints as 1.2.0.3.
    for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift) out.push_back('.');
    }
    return out;
}

std::expected<std::string, std::string> parse_host(std::string_view input) {
    if (input.empty()) return std::unexpected("empty host");
    if (input.front() == '[') {
        // An input of just "[" fails this test as well, so the length subtraction below cannot go
        // under zero.
        if (input.back() != ']') return std::unexpected("invalid IPv6 address");
        const std::string inner(input.substr(1, input.size() - 2));
        std::array<unsigned char, 16> bytes{};
        // Converting to bytes and back gives one spelling per address: "[0:0:0:0:0:0:0:1]" comes
        // out as "[::1]".
        if (inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) return std::unexpected("invalid IPv6 address");
        char text[INET6_ADDRSTRLEN];
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
        std::string bracketed;
        bracketed.push_back('[');
        bracketed.append(text);
        bracketed.push_back(']');
        return bracketed;
    }
    // Decoding comes before the character checks so that an escaped delimiter is caught too: "%2F"
    // turns into '/' and is refused, while "ex%41mple.com" ends as "example.com".
    std::string domain = percent_decode(input);
    for (char& c : domain) {
        const auto b = static_cast<unsigned char>(c);
        // Internationalised names would need IDNA; the venues' hosts are all ASCII.
        if (b >= 0x80) return std::unexpected("invalid international domain name");
        // A '%' still present after decoding belongs to a malformed or doubly encoded escape, and
        // is refused with the delimiters.
        if (b <= 0x20 || b == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
            c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|')
            return std::unexpected("invalid domain character");
        c = to_lower(c);
    }
    if (domain.empty()) return std::unexpected("empty host");
    // Runs on the decoded, lower-cased name, so a number written with escapes is also treated as
    // an address.
    if (ends_in_a_number(domain)) return parse_ipv4(domain);
    return domain;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// Recognises ".." with either dot, or both, written as %2e in any letter case. The length selects
// the form: two, four or six characters.
bool is_double_dot(std::string_view s) {
    if (s.size() == 2) return s == "..";
    if (s.size() == 4) {
        const std::string lower{to_lower(s[0]), to_lower(s[1]), to_lower(s[2]), to_lower(s[3])};
        return lower == ".%2e" || lower == "%2e.";
    }
    return s.size() == 6 && to_lower(s[2]) == 'e' && to_lower(s[5]) == 'e' && s.substr(0, 2) == "%2" &&
           s.substr(3, 2) == "%2";
}

// The path of a special URL: backslashes count as slashes, dot segments are resolved.
std::string parse_path(std::string_view input) {
    std::vector<std::string> segments;
    if (!input.empty() && (input.front() == '/' || input.front() == '\\')) input.remove_prefix(1);
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < input.size() && input[end] != '/' && input[end] != '\\') ++end;
        const std::string_view segment = input.substr(start, end - start);
        const bool last = end >= input.size();
        if (is_double_dot(segment)) {
            // At the root there is nothing to remove, so extra ".." segments are dropped and the
            // path cannot climb above "/".
            if (!segments.empty()) segments.pop_back();
            // A final dot segment leaves an empty segment behind, which keeps the trailing slash:
            // "/a/b/.." gives "/a/" and "/a/." also gives "/a/".
            if (last) segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last) segments.emplace_back();
        } else {
            std::string encoded;
            append_encoded(encoded, segment, in_path_set);
            segments.push_back(std::move(encoded));
        }
        if (last) break;
        start = end + 1;
    }
    std::string path;
    for (const auto& s : segments) {
        path.push_back('/');
        path.append(s);
    }
    if (path.empty()) path.push_back('/');
    return path;
}

}  // namespace

std::expected<Url, std::string> parse_url(std::string_view raw) {
    // Leading and trailing C0 controls and spaces go, and so does every tab and line break.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    std::string text;
    text.reserve(raw.size());
    for (char c : raw)
        if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);

    Url url;
    size_t i = 0;
    // Checked after the clean-up above, so leading blanks do not hide the scheme. A scheme must
    // start with a letter.
    if (text.empty() || !is_alpha(static_cast<unsigned char>(text[0]))) return std::unexpected("relative URL without a base");
    while (i < text.size() && (is_alpha(static_cast<unsigned char>(text[i])) || is_digit(static_cast<unsigned char>(text[i])) ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        url.scheme.push_back(to_lower(text[i++]));
    if (i >= text.size() || text[i] != ':') return std::unexpected("relative URL without a base");
    ++i;
    const auto scheme_port = default_port(url.scheme);
    if (!scheme_port) return std::unexpected("unsupported URL scheme");

    while (i < text.size() && (text[i] == '/' || text[i] == '\\')) ++i;
    size_t authority_end = i;
    while (authority_end < text.size() && text[authority_end] != '/' && text[authority_end] != '\\' &&
           text[authority_end] != '?' && text[authority_end] != '#')
        ++authority_end;
    // This view, and rest further down, point into text, which must not be changed from here on.
    std::string_view authority = std::string_view(text).substr(i, authority_end - i);

    // The last '@' ends the user information. In "a@b@host" the user name is "a@b", stored as
    // "a%40b", and the host is "host".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const size_t colon = userinfo.find(':');
        // Without a colon the count is npos, so the whole text becomes the user name. Only the
        // first colon separates; later ones belong to the password and are encoded.
        append_encoded(url.username, userinfo.substr(0, colon), in_userinfo_set);
        if (colon != std::string_view::npos) append_encoded(url.password, userinfo.substr(colon + 1), in_userinfo_set);
        authority.remove_prefix(at + 1);
    }

    // The port follows the last ':' that stands outside an IPv6 bracket.
    std::string_view host_text = authority;
    std::string_view port_text;
    bool has_port = false;
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // In "[::1]" the last colon lies before the bracket and is part of the address; in
    // "[::1]:8080" it lies after and starts the port.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host_text = authority.substr(0, colon);
        port_text = authority.substr(colon + 1);
        has_port = true;
    }
    auto host = parse_host(host_text);
    if (!host) return std::unexpected(host.error());
    url.host = std::move(*host);
    // A colon with nothing after it is accepted and means the scheme's default port.
    if (has_port && !port_text.empty()) {
        uint32_t port = 0;
        for (unsigned char c : port_text) {
            if (!is_digit(c)) return std::unexpected("invalid port number");
            port = port * 10 + (c - '0');
            // Testing after each digit keeps the 32-bit value from overflowing, however long the
            // port text is.
            if (port > 65535) return std::unexpected("invalid port number");
        }
        if (port != *scheme_port) url.port = static_cast<uint16_t>(port);
    }

    std::string_view rest = std::string_view(text).substr(authority_end);
    // The fragment is cut off before the query is looked for, because a '?' after '#' belongs to
    // the fragment.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment.emplace();
        append_encoded(*url.fragment, rest.substr(hash + 1), in_fragment_set);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        // Set even when no text follows the '?', so that target() can write the bare '?' back; an
        // unset query writes none.
        url.query.emplace();
        append_encoded(*url.query, rest.substr(question + 1), in_special_query_set);
        rest = rest.substr(0, question);
    }
    url.path = parse_path(rest);
    return url;
}

// The final 0 is reached only for a scheme outside default_port, which parse_url does not produce.
uint16_t Url::port_or_default() const { return port ? *port : default_port(scheme).value_or(0); }

// The form for error texts: user name, password, query and fragment are left out, while host,
// explicit port and path remain.
std::string Url::redacted() const {
    std::string out = scheme + "://" + host;
    if (port) out.append(":").append(std::to_string(*port));
    out.append(path);
    return out;
}

std::string Url::target() const {
    std::string out = path;
    if (query) out.append("?").append(*query);
    return out;
}

// Carries the credentials and the query but no fragment. The transport gives this string to
// libcurl, so it must not go into messages; redacted() is for those.
std::string Url::request_url() const {
    std::string out = scheme + "://";
    if (!username.empty() || !password.empty()) {
        out.append(username);
        // A password without a user name is written as ":password@", which parses back to the same
        // two parts.
        if (!password.empty()) out.append(":").append(password);
        out.push_back('@');
    }
    out.append(host);
    if (port) out.append(":").append(std::to_string(*port));
    out.append(target());
    return out;
}

std::string Url::serialize() const {
    std::string out = request_url();
    if (fragment) out.append("#").append(*fragment);
    return out;
}

}  // namespace tarvex::net
