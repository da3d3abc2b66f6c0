// The four REST requests every operation goes through (spot public GET and signed POST, Futures
// public GET and signed call), the request nonce, the HMAC-SHA512 signature, and the reading of
// both reply envelopes with their error tables.
#include <openssl/crypto.h>

#include <algorithm>

#include "exchanges/kraken/adapter.hpp"
#include "exchanges/mod/unicode_trim.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/member_numbers.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// Goes with the text append_form_fields builds, name=value pairs joined by '&'; a change to one
// needs a change to the other.
constexpr std::string_view form_type = "application/x-www-form-urlencoded";
constexpr std::string_view secret_not_base64 = "api secret must be valid base64";

// An absent member and one that is not text both give null. The pointer leads into the document,
// so it is good only while that document lives and is not moved from.
const std::string* envelope_text(const BufferedValue* value) {
    return value != nullptr && value->kind() == Kind::Text ? &value->as_text() : nullptr;
}

// The spot error table: the first row whose text the venue's error contains.
model::ExchangeError spot_error(std::string e) {
    // A case-sensitive substring test, because the venue puts a prefix before the phrase:
    // "EAPI:Invalid nonce" contains "Invalid nonce" and so becomes authentication_failed. Where
    // one text holds two of the phrases, the earlier row wins.
    const auto has = [&](std::string_view part) { return e.find(part) != std::string::npos; };
    if (has("Insufficient funds")) return model::ExchangeError::insufficient_balance();
    // A refused nonce gets the same kind as a bad key; the quoted text is what tells them apart.
    if (has("Invalid key") || has("Invalid signature") || has("Permission denied") || has("Invalid nonce"))
        return model::ExchangeError::authentication_failed(quote_reply(e));
    if (has("Rate limit")) return model::ExchangeError::rate_limited();
    if (has("Unknown order")) return model::ExchangeError::not_found(quote_reply(e));
    if (has("Unknown asset pair")) return model::ExchangeError::invalid_symbol(quote_reply(e));
    return model::ExchangeError::exchange("kraken", quote_reply(e));
}

// The Futures error table, by the whole code.
model::ExchangeError futures_error(std::string e) {
    // Equality, not containment as in the spot table: a code with anything before or after it
    // falls through to the general error at the end.
    const auto is = [&](std::initializer_list<std::string_view> codes) { return std::ranges::find(codes, e) != codes.end(); };
    if (is({"insufficientFunds", "insufficientAvailableFunds"})) return model::ExchangeError::insufficient_balance();
    if (is({"orderNotFound", "notFound"})) return model::ExchangeError::not_found(quote_reply(e));
    // A suspended market and a bad argument share the kind of an invalid symbol, so a caller that
    // must tell them apart has the quoted code to go by.
    if (is({"invalidUnit", "invalidArgument", "marketSuspended"})) return model::ExchangeError::invalid_symbol(quote_reply(e));
    if (is({"invalidAccount", "authenticationError"})) return model::ExchangeError::authentication_failed(quote_reply(e));
    if (is({"apiLimitExceeded"})) return model::ExchangeError::rate_limited();
    return model::ExchangeError::exchange("kraken-futures", quote_reply(e));
}

std::expected<BufferedValue, model::ExchangeError> read_spot_envelope(std::string_view body, const model::KeptValue* keep) {
    return kraken_error(body, KrakenInterface::Spot, keep);
}

// A Futures reply: the transport's failure unchanged, the body judged by its envelope whatever
// the status, and a rate limit given the reply's Retry-After.
std::expected<BufferedValue, model::ExchangeError> futures_reply(net::HttpResult reply, const model::KeptValue* keep) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto document = kraken_error(reply->body, KrakenInterface::Futures, keep);
    if (!document) {
        // The pointer leads into the error that `document` holds, so the delay written through it
        // goes out with the return below. A delay already set is kept.
        if (auto* limited = document.error().get_if<model::ExchangeError::RateLimited>(); limited != nullptr && !limited->delay)
            limited->delay = retry_after(reply->headers);
    }
    return document;
}

}  // namespace

// What `keep` describes differs by interface. For spot it is the value of "result", which alone is
// returned; for Futures it is the whole reply, since "result" there is a status word and the data
// stands in members beside it.
std::expected<BufferedValue, model::ExchangeError> kraken_error(std::string_view body, KrakenInterface form,
                                                         const model::KeptValue* keep) {
    // The envelope's own members are read whole beside what the caller reads.
    const model::KeptMember spot_members[] = {{"error", nullptr}, {"result", keep}};
    const model::KeptValue spot_keep{spot_members};
    const EnvelopeKeep futures_keep(keep, {"result", "error"});
    // A null keep stays null for either interface, and the whole body is read.
    auto document = read_document(body, keep == nullptr                   ? nullptr
                                        : form == KrakenInterface::Futures ? futures_keep.get()
                                                                           : &spot_keep);
    if (!document) return document;
    if (form == KrakenInterface::Futures) {
        const std::string* result = envelope_text(document_member(*document, "result"));
        // Only the text "error" is a failure; a reply without "result", or with another word in
        // it, goes back whole as a success.
        if (result == nullptr || *result != "error") return document;
        const std::string* code = envelope_text(document_member(*document, "error"));
        // A failure without a code becomes "unknown error", which matches no row of the table and
        // so ends as the general kraken-futures error.
        return std::unexpected(futures_error(code != nullptr ? *code : std::string("unknown error")));
    }
    // An ordered document holds each key once, so the member found is the one the order kept.
    if (BufferedValue* errors = find_member(*document, "error");
        errors != nullptr && errors->kind() == Kind::List && !errors->as_list().empty() &&
        errors->as_list().front().kind() == Kind::Text)
        return std::unexpected(spot_error(std::move(errors->as_list().front().as_text())));
    // Errors were looked at first, so a reply with both an error text and a result fails. An empty
    // error list comes through to here.
    if (BufferedValue* result = find_member(*document, "result"))
        return std::move(*result);
    return std::unexpected(model::ExchangeError::deserialization("missing result"));
}

// The stream decoders read their required figures through this (book levels, trades, spot tickers
// and balances), so a change here reaches each of these.
std::expected<model::Decimal, model::ExchangeError> kraken_decimal_field(const BufferedValue& value, std::string_view key) {
    return json_decimal_field(value, key);
}

// Turns the base64 secret into the raw HMAC key. Whitespace at either end, such as a pasted
// newline, is dropped before decoding. A secret that does not decode gives none here and becomes
// an error when kraken_sign_with_key is asked to sign.
std::optional<SecretString> kraken_signing_key(std::string_view secret) {
    std::optional<std::string> decoded = base64_decode(detail::trim_unicode_whitespace(secret));
    if (!decoded) return std::nullopt;
    SecretString key(*decoded);
    // The wipe has to follow the making of the key, which reads these bytes, and precede the
    // return, since a std::string frees its memory without clearing it.
    OPENSSL_cleanse(decoded->data(), decoded->size());
    return key;
}

std::expected<SecretString, model::ExchangeError> kraken_sign_with_key(const std::optional<SecretString>& key,
                                                                std::string_view message) {
    if (!key) return std::unexpected(model::ExchangeError::invalid_credentials(secret_not_base64));
    Sha512Digest mac = hmac_sha512(key->view(), message);
    // The 64 raw bytes of the HMAC become 88 characters of base64, the form both signature headers
    // carry.
    SecretString signature(base64_encode(digest_bytes(mac)));
    OPENSSL_cleanse(mac.data(), mac.size());
    return signature;
}

// Decodes the secret on each call; the request paths sign with the adapter's already decoded key
// instead.
std::expected<SecretString, model::ExchangeError> kraken_sign(std::string_view secret, std::string_view message) {
    return kraken_sign_with_key(kraken_signing_key(secret), message);
}

// The '&' depends on whether `out` already has text, so the same loop extends "nonce=17" to
// "nonce=17&pair=XBTUSD" and starts an empty string with "pair=XBTUSD". Names go out as given and
// must need no encoding; values are percent-encoded.
void append_form_fields(std::string& out, const FormFields& fields) {
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out.append(name).append("=");
        append_percent_encoded(out, value);
    }
}

std::expected<BufferedValue, model::ExchangeError> kraken_signed_request(KrakenAdapter& adapter, std::string_view path,
                                                                  const FormFields& fields, const model::KeptValue* keep) {
    // Route and credentials are checked before the transport is touched, so a refusal here uses up
    // no nonce.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    const std::string_view api_key = (*credentials)->api_key.view();

    // Each attempt takes a new nonce: the venue refuses one it has seen ("EAPI:Invalid nonce").
    SecretString signature;
    // Run by execute_fresh for each attempt. The signature is kept outside the lambda because the
    // reply is searched for it after the sending is over.
    const auto build = [&]() -> net::RequestBuild::Result {
        // Spot and Futures calls draw on the same counter of the adapter, which is why both take
        // the adapter by non-const reference.
        const std::string nonce = std::to_string(adapter.last_nonce_.take(adapter.setup_.clock()));
        // The nonce is hashed twice over, once alone and once inside the body: nonce 17 with
        // pair=XBTUSD hashes "17nonce=17&pair=XBTUSD".
        std::string body = "nonce=" + nonce;
        append_form_fields(body, fields);
        // The digest covers the nonce and the body exactly as sent; the message is the path and it.
        const Sha256Digest digest = sha256(nonce + body);
        std::string message(path);
        // These are the 32 raw bytes of the digest, not hex, so the message is binary and may hold
        // zero bytes.
        message.append(digest_bytes(digest));
        auto signed_message = kraken_sign_with_key(adapter.signing_key_, message);
        if (!signed_message) return std::unexpected(std::move(signed_message.error()));
        signature = std::move(*signed_message);

        // The body is moved away here, so the digest over it must already be taken.
        net::HttpRequest request(net::HttpMethod::Post, adapter.base_url_ + std::string(path), std::move(body));
        request.header("API-Key", api_key);
        request.header("API-Sign", signature.view());
        request.header("Content-Type", form_type);
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // The reply is cleared of secrets before it is parsed, because the error table quotes the
    // venue's text into its errors. The signature is that of the last attempt built.
    if (reply) hide_secrets(reply->body, {api_key, (*credentials)->api_secret.view(), signature.view()});
    return envelope_reply_data(std::move(reply), read_spot_envelope, keep);
}

std::expected<BufferedValue, model::ExchangeError> kraken_futures_signed_request(KrakenAdapter& adapter, net::HttpMethod method,
                                                                          std::string_view path,
                                                                          const FormFields& fields,
                                                                          const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    const std::string_view api_key = (*credentials)->api_key.view();

    // The post data is the form text as sent, values percent-encoded, and the signature covers
    // it so; the path is signed without the "/derivatives" the gateway routes by.
    std::string post_data;
    // Holds no nonce, unlike the spot body, so it is built once and serves each attempt.
    append_form_fields(post_data, fields);
    std::string_view signed_path = path;
    // "/derivatives/api/v3/x" is signed as "/api/v3/x", while the URL below keeps the full path. A
    // path without the prefix is signed as it is.
    if (signed_path.starts_with("/derivatives")) signed_path.remove_prefix(std::string_view("/derivatives").size());

    // Each attempt takes a new nonce and so a new signature.
    SecretString authent;
    const auto build = [&]() -> net::RequestBuild::Result {
        const std::string nonce = std::to_string(adapter.last_nonce_.take(adapter.setup_.clock()));
        std::string digested;
        digested.reserve(post_data.size() + nonce.size() + signed_path.size());
        // The parts are joined in this order with nothing between them: "size=1", nonce 17 and
        // "/api/v3/x" hash as "size=117/api/v3/x".
        digested.append(post_data).append(nonce).append(signed_path);
        const Sha256Digest digest = sha256(digested);
        auto signed_digest = kraken_sign_with_key(adapter.signing_key_, digest_bytes(digest));
        if (!signed_digest) return std::unexpected(std::move(signed_digest.error()));
        authent = std::move(*signed_digest);

        std::string url = adapter.base_url_ + std::string(path);
        const bool get = method == net::HttpMethod::Get;
        // A GET carries the very text that was hashed as its query; other methods carry it as the
        // body.
        if (get && !post_data.empty()) url.append("?").append(post_data);
        net::HttpRequest request(method, std::move(url));
        request.header("APIKey", api_key);
        request.header("Nonce", nonce);
        request.header("Authent", authent.view());
        if (!get) {
            request.header("Content-Type", form_type);
            // Copied rather than moved, because a later attempt sends and hashes the same text
            // again.
            request.body = post_data;
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    if (reply) hide_secrets(reply->body, {api_key, (*credentials)->api_secret.view(), authent.view()});
    return futures_reply(std::move(reply), keep);
}

std::expected<BufferedValue, model::ExchangeError> kraken_public_get(const KrakenAdapter& adapter, std::string_view path,
                                                              std::string_view query, const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    return envelope_public_get(*adapter.setup_.transport, adapter.base_url_, path, query, read_spot_envelope, keep);
}

std::expected<BufferedValue, model::ExchangeError> kraken_futures_public_get(const KrakenAdapter& adapter,
                                                                      std::string_view path, std::string_view query,
                                                                      const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url = adapter.base_url_ + std::string(path);
    // The query is appended as given, so the caller has to encode it; an empty one leaves out the
    // '?'.
    if (!query.empty()) url.append("?").append(query);
    // With no nonce or signature to renew, a finished request is handed over instead of a builder.
    return futures_reply(adapter.setup_.transport->execute(net::HttpRequest(net::HttpMethod::Get, std::move(url))), keep);
}

}  // namespace tarvex::exchanges::kraken
