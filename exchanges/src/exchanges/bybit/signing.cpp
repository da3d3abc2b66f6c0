// The two REST requests every operation goes through, the signature, and the reply envelope with
// the map from its codes to errors.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bybit {
namespace {

// The wrapper around each REST reply. The result is held as a buffered value because its shape
// depends on the operation; the caller reads it with its own record.
struct Envelope {
    int64_t retCode = 0;
    std::string retMsg;
    model::BufferedValue result;
};

// Takes the next value whole, whatever its shape, so a failed reply with an odd result can still
// be judged by its code.
model::JsonResult<void> envelope_result(model::TextReader& in, Envelope& envelope) {
    return model::assign(envelope.result, in.read_buffered());
}

// The code is required: were it defaulted, a body without one would keep the initial 0 and pass as
// a success. Here the text readers are the ones filled in, since the envelope is read straight
// from the body.
constexpr model::FieldSpec<Envelope> envelope_fields[] = {
    {"retCode", model::Presence::Required, model::fields::text_i64<&Envelope::retCode>, text_path_only<Envelope>},
    {"retMsg", model::Presence::Defaulted, model::fields::text_text<&Envelope::retMsg>, text_path_only<Envelope>},
    {"result", model::Presence::Defaulted, envelope_result, text_path_only<Envelope>},
};
constexpr model::RecordSpec<Envelope> envelope_spec{"struct Envelope", "struct Envelope with 3 elements",
                                                    envelope_fields};

// Sorts codes into errors that callers can act on. The rate-limit and balance errors drop the
// message. An unlisted code keeps its number as text, so 99 gives an exchange error with code "99"
// and the venue's message.
model::ExchangeError envelope_error(int64_t code, std::string message) {
    message = quote_reply(message);
    switch (code) {
        case 10001:
        case 10004:
        case 10005:
        case 33004: return model::ExchangeError::authentication_failed(std::move(message));
        case 10006:
        case 10018: return model::ExchangeError::rate_limited();
        case 110004:
        case 110007:
        case 170131: return model::ExchangeError::insufficient_balance();
        case 110001:
        case 170213: return model::ExchangeError::not_found(std::move(message));
        default: return model::ExchangeError::exchange(std::to_string(code), std::move(message));
    }
}

}  // namespace

// The code alone decides success. With a non-zero code the result is discarded even if one was
// sent.
std::expected<model::BufferedValue, model::ExchangeError> bybit_read_envelope(std::string_view body) {
    auto envelope = read_reply_record(body, envelope_spec);
    if (!envelope) return std::unexpected(std::move(envelope.error()));
    if (envelope->retCode == 0) return std::move(envelope->result);
    return std::unexpected(envelope_error(envelope->retCode, std::move(envelope->retMsg)));
}

// Gives the HMAC-SHA256 of the text as 64 hex characters. The digest is cleared after the encoding
// has been made; the other way round, the signature would be that of zeros.
SecretString bybit_signature(const SecretString& secret, std::string_view text) {
    Sha256Digest digest = hmac_sha256(secret.view(), text);
    SecretString signature(hex_encode(digest_bytes(digest)));
    digest.fill(0);
    return signature;
}

std::expected<model::BufferedValue, model::ExchangeError> bybit_public_request(const BybitAdapter& adapter,
                                                                        std::string_view path, std::string_view query) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    return envelope_public_get(*adapter.setup_.transport, adapter.rest_base_, path, query, bybit_read_envelope);
}

std::expected<model::BufferedValue, model::ExchangeError> bybit_signed_request(const BybitAdapter& adapter,
                                                                        net::HttpMethod method, std::string_view path,
                                                                        std::string_view query, std::string_view body) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    const std::string_view key = (*credentials)->api_key.view();
    // A POST signs its body and a GET its query, without the "?". The query must arrive already
    // percent-encoded, as the same characters are signed and put in the URL.
    const std::string_view payload = body.empty() ? query : body;
    std::string url;
    url.reserve(adapter.rest_base_.size() + path.size() + 1 + query.size());
    url.append(adapter.rest_base_).append(path);
    if (!query.empty()) url.append("?").append(query);

    // Each attempt is stamped and signed anew: a resend with the first timestamp falls outside
    // the receive window.
    SecretString signature;
    // The signature lives outside this lambda and is overwritten on each attempt. The request
    // refers to it through a view, and it is needed again when the reply is cleaned.
    const auto build = [&]() -> net::RequestBuild::Result {
        std::string timestamp = std::to_string(adapter.now_ms());
        std::string window = std::to_string(adapter.recv_window_ms_);
        std::string signed_text;
        signed_text.reserve(timestamp.size() + key.size() + window.size() + payload.size());
        // The parts are joined in this fixed order with no separators: time 1000, key K, window
        // 5000 and query a=1 give "1000K5000a=1". This must come before the time and window are
        // moved into the headers, which have to carry the very texts that were signed.
        signed_text.append(timestamp).append(key).append(window).append(payload);
        signature = bybit_signature((*credentials)->api_secret, signed_text);

        net::HttpRequest request(method, url);
        // Four signing headers, plus the content type when there is a body.
        request.headers.reserve(5);
        request.header("X-BAPI-API-KEY", key)
            .header_owned("X-BAPI-TIMESTAMP", std::move(timestamp))
            .header_owned("X-BAPI-RECV-WINDOW", std::move(window))
            .header("X-BAPI-SIGN", signature.view());
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // Runs before the envelope is read, so a venue message that echoes the key, secret or
    // signature can't carry them into an error text.
    if (reply) hide_secrets(reply->body, {key, (*credentials)->api_secret.view(), signature.view()});
    return envelope_reply_data(std::move(reply), bybit_read_envelope);
}

}  // namespace tarvex::exchanges::bybit
