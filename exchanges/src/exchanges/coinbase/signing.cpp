// The token every request and subscription carries, the two REST requests, and the reading of
// every reply with the venue's error rules.
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>

#include "exchanges/coinbase/adapter.hpp"
#include "exchanges/coinbase/es256.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/web_token.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// Requests are authorised with a short-lived signed token, and replies are turned into a document
// or a typed error. coinbase_get and coinbase_post check the route, form the URL and the uri to be
// signed, and hand signing_send a builder for the request. The transport calls back for each
// attempt, and the token is made inside that callback. Credentials are hidden in the reply body
// before coinbase_error reads it, because its errors quote that body.
constexpr std::string_view key_required = "Coinbase requires an EC private key";

// Header and claims in the sorted order of their keys, without white space.
constexpr std::string_view token_header = R"({"alg":"ES256","kid":"{}","nonce":"{}","typ":"JWT"})";
// The slots are filled by position: exp, nbf, sub, uri. The two times are JSON numbers and so have
// no quotes.
constexpr std::string_view rest_claims = R"({"exp":{},"iss":"cdp","nbf":{},"sub":"{}","uri":"{}"})";
// For tokens tied to no single request; the slots are the same, without the uri.
constexpr std::string_view stream_claims = R"({"exp":{},"iss":"cdp","nbf":{},"sub":"{}"})";

// The 16 lower-case hexadecimal digits of the token's nonce.
std::string signing_nonce(uint64_t reading) {
    // Starts from all zeros and copies the digits to the right end. The reading 1700000000000 is
    // 18bcfe56800 in hexadecimal, 11 digits, and gives "0000018bcfe56800".
    std::string digits(16, '0');
    // A 64-bit value has at most 16 hexadecimal digits, so the conversion always fits and its
    // error code needs no test.
    char hex[16];
    const auto written = std::to_chars(hex, hex + sizeof hex, reading, 16);
    const size_t count = static_cast<size_t>(written.ptr - hex);
    std::copy(hex, written.ptr, digits.begin() + static_cast<std::ptrdiff_t>(16 - count));
    return digits;
}

// The member under `key` when it is a JSON string; the empty text otherwise.
std::string signing_text_member(const BufferedValue& document, std::string_view key) {
    const BufferedValue* value = document_member(document, key);
    return value != nullptr && value->kind() == Kind::Text ? value->as_text() : std::string();
}

// The search respects letter case, which is why the callers use upper-case parts for codes and
// differently written ones for messages.
bool signing_contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Builds and sends one request, a new token on every attempt; a reply has every credential value
// and the token hidden before anything reads it.
template <class Build>
std::expected<BufferedValue, model::ExchangeError> signing_send(const CoinbaseAdapter& adapter,
                                                         const net::HttpTransport& transport,
                                                         const std::optional<Credentials>& held,
                                                         const std::string& uri, const model::KeptValue* keep,
                                                         Build&& build_request) {
    // Declared outside the callback because it is needed after the send: it holds the token of the
    // latest attempt, which must be hidden in the reply.
    SecretString token;
    // A token carries its own time limits, so an attempt after a wait needs a new one. If making
    // it fails, the error is returned through the transport.
    const auto build = [&]() -> net::RequestBuild::Result {
        auto made = coinbase_jwt(adapter, uri);
        if (!made) return std::unexpected(std::move(made.error()));
        token = std::move(*made);
        net::HttpRequest request = build_request();
        std::string authorization;
        // Seven is the length of "Bearer " with its space.
        authorization.reserve(7 + token.size());
        authorization.append("Bearer ").append(token.view());
        // The token leads the headers, as the venue's own clients send it.
        request.headers.emplace(request.headers.begin(), "Authorization", std::move(authorization));
        return request;
    };
    auto reply = transport.execute_fresh(build);
    if (!reply) return std::unexpected(std::move(reply.error()));
    // A reply came, so the token was made, and the credentials it was made from are there.
    if (auto credentials = require_credentials(held)) {
        // Must run before coinbase_error, which copies parts of the body into errors. An absent
        // third credential is passed as an empty view.
        hide_secrets(reply->body, {(*credentials)->api_key.view(), (*credentials)->api_secret.view(), token.view(),
                                   (*credentials)->extra ? (*credentials)->extra->view() : std::string_view()});
    }
    return coinbase_error(*reply, keep);
}

}  // namespace

std::expected<SecretString, model::ExchangeError> coinbase_jwt(const CoinbaseAdapter& adapter, std::optional<std::string> uri) {
    return coinbase_token(*adapter.credentials_, adapter.setup_.clock, std::move(uri));
}

// Without a uri the claims leave that member out, which is the form for streams. The PEM key is
// taken from the extra credential, and its absence is an error of its own, distinct from missing
// credentials.
std::expected<SecretString, model::ExchangeError> coinbase_token(const std::optional<Credentials>& held, const WallClock& clock,
                                                          std::optional<std::string> uri) {
    auto credentials = require_credentials(held);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    if (!(*credentials)->extra) return std::unexpected(model::ExchangeError::invalid_credentials(key_required));
    auto key = Es256Key::from_pem((*credentials)->extra->view());
    if (!key) return std::unexpected(std::move(key.error()));

    // The clock is read twice: the first reading gives the validity times, the second the nonce.
    const uint64_t t1 = clock();
    const uint64_t t2 = clock();
    const uint64_t nbf = t1 / 1000;
    const std::string nbf_text = std::to_string(nbf);
    // The token is valid for 120 seconds from nbf: 1700000000 gives an exp of 1700000120.
    const std::string exp_text = std::to_string(nbf + 120);
    const std::string_view key_name = (*credentials)->api_key.view();

    // The key name appears in both parts, as kid here and as sub in the claims.
    const SecretString header = fill_secret_template(token_header, {key_name, signing_nonce(t2)});
    const SecretString claims = uri ? fill_secret_template(rest_claims, {exp_text, nbf_text, key_name, *uri})
                                    : fill_secret_template(stream_claims, {exp_text, nbf_text, key_name});
    std::string token = token_signing_input(header.view(), claims.view());
    // One for the dot and 86 for the signature: 64 bytes are 512 bits, which at 6 bits a character
    // need 86 characters without padding.
    token.reserve(token.size() + 1 + 86);  // the signature segment, without a second allocation
    // At this point the token is exactly the text to be signed, so signing has to come before the
    // signature is appended.
    const Es256Signature signature = key->sign(token);
    append_token_signature(token, std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
    SecretString made(token);
    // The plain string still holds the full token after the copy into SecretString.
    // OPENSSL_cleanse is used because an ordinary overwrite of memory that is not read again may
    // be optimised away.
    OPENSSL_cleanse(token.data(), token.size());
    return made;
}

std::expected<BufferedValue, model::ExchangeError> coinbase_get(const CoinbaseAdapter& adapter, std::string_view path,
                                                         std::string_view query, const model::KeptValue* keep) {
    // The route is checked before a token is made or anything is sent.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url;
    url.reserve(adapter.rest_base_.size() + path.size() + 1 + query.size());
    url.append(adapter.rest_base_).append(path);
    if (!query.empty()) url.append("?").append(query);
    // The signed uri is the method, the host and the path. The query goes into the URL only and is
    // not part of the claim.
    return signing_send(adapter, *adapter.setup_.transport, *adapter.credentials_, "GET " + adapter.uri_host_ + std::string(path), keep,
                        [&] { return net::HttpRequest(net::HttpMethod::Get, url); });
}

std::expected<BufferedValue, model::ExchangeError> coinbase_post(const CoinbaseAdapter& adapter, std::string_view path,
                                                          std::string_view body, const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    const std::string url = adapter.rest_base_ + std::string(path);
    // The lambda refers to url and body by reference and copies the body on each call, so every
    // attempt gets a complete request of its own.
    return signing_send(adapter, *adapter.setup_.transport, *adapter.credentials_, "POST " + adapter.uri_host_ + std::string(path), keep, [&] {
        net::HttpRequest request(net::HttpMethod::Post, url, std::string(body));
        request.header("Content-Type", "application/json");
        return request;
    });
}

// For a 2xx status the document is returned even if it reports a failure inside, as a refused
// order does; the caller has to look. For any other status the rules below are tried in order and
// the first match decides.
std::expected<BufferedValue, model::ExchangeError> coinbase_error(const net::HttpResponse& reply, const model::KeptValue* keep) {
    if (reply.status >= 200 && reply.status <= 299) return read_document(reply.body, keep);
    // A body that is not JSON counts as null: only the status rules can then hold.
    static constexpr model::KeptMember error_members[] = {{"error"}, {"message"}};
    static constexpr model::KeptValue error_keep{error_members};
    auto document = read_document(reply.body, error_keep);
    // Named so that the reference below has an object to bind to for the rest of the function.
    const BufferedValue none;
    const BufferedValue& body = document ? *document : none;
    std::string code = signing_text_member(body, "error");
    std::string message = signing_text_member(body, "message");
    // Rules that may match either text search this joined form; those that need the code alone
    // search code.
    const std::string combined = code + " " + message;

    // Comes ahead of the status rules, so a lack of funds is reported as such even when the status
    // is 401 or 404.
    if (signing_contains(code, "INSUFFICIENT_FUND") || signing_contains(combined, "Insufficient"))
        return std::unexpected(model::ExchangeError::insufficient_balance());
    if (reply.status == 401 || signing_contains(code, "UNAUTHORIZED") || signing_contains(combined, "authentication"))
        return std::unexpected(model::ExchangeError::authentication_failed(quote_reply(message)));
    // The wait is taken from the reply's headers, not from its body.
    if (reply.status == 429 || signing_contains(code, "RATE"))
        return std::unexpected(model::ExchangeError::rate_limited(retry_after(reply.headers)));
    if (reply.status == 404 || signing_contains(code, "NOT_FOUND"))
        return std::unexpected(model::ExchangeError::not_found(quote_reply(message)));
    // Both conditions are needed, since an INVALID code may concern some other part of the
    // request.
    if (signing_contains(code, "INVALID") && signing_contains(combined, "product"))
        return std::unexpected(model::ExchangeError::invalid_symbol(quote_reply(message)));
    // Filled in only after the rules have looked at the code: a 503 without one is reported with
    // the code "503".
    if (code.empty()) code = std::to_string(reply.status);
    return std::unexpected(model::ExchangeError::exchange(quote_reply(code), quote_reply(message)));
}

}  // namespace tarvex::exchanges::coinbase
