// The two REST requests every operation goes through, the HMAC-SHA512 signature over five lines,
// and the reading of a reply with the venue's label table.
#include <algorithm>

#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/book_resync.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::Presence;
namespace fields = model::fields;

// The body of a failed reply.
struct GateErrorBody {
    std::string label;
    std::string message;
};

constexpr model::FieldSpec<GateErrorBody> error_fields[] = {
    {"label", Presence::Defaulted, fields::text_text<&GateErrorBody::label>, fields::text<&GateErrorBody::label>},
    {"message", Presence::Defaulted, fields::text_text<&GateErrorBody::message>,
     fields::text<&GateErrorBody::message>},
};
constexpr model::RecordSpec<GateErrorBody> error_body{"struct GateError", "struct GateError with 2 elements",
                                                      error_fields};

// The label picks the kind of error: the lists are tried in order and the first exact,
// case-sensitive match returns. Each return may therefore move the message out, as no later branch
// reads it.
model::ExchangeError signing_error_of(const net::HttpResponse& response) {
    auto body = read_reply_record(response.body, error_body);
    // A body that is no Gate error (an HTML page, say) is named by its status code, quoted.
    std::string label = body ? std::move(body->label) : std::to_string(response.status);
    // Only the label has been moved out of the body, so its message is still whole here. Without a
    // readable record the entire reply text stands in for the message.
    std::string message = quote_reply(body ? std::string_view(body->message) : std::string_view(response.body));
    const auto is = [&](std::initializer_list<std::string_view> labels) {
        return std::ranges::find(labels, label) != labels.end();
    };
    // The wait comes from the reply's headers, not its body, and the message is dropped.
    if (is({"RATE_LIMIT", "TOO_MANY_REQUESTS"})) return model::ExchangeError::rate_limited(retry_after(response.headers));
    if (is({"INVALID_KEY", "INVALID_SIGNATURE", "SIGN_MISMATCH", "AUTHENTICATION_FAILED"}))
        return model::ExchangeError::authentication_failed(std::move(message));
    if (is({"BALANCE_NOT_ENOUGH", "INSUFFICIENT_AVAILABLE"})) return model::ExchangeError::insufficient_balance();
    if (is({"ORDER_NOT_FOUND"})) return model::ExchangeError::not_found(std::move(message));
    if (is({"INVALID_CURRENCY_PAIR"})) return model::ExchangeError::invalid_symbol(std::move(message));
    // Any label not listed above ends here. An HTML page sent with status 502 gets the label
    // "502", matches no list, and is reported as code "502" with the page text as its message.
    return model::ExchangeError::exchange(quote_reply(label), std::move(message));
}

// A transport failure passes through unchanged; a reply of any status goes on to gate_error, which
// tells success from refusal.
std::expected<model::BufferedValue, model::ExchangeError> signing_reply(net::HttpResult reply, const model::KeptValue* keep) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    return gate_error(*reply, keep);
}

}  // namespace

// Handles successes as well as errors: a status from 200 to 299 yields the parsed body, while 199
// or 301 becomes an error. A null keep parses the body without a member filter.
std::expected<model::BufferedValue, model::ExchangeError> gate_error(const net::HttpResponse& response,
                                                              const model::KeptValue* keep) {
    if (response.status >= 200 && response.status <= 299)
        return keep != nullptr ? parse_stream_message(response.body, *keep) : parse_stream_message(response.body);
    return std::unexpected(signing_error_of(response));
}

// The 64-byte digest becomes 128 hex characters, held as a secret; the raw bytes are then
// overwritten.
SecretString gate_signature(std::string_view secret, std::string_view text) {
    Sha512Digest digest = hmac_sha512(secret, text);
    SecretString signature(hex_encode(digest_bytes(digest)));
    digest.fill(0);
    return signature;
}

// Five lines joined by four newlines, with none at the end. An empty query still keeps its line:
// GET on "/p" at 17 gives "GET", "/p", an empty line, the body digest, then "17".
std::string gate_signing_text(std::string_view method, std::string_view path, std::string_view query,
                              std::string_view body, std::string_view timestamp) {
    // The body is signed through its SHA-512 digest, and an empty body is hashed too, so this line
    // is never left out.
    const std::string body_digest = hex_encode(digest_bytes(sha512(body)));
    std::string text;
    text.reserve(method.size() + path.size() + query.size() + body_digest.size() + timestamp.size() + 4);
    text.append(method).append("\n").append(path).append("\n").append(query).append("\n");
    return text.append(body_digest).append("\n").append(timestamp);
}

// Needs no credentials and adds no signature. The "?" is written even when the query is empty,
// unlike in gate_signed_request.
std::expected<model::BufferedValue, model::ExchangeError> gate_public_request(const GateAdapter& adapter, std::string_view path,
                                                                       std::string_view query, const model::KeptValue* keep,
                                                                       bool in_poll) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url;
    url.reserve(adapter.rest_base_.size() + path.size() + 1 + query.size());
    url.append(adapter.rest_base_).append(path).append("?").append(query);
    net::HttpRequest request(net::HttpMethod::Get, std::move(url));
    if (in_poll) prepare_poll_snapshot(request);
    return signing_reply(adapter.setup_.transport->execute(request), keep);
}

// The method, path, query and body signed are the very ones sent, so the caller must pass path and
// query in their final encoded form. The signed path leaves out rest_base_.
std::expected<model::BufferedValue, model::ExchangeError> gate_signed_request(const GateAdapter& adapter,
                                                                       net::HttpMethod method, std::string_view path,
                                                                       std::string_view query, std::string_view body,
                                                                       const model::KeptValue* keep) {
    // The route and then the credentials are checked before anything is built, so a refusal here
    // sends nothing.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));

    // These are views into the credentials, read again on each attempt and once more when the
    // reply is scrubbed, so the credentials must stay alive until then.
    const std::string_view api_key = (*credentials)->api_key.view();
    const std::string_view api_secret = (*credentials)->api_secret.view();
    std::string url;
    url.reserve(adapter.rest_base_.size() + path.size() + 1 + query.size());
    url.append(adapter.rest_base_).append(path);
    if (!query.empty()) url.append("?").append(query);

    // Each attempt is stamped and signed anew, so a resend never carries a stale timestamp.
    SecretString signature;
    // The signature is kept outside this builder so that the last attempt's value is still at hand
    // for scrubbing the reply.
    const auto build = [&]() -> net::RequestBuild::Result {
        std::string timestamp = std::to_string(adapter.now_seconds());
        // The timestamp signed here must equal the one in the header, so one string serves both
        // and is moved into the request only after signing.
        signature = gate_signature(api_secret, gate_signing_text(net::method_name(method), path, query, body, timestamp));
        net::HttpRequest request(method, url);
        request.headers.reserve(4);
        request.header("KEY", api_key);
        request.header("SIGN", signature.view());
        request.header_owned("Timestamp", std::move(timestamp));
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            // Copied rather than moved, since the builder may run again for another attempt.
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // Must come before signing_reply, which can quote the reply text in an error: a key or
    // signature echoed by the venue would otherwise end up in that message.
    if (reply) hide_secrets(reply->body, {api_key, api_secret, signature.view()});
    return signing_reply(std::move(reply), keep);
}

}  // namespace tarvex::exchanges::gate
