// The two REST requests every operation goes through, the signature (the same on the classic and
// the v3 paths), the reading of the reply envelope with the code tables of both kinds of account,
// and the private stream's login.
#include <algorithm>

#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/code_envelope.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::bitget {
namespace {

// The error of a code other than "00000". The unified account's replies use codes of their own
// beside the classic ones, which keep their meaning there.
model::ExchangeError envelope_error(std::string code, std::string msg, BitgetApi api) {
    // Quoted once up front, since three of the results below carry the message.
    msg = quote_reply(msg);
    // The first list applies to both kinds of account, the second only to the unified one. For
    // example, "43001" becomes not_found on either, but "25204" does so only on the unified
    // account and otherwise falls through to the general exchange error.
    const auto is = [&](std::initializer_list<std::string_view> classic, std::initializer_list<std::string_view> unified) {
        return std::ranges::find(classic, code) != classic.end() ||
               (api == BitgetApi::Unified && std::ranges::find(unified, code) != unified.end());
    };
    // No code stands in two of these groups, so the order of the tests does not matter.
    if (is({"30007", "429"}, {"25004"})) return model::ExchangeError::rate_limited();
    if (is({"40009", "40012", "40037"}, {"40006", "40008"}))
        return model::ExchangeError::authentication_failed(std::move(msg));
    if (is({"43011", "43012"}, {"25202", "25203"})) return model::ExchangeError::insufficient_balance();
    if (is({"40034", "43001"}, {"25204"})) return model::ExchangeError::not_found(std::move(msg));
    // Other codes are kept in the error, where bitget_refused_for_api looks for "40084" and
    // "40085". Adding either to a group above would hide it from that function.
    return model::ExchangeError::exchange(quote_reply(code), std::move(msg));
}

// Fails in two ways: the envelope itself cannot be read, or it reads well but its code is not
// exactly "00000". Only past both tests is the data handed on.
std::expected<model::BufferedValue, model::ExchangeError> read_envelope_of(std::string_view body, BitgetApi api) {
    auto envelope = read_code_envelope(body);
    if (!envelope) return std::unexpected(std::move(envelope.error()));
    if (envelope->code != "00000")
        return std::unexpected(envelope_error(std::move(envelope->code), std::move(envelope->msg), api));
    return std::move(envelope->data);
}

// The v3 paths are the unified account's.
constexpr std::string_view unified_prefix = "/api/v3/";

// Standard Base64 of HMAC-SHA256 keyed with the secret; the digest is wiped once encoded.
SecretString base64_signature(std::string_view secret, std::string_view text) {
    // The encoding has to be finished before the digest is cleared. The 32 bytes become 44
    // characters of Base64.
    Sha256Digest digest = hmac_sha256(secret, text);
    SecretString encoded(base64_encode(digest_bytes(digest)));
    digest.fill(0);
    return encoded;
}

// The four "{}" are filled in order, so bitget_login_message must pass key, passphrase, timestamp
// and signature in this sequence. The JSON's own braces never stand together as "{}".
constexpr std::string_view login_template =
    "{\"op\":\"login\",\"args\":[{\"apiKey\":\"{}\",\"passphrase\":\"{}\",\"timestamp\":\"{}\",\"sign\":\"{}\"}]}";

}  // namespace

std::expected<model::BufferedValue, model::ExchangeError> read_envelope(std::string_view body) {
    return read_envelope_of(body, BitgetApi::Classic);
}

std::expected<model::BufferedValue, model::ExchangeError> read_unified_envelope(std::string_view body) {
    return read_envelope_of(body, BitgetApi::Unified);
}

// Names the other kind of account when the refusal's code points to it, and nothing for other
// errors. The code counts only against the API that was used: "40085" after a Classic call gives
// Unified, but after a Unified call gives nothing.
std::optional<BitgetApi> bitget_refused_for_api(const model::ExchangeError& error, BitgetApi api) {
    const auto* refusal = error.get_if<model::ExchangeError::Exchange>();
    if (refusal == nullptr) return std::nullopt;
    if (api == BitgetApi::Classic && refusal->code == "40085") return BitgetApi::Unified;
    if (api == BitgetApi::Unified && refusal->code == "40084") return BitgetApi::Classic;
    return std::nullopt;
}

// Needs no credentials; a failed route check returns before the transport is used.
std::expected<model::BufferedValue, model::ExchangeError> bitget_public_request(const BitgetAdapter& adapter,
                                                                         std::string_view path,
                                                                         std::string_view query) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    return envelope_public_get(*adapter.setup_.transport, adapter.rest_base_, path, query, read_envelope);
}

// The route, the credentials and the passphrase are checked in turn before anything is built, so a
// missing one is reported without a request being sent.
std::expected<model::BufferedValue, model::ExchangeError> bitget_signed_request(const BitgetAdapter& adapter,
                                                                         net::HttpMethod method, std::string_view path,
                                                                         std::string_view query,
                                                                         std::string_view body) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    auto passphrase = require_passphrase(**credentials, passphrase_required);
    if (!passphrase) return std::unexpected(std::move(passphrase.error()));

    // These are views into the stored credentials, not copies, so the credentials must stay in
    // place until the reply has been scrubbed below.
    const std::string_view api_key = (*credentials)->api_key.view();
    const std::string_view api_secret = (*credentials)->api_secret.view();
    // The path and query exactly as they are sent: the signature covers the encoded text.
    std::string request_path(path);
    // An order query becomes "/api/v2/spot/trade/orderInfo?orderId=123". This one string goes into
    // both the signed text and the URL, which keeps them identical.
    if (!query.empty()) request_path.append("?").append(query);
    // Any method other than Post is signed as "GET", so a further method would need its own text
    // here.
    const std::string_view method_text = method == net::HttpMethod::Post ? "POST" : "GET";

    // Each attempt is stamped and signed anew, so a resend never carries an expired timestamp.
    SecretString signature;
    // The signature is kept outside the lambda because hide_secrets needs it after the call; each
    // attempt overwrites it, leaving that of the last one.
    const auto build = [&]() -> net::RequestBuild::Result {
        std::string timestamp = std::to_string(adapter.setup_.clock());
        std::string prehash;
        prehash.reserve(timestamp.size() + method_text.size() + request_path.size() + body.size());
        // The venue recomputes the signature over these parts in this order, without separators:
        // stamp 1700000000000 on a GET begins "1700000000000GET/api/". An empty body adds nothing.
        prehash.append(timestamp).append(method_text).append(request_path).append(body);
        signature = base64_signature(api_secret, prehash);

        net::HttpRequest request(method, adapter.rest_base_ + request_path);
        // Five headers are always set and Content-Type is the sixth when there is a body.
        request.headers.reserve(6);
        request.header("ACCESS-KEY", api_key)
            .header("ACCESS-SIGN", signature.view())
            .header_owned("ACCESS-TIMESTAMP", std::move(timestamp))
            .header("ACCESS-PASSPHRASE", (*passphrase)->view())
            .header("locale", "en-US");
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // Must come before the envelope is read, because errors built from it quote the reply's text
    // and could otherwise repeat a secret that the venue echoed.
    if (reply) hide_secrets(reply->body, {api_key, api_secret, (*passphrase)->view(), signature.view()});
    // The path alone picks the code table, so a call under the v3 prefix gets the unified codes
    // without the caller saying so.
    return envelope_reply_data(std::move(reply), path.starts_with(unified_prefix) ? read_unified_envelope : read_envelope);
}

// The login is stamped in whole seconds, so the millisecond clock is divided down: 1700000000999
// gives "1700000000", and the signed text is "1700000000GET/user/verify". The same `seconds` text
// is signed and sent, since the two have to match.
SecretString bitget_login_message(const Credentials& credentials, const SecretString& passphrase, uint64_t clock_ms) {
    const std::string seconds = std::to_string(clock_ms / 1000);
    const SecretString sign = base64_signature(credentials.api_secret.view(), seconds + "GET/user/verify");
    return fill_secret_template(login_template, {credentials.api_key.view(), passphrase.view(), seconds, sign.view()});
}

}  // namespace tarvex::exchanges::bitget
