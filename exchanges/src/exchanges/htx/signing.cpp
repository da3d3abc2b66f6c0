// The two REST requests every operation goes through, signature version 2 with its timestamp,
// the reading of the reply envelope with its code table, and the spot account lookup.
#include <openssl/crypto.h>

#include <algorithm>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/utc_time.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

// Accepts null so that a member lookup can be passed straight in. The returned pointer refers into
// the document and is valid only while that document lives.
const std::string* envelope_text(const BufferedValue* value) {
    return value != nullptr && value->kind() == Kind::Text ? &value->as_text() : nullptr;
}

}  // namespace

// Turns the venue's code into an error kind by exact, case-sensitive comparison. The listed codes
// are all words, so a numeric code such as "2002" falls through to the general exchange error, as
// does an empty one.
model::ExchangeError htx_error_from_code(std::string_view code, std::string message) {
    // Quoted once up front, since several branches below move this text into their error.
    message = quote_reply(message);
    const auto is = [&](std::initializer_list<std::string_view> codes) { return std::ranges::find(codes, code) != codes.end(); };
    if (is({"rate-limit", "request-rate-limit"})) return model::ExchangeError::rate_limited();
    if (is({"invalid-symbol", "base-symbol-error"})) return model::ExchangeError::invalid_symbol(std::move(message));
    if (is({"order-not-found", "base-record-invalid"})) return model::ExchangeError::not_found(std::move(message));
    if (is({"api-key-not-valid", "invalid-signature", "api-signature-not-valid"}))
        return model::ExchangeError::authentication_failed(std::move(message));
    if (is({"insufficient-balance", "order-value-min-error", "account-frozen-balance-insufficient-error"}))
        return model::ExchangeError::insufficient_balance();
    // The code is reply text too, so it is quoted like the message.
    return model::ExchangeError::exchange(quote_reply(code), std::move(message));
}

namespace {

// The reply as a document holding what `keep` names and the envelope's own members; a reply that
// is no object is an error without code or message.
std::expected<BufferedValue, model::ExchangeError> envelope_document(std::string_view body, const model::KeptValue* keep) {
    // These are the envelope members the readers below look up, in the spellings of both APIs. A
    // reader that needs another one must have it added here, or it may be absent when `keep`
    // narrows the document.
    const EnvelopeKeep envelope(keep, {"status", "code", "message", "err-code", "err-msg", "err_code", "err_msg"});
    auto document = read_document(body, envelope.get());
    if (document && document->kind() != Kind::Object) return std::unexpected(htx_error_from_code("", ""));
    return document;
}

// The reason of a reply that carries no numeric "code". The spot API names it "err-code"/"err-msg";
// the linear-swap API writes "err_code", a number, and "err_msg". The spelling the reply uses is
// the one read.
model::ExchangeError envelope_refusal(const BufferedValue& document) {
    std::string code;
    // Presence decides, not content: an "err-code" that is not text leaves the code empty, and
    // "err_code" is not tried. An "err_code" of 1061 becomes the text "1061".
    if (const BufferedValue* spot_code = document_member(document, "err-code")) {
        if (const std::string* text = envelope_text(spot_code)) code = *text;
    } else if (const BufferedValue* swap_code = document_member(document, "err_code")) {
        code = htx_code_text(*swap_code);
    }
    // The message is looked up separately from the code, so a reply that mixes the two spellings
    // still gives both.
    const BufferedValue* message = document_member(document, "err-msg");
    if (message == nullptr) message = document_member(document, "err_msg");
    const std::string* message_text = envelope_text(message);
    return htx_error_from_code(code, message_text ? *message_text : std::string());
}

// A non-negative integer "code"; a negative, fractional or text code is none.
const BufferedValue* envelope_code(const BufferedValue& document) {
    // 200 as a number passes, while "200" as text or -1 gives null. Both envelope readers take
    // null as the sign to refuse through envelope_refusal.
    const BufferedValue* code = document_member(document, "code");
    return code != nullptr && code->kind() == Kind::Unsigned ? code : nullptr;
}

// A missing or non-text message becomes an empty text, so a refusal can be built from the code
// alone.
std::string envelope_message(const BufferedValue& document) {
    const std::string* message = envelope_text(document_member(document, "message"));
    return message ? *message : std::string();
}

}  // namespace

// Knows two marks of success, a "status" of "ok" or a numeric "code" of 200, and returns the whole
// document then, not just its "data". A reply with neither mark is refused, an empty object
// included.
std::expected<BufferedValue, model::ExchangeError> htx_read_envelope(std::string_view body, const model::KeptValue* keep) {
    auto document = envelope_document(body, keep);
    if (!document) return document;
    const std::string* status = envelope_text(document_member(*document, "status"));
    // An "ok" status settles the matter before the code is looked at. Any other status does not
    // refuse by itself, as a code of 200 can still accept the reply.
    if (status != nullptr && *status == "ok") return document;
    if (const BufferedValue* code = envelope_code(*document)) {
        if (code->as_unsigned() == 200) return document;
        return std::unexpected(htx_error_from_code(std::to_string(code->as_unsigned()), envelope_message(*document)));
    }
    return std::unexpected(envelope_refusal(*document));
}

// Stricter than htx_read_envelope: only the numeric code counts here, so a "status" of "ok"
// without one is refused.
std::expected<BufferedValue, model::ExchangeError> htx_read_v5_envelope(std::string_view body, const model::KeptValue* keep) {
    auto document = envelope_document(body, keep);
    if (!document) return document;
    const BufferedValue* code = envelope_code(*document);
    if (code == nullptr) return std::unexpected(envelope_refusal(*document));
    if (code->as_unsigned() == 200) return document;
    // Mapped here and not in the shared table, so the same number read by htx_read_envelope stays
    // a general exchange error.
    if (code->as_unsigned() == 1061) return std::unexpected(model::ExchangeError::not_found(quote_reply(envelope_message(*document))));
    return std::unexpected(htx_error_from_code(std::to_string(code->as_unsigned()), envelope_message(*document)));
}

std::string htx_signature_timestamp(int64_t unix_ms) {
    std::string text = utc_timestamp_text(unix_ms);
    // Cuts the last five characters, so 12:30:45.678Z leaves 12:30:45. The milliseconds are
    // dropped, not rounded, and the cut relies on utc_timestamp_text ending in three decimals and
    // a Z.
    text.resize(text.size() - std::string_view(".000Z").size());  // whole seconds, no zone
    return text;
}

std::string htx_query_text(const std::vector<std::pair<std::string_view, std::string_view>>& params) {
    return encoded_query(params);
}

// Signs four parts joined by single newlines: method, host, path and query, with no newline after
// the last. The request body is not part of the signed text. The parts must match what is sent
// byte for byte, so the path goes in without the base address and the query already encoded and
// sorted.
SecretString htx_signature(const SecretString& secret, std::string_view method, std::string_view host,
                           std::string_view path, std::string_view query) {
    std::string text;
    // The 3 is for the newlines between the four parts.
    text.reserve(method.size() + host.size() + path.size() + query.size() + 3);
    text.append(method).append("\n").append(host).append("\n").append(path).append("\n").append(query);
    Sha256Digest digest = hmac_sha256(secret.view(), text);
    // The 32 bytes of the raw digest become 44 characters of base64, which can hold '+', '/' and
    // '='.
    SecretString signature(base64_encode(digest_bytes(digest)));
    digest.fill(0);
    return signature;
}

// Needs no credentials, but the route check still comes first, so a refused route sends nothing.
std::expected<BufferedValue, model::ExchangeError> htx_public_request(const HtxAdapter& adapter, std::string_view path,
                                                               std::string_view query, const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    return envelope_public_get(*adapter.setup_.transport, adapter.rest_base_, path, query, htx_read_envelope, keep);
}

std::expected<BufferedValue, model::ExchangeError> htx_signed_request(
    const HtxAdapter& adapter, net::HttpMethod method, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& params, std::string_view body,
    const model::KeptValue* keep, KeptEnvelopeReader read) {
    // The route and the credentials are both settled before a request is built, so either failure
    // returns without touching the transport.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));

    // A view, not a copy: the credentials must stay in place until the reply has been masked
    // below.
    const std::string_view api_key = (*credentials)->api_key.view();
    // Any method other than Post is signed as "GET". Another method would need its own text here,
    // or the signature would not match the request sent.
    const std::string_view method_text = method == net::HttpMethod::Post ? "POST" : "GET";

    // Each attempt is stamped and signed anew, so a resend never carries an expired timestamp.
    SecretString signature;
    // Both forms live outside the lambda because they are needed again after the transport
    // returns, to mask them in the reply.
    SecretString encoded_signature;  // as the URL carries it
    const auto build = [&]() -> net::RequestBuild::Result {
        // The parameter list below holds views into this string, so it has to outlive the building
        // of the query.
        const std::string timestamp = htx_signature_timestamp(adapter.now_ms());
        // These four are already in byte order. Capitals sort before small letters, so parameters
        // such as account-id and symbol belong after them.
        std::vector<std::pair<std::string_view, std::string_view>> signed_params{{"AccessKeyId", api_key},
                                                                                 {"SignatureMethod", "HmacSHA256"},
                                                                                 {"SignatureVersion", "2"},
                                                                                 {"Timestamp", timestamp}};
        signed_params.reserve(4 + params.size());
        for (const auto& [name, value] : params) signed_params.emplace_back(name, value);
        // Byte order of the names, a prefix first; equal names keep their order. A handful of
        // parameters: an insertion sort, stable and without the buffer a stable sort takes.
        for (size_t i = 1; i < signed_params.size(); ++i) {
            // The strict comparison stops at an equal name, which keeps the sort stable. Given
            // symbol and then account-id, account-id moves one place past symbol and stops at
            // Timestamp.
            for (size_t j = i; j > 0 && signed_params[j].first < signed_params[j - 1].first; --j)
                std::swap(signed_params[j], signed_params[j - 1]);
        }
        // This one string is both signed and sent. Building it a second time for the URL could let
        // the two drift apart and void the signature.
        const std::string query = htx_query_text(signed_params);
        signature = htx_signature((*credentials)->api_secret, method_text, adapter.sign_host_, path, query);
        std::string encoded;
        // In a query '+', '/' and '=' can be read as something else, so a signature part like
        // a+b/= has to travel as a%2Bb%2F%3D.
        append_percent_encoded(encoded, signature.view());
        encoded_signature = SecretString(encoded);
        // Wipes the plain working string before its memory is released, in a way the compiler does
        // not optimise away. It has to follow the construction of the SecretString, which reads
        // the text.
        OPENSSL_cleanse(encoded.data(), encoded.size());

        std::string url;
        // The 12 covers "?" with one character and "&Signature=" with eleven.
        url.reserve(adapter.rest_base_.size() + path.size() + query.size() + encoded_signature.size() + 12);
        // The signature goes last and outside the sorted query, since it cannot be part of the
        // text it signs.
        url.append(adapter.rest_base_).append(path).append("?").append(query).append("&Signature=");
        url.append(encoded_signature.view());
        net::HttpRequest request(method, std::move(url));
        // An empty body means no content type and no body at all, which is how the GET callers use
        // it.
        if (!body.empty()) {
            request.header("Content-Type", "application/json");
            request.body = std::string(body);
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    if (reply) {
        // Masking comes before the reader, because errors quote parts of the reply and would
        // otherwise repeat a secret the venue echoed. The signature is listed in both its plain
        // and its encoded form.
        hide_secrets(reply->body,
                     {api_key, (*credentials)->api_secret.view(), signature.view(), encoded_signature.view()});
    }
    // The caller's reader decides what counts as success, so one signing path serves both envelope
    // styles.
    return envelope_reply_data(std::move(reply), read, keep);
}

std::expected<BufferedValue, model::ExchangeError> htx_v5_request(
    const HtxAdapter& adapter, net::HttpMethod method, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& params, std::string_view body) {
    // Differs from a plain signed request only in its reader; the null means that no `keep`
    // description is passed.
    return htx_signed_request(adapter, method, path, params, body, nullptr, htx_read_v5_envelope);
}

// Any kind other than an unsigned integer or a text gives an empty text, which callers treat as no
// id. The number 0 is still an id, "0".
std::string htx_id_text(const BufferedValue& value) {
    if (value.kind() == Kind::Unsigned) return std::to_string(value.as_unsigned());
    if (value.kind() == Kind::Text) return value.as_text();
    return {};
}

std::optional<std::string> htx_id_member(const BufferedValue& object, std::string_view key) {
    const BufferedValue* id = find_member(object, key);
    std::string text = id != nullptr ? htx_id_text(*id) : std::string();
    // An absent member, one of the wrong kind and an empty text all come out as none, so a caller
    // has a single case to test.
    if (text.empty()) return std::nullopt;
    return text;
}

// Wider than htx_id_text, because a code may be negative or fractional: -1 becomes "-1" here,
// where htx_id_text would give an empty text.
std::string htx_code_text(const BufferedValue& value) {
    if (value.kind() == Kind::Negative) return std::to_string(value.as_negative());
    if (value.kind() == Kind::Float) return model::plain_number(value.as_float());
    return htx_id_text(value);
}

// Asks the venue until a lookup succeeds and then answers from the adapter. It writes that stored
// id, hence the non-const adapter, while the request functions take a const one.
std::expected<std::string, model::ExchangeError> htx_spot_account_id(HtxAdapter& adapter) {
    if (adapter.spot_account_id_) return *adapter.spot_account_id_;
    // Describes the part of the reply worth keeping: "type" and "id" under "data". Code here that
    // reads a further member must name it too. The tables point at each other, so they are static
    // and outlive the call.
    static constexpr model::KeptMember account_members[] = {{"type"}, {"id"}};
    static constexpr model::KeptValue account{account_members};
    static constexpr model::KeptMember accounts_members[] = {{"data", &account}};
    static constexpr model::KeptValue accounts{accounts_members};
    auto document = htx_signed_request(adapter, net::HttpMethod::Get, "/v1/account/accounts", {}, "", &accounts);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    if (data == nullptr || data->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization("missing accounts"));
    // The first entry of type "spot" is taken, and entries whose type is missing or not text are
    // passed over.
    const auto spot = std::ranges::find_if(data->as_list(), [](const BufferedValue& account) {
        const std::string* type = envelope_text(document_member(account, "type"));
        return type != nullptr && *type == "spot";
    });
    const BufferedValue* id = spot != data->as_list().end() ? document_member(*spot, "id") : nullptr;
    // An id that is neither an unsigned integer nor a text that can stand as a path segment names
    // no account the later paths could reach; nothing is kept, so the next call asks again.
    const std::string text = id != nullptr ? htx_id_text(*id) : std::string();
    if (!path_segment(text)) return std::unexpected(model::ExchangeError::not_found("no spot account"));
    // Stored only after the id has passed the path check, so a bad reply does not stick to the
    // adapter.
    adapter.spot_account_id_ = text;
    return text;
}

}  // namespace tarvex::exchanges::htx
