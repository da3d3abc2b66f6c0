// The two REST requests every operation goes through, the HS512 token of the signed one with its
// nonce and the hash of its parameters, the query and body texts they are sent as, and the
// reading of every reply with the mapping of the venue's errors.
#include <algorithm>
#include <charconv>

#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/member_numbers.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/web_token.hpp"
#include "tarvex/model/json_writer.hpp"

namespace tarvex::exchanges::upbit {
namespace {

using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

constexpr std::string_view token_header = R"({"alg":"HS512","typ":"JWT"})";
constexpr std::string_view plain_claims = R"({"access_key":"{}","nonce":"{}"})";
constexpr std::string_view hashed_claims =
    R"({"access_key":"{}","nonce":"{}","query_hash":"{}","query_hash_alg":"SHA512"})";
// Four Hangul syllables, "available to order", which the venue's balance refusals carry.
constexpr std::string_view orderable = "\xec\xa3\xbc\xeb\xac\xb8\xea\xb0\x80\xeb\x8a\xa5";
static_assert(orderable.size() == 12);

// The text of the "error" object's member `key`, or the empty text.
std::string signing_error_text(const BufferedValue& document, std::string_view key) {
    const BufferedValue* error = document_member(document, "error");
    const BufferedValue* text = error != nullptr ? document_member(*error, key) : nullptr;
    return text != nullptr && text->kind() == Kind::Text ? text->as_text() : std::string();
}

// The rules in their order; every test is a case-sensitive substring test.
model::ExchangeError signing_mapped_error(const net::HttpResponse& reply, const std::string& name, std::string message) {
    const auto has = [](std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; };
    if (has(name, "insufficient_funds") || has(message, orderable)) return model::ExchangeError::insufficient_balance();
    if (reply.status == 401 || has(name, "invalid_access_key") || has(name, "jwt"))
        return model::ExchangeError::authentication_failed(quote_reply(message));
    if (reply.status == 429 || has(name, "too_many")) return model::ExchangeError::rate_limited(retry_after(reply.headers));
    if (has(name, "order_not_found")) return model::ExchangeError::not_found(quote_reply(message));
    if (has(name, "market")) return model::ExchangeError::invalid_symbol(quote_reply(message));
    return model::ExchangeError::exchange(name.empty() ? std::to_string(reply.status) : quote_reply(name), quote_reply(message));
}

// The length of the pairs joined as name=value by "&", before any encoding.
size_t pairs_room(const QueryParams& params) {
    size_t room = 0;
    for (const auto& [name, value] : params) room += name.size() + value.size() + 2;
    return room;
}

}  // namespace

std::expected<BufferedValue, model::ExchangeError> upbit_error(const net::HttpResponse& reply, const model::KeptValue* keep) {
    if (reply.status >= 200 && reply.status <= 299) return read_document(reply.body, keep);
    // A body that is no JSON counts as null: only the status rules can hold then.
    static constexpr model::KeptMember error_members[] = {{"error"}};
    static constexpr model::KeptValue error_keep{error_members};
    auto document = read_document(reply.body, error_keep);
    const BufferedValue none;
    const BufferedValue& body = document ? *document : none;
    return std::unexpected(
        signing_mapped_error(reply, signing_error_text(body, "name"), signing_error_text(body, "message")));
}

std::expected<model::Decimal, model::ExchangeError> upbit_decimal_field(const BufferedValue& value, std::string_view key) {
    return json_decimal_field(value, key);
}

std::expected<double, model::ExchangeError> upbit_float_field(const BufferedValue& value, std::string_view key) {
    return json_float_field(value, key);
}

std::string upbit_nonce_text(uint64_t nonce) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, nonce, 16);
    std::string text = "tvex-";
    text.append(digits, written.ptr);
    return text;
}

SecretString upbit_token(const Credentials& credentials, std::string_view nonce, std::string_view hashed) {
    // The claims name the key as JSON string content, so no key text can change the object.
    SecretString claims;
    if (hashed.empty()) {
        claims = fill_secret_template(plain_claims, {credentials.api_key.view(), nonce});
    } else {
        Sha512Digest hash = sha512(hashed);
        claims = fill_secret_template(hashed_claims, {credentials.api_key.view(), nonce, hex_encode(digest_bytes(hash))});
    }
    std::string token = token_signing_input(token_header, claims.view());
    Sha512Digest signature = hmac_sha512(credentials.api_secret.view(), token);
    append_token_signature(token, digest_bytes(signature));
    signature.fill(0);
    SecretString held(token);
    std::ranges::fill(token, '\0');
    return held;
}

uint64_t UpbitAdapter::take_nonce() {
    const uint64_t now = setup_.clock();
    return last_nonce_.take(static_cast<int64_t>(now) < 0 ? 0 : now);
}

std::expected<BufferedValue, model::ExchangeError> upbit_public_request(const UpbitAdapter& adapter, std::string_view path,
                                                                 std::string_view query, const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url;
    url.reserve(adapter.base_url_.size() + path.size() + query.size() + 1);
    url.append(adapter.base_url_).append(path).append("?").append(query);
    auto reply = adapter.setup_.transport->execute(net::HttpRequest(net::HttpMethod::Get, std::move(url)));
    if (!reply) return std::unexpected(std::move(reply.error()));
    return upbit_error(*reply, keep);
}

std::string upbit_hashed_text(const QueryParams& params) {
    std::string text;
    text.reserve(pairs_room(params));
    for (const auto& [name, value] : params) {
        if (!text.empty()) text += '&';
        text.append(name).append("=").append(value);
    }
    return text;
}

std::string upbit_wire_query(const QueryParams& params) {
    const size_t room = pairs_room(params);
    std::string query;
    query.reserve(room + room / 4);
    for (const auto& [name, value] : params) {
        if (!query.empty()) query += '&';
        // An array key ("states[]") keeps its brackets, which the venue reads as they are.
        const bool array_key = name.ends_with("[]");
        append_percent_encoded(query, array_key ? name.substr(0, name.size() - 2) : name);
        if (array_key) query += "[]";
        query += '=';
        append_percent_encoded(query, value);
    }
    return query;
}

std::string upbit_json_body(const QueryParams& params) {
    const size_t room = pairs_room(params) + 4 * params.size() + 2;
    std::string body;
    body.reserve(room + room / 8);
    body += '{';
    for (const auto& [name, value] : params) {
        if (body.size() > 1) body += ',';
        model::append_json_string(body, name);
        body += ':';
        model::append_json_string(body, value);
    }
    body += '}';
    return body;
}

std::expected<BufferedValue, model::ExchangeError> upbit_signed_request(UpbitAdapter& adapter, net::HttpMethod method,
                                                                 std::string_view path, const QueryParams& params,
                                                                 const model::KeptValue* keep) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    // The venue hashes the pairs as it reads them, before any encoding: a GET's or a DELETE's
    // decoded query, a POST's JSON members, in the order they stand.
    const std::string hashed = upbit_hashed_text(params);
    // A GET and a DELETE (the cancel) carry their parameters in the URL and have no body; the
    // other methods carry them as a JSON object of texts in the same order.
    const bool in_url = method == net::HttpMethod::Get || method == net::HttpMethod::Delete;
    const std::string query = in_url ? upbit_wire_query(params) : std::string();
    std::string url;
    url.reserve(adapter.base_url_.size() + path.size() + query.size() + 1);
    url.append(adapter.base_url_).append(path);
    if (!query.empty()) url.append("?").append(query);
    const std::string body = in_url || params.empty() ? std::string() : upbit_json_body(params);

    // Each attempt takes a new nonce and so a new token: the venue refuses a nonce it has seen.
    SecretString token;
    const auto build = [&]() -> net::RequestBuild::Result {
        token = upbit_token(**credentials, upbit_nonce_text(adapter.take_nonce()), hashed);
        net::HttpRequest request(method, url);
        std::string authorization;
        authorization.reserve(token.size() + 7);
        authorization.append("Bearer ").append(token.view());
        request.header_owned("Authorization", std::move(authorization));
        if (!body.empty()) {
            request.header("Content-Type", "application/json; charset=utf-8");
            request.body = body;
        }
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    if (!reply) return std::unexpected(std::move(reply.error()));
    hide_secrets(reply->body, {(*credentials)->api_key.view(), (*credentials)->api_secret.view(), token.view()});
    return upbit_error(*reply, keep);
}

}  // namespace tarvex::exchanges::upbit
