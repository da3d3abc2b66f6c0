// The two REST requests every operation goes through, key-version-2 signing, and the reading of
// the venue's reply envelope with its code table.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/code_envelope.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

constexpr std::string_view passphrase_required = "KuCoin requires a passphrase";

}  // namespace

// Runs on every reply, public or signed. A transport failure passes through unchanged; otherwise
// the body alone decides between data and error, and the HTTP status plays no part here.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_reply_data(const net::HttpResult& reply) {
    if (!reply) return std::unexpected(reply.error());
    auto data = kucoin_read_envelope(reply->body);
    if (!data) {
        // The envelope reader sees no headers, so its rate-limit error has no delay. The delay is
        // filled in here, in place, from the reply's headers; one already set is kept.
        if (auto* limited = data.error().get_if<model::ExchangeError::RateLimited>(); limited && !limited->delay)
            limited->delay = retry_after(reply->headers);
    }
    return data;
}

// HMAC-SHA256 of the text keyed with the secret, then base64 of the raw digest rather than of its
// hex form: 32 bytes become 44 characters.
SecretString kucoin_signature(std::string_view secret, std::string_view text) {
    Sha256Digest digest = hmac_sha256(secret, text);
    SecretString encoded(base64_encode(digest_bytes(digest)));
    digest.fill(0);
    return encoded;
}

// Maps the envelope's code to a result. Only "200000" yields data, and a code not listed ends as a
// general exchange error that keeps both code and message.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_read_envelope(std::string_view body) {
    auto envelope = read_code_envelope(body);
    if (!envelope) return std::unexpected(std::move(envelope.error()));
    const std::string& code = envelope->code;
    if (code == "200000") return std::move(envelope->data);
    if (code == "429000") return std::unexpected(model::ExchangeError::rate_limited());
    if (code == "400003" || code == "400004" || code == "400005" || code == "400006" || code == "400007")
        return std::unexpected(model::ExchangeError::authentication_failed(quote_reply(envelope->msg)));
    // The venue's message is dropped here: callers act on the kind of error, which has no text of
    // its own.
    if (code == "200004" || code == "400100") return std::unexpected(model::ExchangeError::insufficient_balance());
    if (code == "400600" || code == "404000")
        return std::unexpected(model::ExchangeError::not_found(quote_reply(envelope->msg)));
    return std::unexpected(model::ExchangeError::exchange(quote_reply(envelope->code), quote_reply(envelope->msg)));
}

// An unsigned GET. The route check comes first, so a refused route costs no request.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_public_request(const KucoinAdapter& adapter,
                                                                         std::string_view path,
                                                                         std::string_view query, bool in_poll) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url;
    url.reserve(adapter.rest_base_.size() + path.size() + 1 + query.size());
    // The "?" is appended even when the query is empty. Nothing signs this URL, so its exact form
    // matters less than in kucoin_signed_request.
    url.append(adapter.rest_base_).append(path).append("?").append(query);
    net::HttpRequest request(net::HttpMethod::Get, std::move(url));
    if (in_poll) prepare_poll_snapshot(request);
    return kucoin_reply_data(adapter.setup_.transport->execute(request));
}

// Route, credentials and passphrase are checked in that order before anything is signed or sent,
// and the first to fail is the error returned.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_signed_request(const KucoinAdapter& adapter,
                                                                         net::HttpMethod method, std::string_view path,
                                                                         std::string_view query,
                                                                         std::string_view body) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    // The header code below dereferences signed_passphrase_ without a test, so the adapter must
    // have set it by the time a request is built.
    if (auto passphrase = require_passphrase(**credentials, passphrase_required); !passphrase)
        return std::unexpected(std::move(passphrase.error()));

    const std::string_view verb = net::method_name(method);
    // The path and query exactly as they are sent: the signature covers the encoded text.
    std::string target;
    target.reserve(path.size() + 1 + query.size());
    target.append(path);
    // The "?" is added only for a non-empty query. The same target goes into the signature and the
    // URL, so the two cannot differ.
    if (!query.empty()) target.append("?").append(query);
    const std::string_view secret = (*credentials)->api_secret.view();
    const std::string_view api_key = (*credentials)->api_key.view();

    // Each attempt is stamped and signed anew, so a resend never carries a stale timestamp.
    SecretString signature;
    // Captures by reference and may run more than once, so it must not consume path, target or
    // body. The signature lives outside it because the reply is searched for it afterwards.
    const auto build = [&]() -> net::RequestBuild::Result {
        // The offset may be negative, hence the signed sum: a clock of 1700000000000 with an
        // offset of -250 stamps 1699999999750.
        const int64_t now = static_cast<int64_t>(adapter.setup_.clock()) + adapter.clock_offset_ms_;
        std::string timestamp = std::to_string(now);
        std::string signed_text;
        signed_text.reserve(timestamp.size() + verb.size() + target.size() + body.size());
        // The order is fixed by the venue: timestamp, verb, target, body. A GET of /a with query
        // b=1 at 1700000000000 signs "1700000000000GET/a?b=1".
        signed_text.append(timestamp).append(verb).append(target).append(body);
        signature = kucoin_signature(secret, signed_text);

        net::HttpRequest request(method, adapter.rest_base_ + target);
        request.headers.reserve(6);
        request.header("KC-API-KEY", api_key);
        request.header("KC-API-SIGN", signature.view());
        // The timestamp can be moved away only now, after signed_text has taken its copy.
        request.header_owned("KC-API-TIMESTAMP", std::move(timestamp));
        // The venue is sent the passphrase signed with the secret, never the passphrase itself.
        request.header("KC-API-PASSPHRASE", adapter.signed_passphrase_->view());
        request.header("KC-API-KEY-VERSION", "2");
        // The body is copied, not moved, since a later attempt needs it again. The bytes sent are
        // those that were signed.
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    if (reply) {
        // Must come before the envelope is read, because its errors quote the venue's message,
        // which could echo a key or signature. The signature masked is that of the last attempt
        // built.
        hide_secrets(reply->body, {api_key, secret, signature.view(), adapter.signed_passphrase_->view(),
                                   (*credentials)->passphrase ? (*credentials)->passphrase->view() : std::string_view()});
    }
    return kucoin_reply_data(reply);
}

}  // namespace tarvex::exchanges::kucoin
