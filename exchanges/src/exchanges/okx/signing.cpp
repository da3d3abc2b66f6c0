// The two REST requests every operation goes through, the signature and its timestamp, the
// reading of the reply envelope with its code table, and the private stream's login.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/code_envelope.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/utc_time.hpp"

namespace tarvex::exchanges::okx {
namespace {

// The error of a code other than "0".
model::ExchangeError envelope_error(std::string code, std::string msg) {
    // Quoted once up front, so each error below that carries the message has the quoted text; the
    // rate limit and balance errors drop it. The code stays raw for the comparisons and is quoted
    // only in the fallback.
    msg = quote_reply(msg);
    const auto is = [&](std::initializer_list<std::string_view> codes) {
        for (std::string_view c : codes)
            if (code == c) return true;
        return false;
    };
    if (is({"50011", "50061"})) return model::ExchangeError::rate_limited();
    if (is({"50102", "50103", "50104", "50113"})) return model::ExchangeError::authentication_failed(std::move(msg));
    if (is({"51008", "51127", "51131"})) return model::ExchangeError::insufficient_balance();
    if (is({"51000", "51001"})) return model::ExchangeError::invalid_symbol(std::move(msg));
    if (code == "51603") return model::ExchangeError::not_found(std::move(msg));
    return model::ExchangeError::exchange(quote_reply(code), std::move(msg));
}

// Each "{}" pair is a slot filled in order: key, passphrase, timestamp, signature. The argument
// list in okx_login_message must keep that order.
constexpr std::string_view login_template =
    "{\"op\":\"login\",\"args\":[{\"apiKey\":\"{}\",\"passphrase\":\"{}\",\"timestamp\":\"{}\",\"sign\":\"{}\"}]}";

}  // namespace

// Both request functions hand this in as their reader, so a reply counts as success only when its
// code is exactly "0"; otherwise its data is dropped for the mapped error.
std::expected<model::BufferedValue, model::ExchangeError> okx_read_envelope(std::string_view body) {
    auto envelope = read_code_envelope(body);
    if (!envelope) return std::unexpected(std::move(envelope.error()));
    if (envelope->code != "0") return std::unexpected(envelope_error(std::move(envelope->code), std::move(envelope->msg)));
    return std::move(envelope->data);
}

// The offset is signed milliseconds: a clock of 1700000000000 with an offset of -250 stamps the
// instant 1699999999750.
std::string okx_signing_timestamp(uint64_t clock_ms, int64_t offset_ms) {
    return utc_timestamp_text(static_cast<int64_t>(clock_ms) + offset_ms);
}

std::expected<model::BufferedValue, model::ExchangeError> okx_public_request(const OkxAdapter& adapter, std::string_view path,
                                                                      std::string_view query) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    return envelope_public_get(*adapter.setup_.transport, adapter.rest_base_, path, query, okx_read_envelope);
}

std::expected<model::BufferedValue, model::ExchangeError> okx_signed_request(const OkxAdapter& adapter,
                                                                      net::HttpMethod method, std::string_view path,
                                                                      std::string_view query, std::string_view body) {
    // Route, credentials and passphrase are checked before anything is signed, so a failure here
    // returns without sending a request.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    auto passphrase = require_passphrase(**credentials, passphrase_required);
    if (!passphrase) return std::unexpected(std::move(passphrase.error()));

    const std::string_view api_key = (*credentials)->api_key.view();
    const std::string_view api_secret = (*credentials)->api_secret.view();
    // The path with its query is built once and serves both the signed text and the URL, so the
    // two cannot differ. The query is appended as given: "/p" with "a=1" becomes "/p?a=1".
    std::string request_path(path);
    if (!query.empty()) request_path.append("?").append(query);
    // Anything but Post is signed as "GET", while the request itself carries the method passed in;
    // a further method needs its own text here.
    const std::string_view method_text = method == net::HttpMethod::Post ? "POST" : "GET";

    // Each attempt is stamped and signed anew: the venue refuses an expired timestamp.
    SecretString signature;
    const auto build = [&]() -> net::RequestBuild::Result {
        std::string timestamp = okx_signing_timestamp(adapter.setup_.clock(), adapter.time_offset_ms_);
        std::string prehash;
        prehash.reserve(timestamp.size() + method_text.size() + request_path.size() + body.size());
        // The parts join without separators, in the order the signature requires; an empty body
        // adds nothing. The body signed here is the one sent below.
        prehash.append(timestamp).append(method_text).append(request_path).append(body);
        Sha256Digest digest = hmac_sha256(api_secret, prehash);
        signature = SecretString(base64_encode(digest_bytes(digest)));
        digest.fill(0);

        net::HttpRequest request(method, adapter.rest_base_ + request_path);
        // Room for the four authentication headers plus the two conditional ones.
        request.headers.reserve(6);
        // The timestamp is local to this call, so it is moved into its header, and only after the
        // prehash has used it. The signature lives outside the lambda because the masking below
        // still needs it.
        request.header("OK-ACCESS-KEY", api_key)
            .header("OK-ACCESS-SIGN", signature.view())
            .header_owned("OK-ACCESS-TIMESTAMP", std::move(timestamp))
            .header("OK-ACCESS-PASSPHRASE", (*passphrase)->view());
        if (adapter.demo_) request.header("x-simulated-trading", "1");
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // Masking comes before the envelope is read, since an error built from the reply can quote its
    // text.
    if (reply) hide_secrets(reply->body, {api_key, api_secret, (*passphrase)->view(), signature.view()});
    return envelope_reply_data(std::move(reply), okx_read_envelope);
}

SecretString okx_login_message(const Credentials& credentials, const SecretString& passphrase, uint64_t clock_ms) {
    // Whole seconds, unlike the REST stamp, and no offset is added: 1700000000999 gives
    // "1700000000". The same text is signed and sent.
    const std::string timestamp = std::to_string(clock_ms / 1000);
    Sha256Digest digest = hmac_sha256(credentials.api_secret.view(), timestamp + "GET/users/self/verify");
    const SecretString sign(base64_encode(digest_bytes(digest)));
    digest.fill(0);
    return fill_secret_template(login_template, {credentials.api_key.view(), passphrase.view(), timestamp, sign.view()});
}

}  // namespace tarvex::exchanges::okx
