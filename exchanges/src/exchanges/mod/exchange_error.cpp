/*
 * Prepares reply bodies for error messages by shortening them, masking secrets in them and adding
 * them to decode errors.
 */
#include "tarvex/exchanges/exchange_error.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "tarvex/model/quoted.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

namespace {

constexpr std::string_view hidden = "***";

}  // namespace

std::string quote_reply(std::string_view text) { return model::short_text(text); }

// Edits body in place. The secrets must not be views into body itself, since its storage is
// replaced between one secret and the next.
void hide_secrets(std::string& body, std::initializer_list<std::string_view> secrets) {
    std::vector<std::string_view> ordered;
    ordered.reserve(secrets.size());
    // An empty secret would match at every position without moving the search forward, so the
    // replacing loop would not end.
    for (std::string_view secret : secrets)
        if (!secret.empty()) ordered.push_back(secret);
    // A longer text first, so a secret that holds another (a bearer header and its token) is
    // hidden whole.
    std::ranges::stable_sort(ordered, std::ranges::greater{}, &std::string_view::size);
    for (std::string_view secret : ordered) {
        size_t at = body.find(secret);
        if (at == std::string::npos) continue;
        std::string out;
        out.reserve(body.size());
        size_t from = 0;
        for (; at != std::string::npos; at = body.find(secret, from)) {
            out.append(body, from, at - from).append(hidden);
            from = at + secret.size();
        }
        out.append(body, from);
        body = std::move(out);
    }
}

// Outside 200 to 299 the decode text is dropped: an unreadable 503 reply becomes an exchange error
// with code "503" and the quoted body. Errors of other kinds come back unchanged.
model::ExchangeError annotate_decode_error(const net::HttpResponse& response, model::ExchangeError error) {
    auto* decode = error.get_if<model::ExchangeError::Deserialization>();
    if (decode == nullptr) return error;
    if (response.status < 200 || response.status > 299)
        return model::ExchangeError::exchange(std::to_string(response.status), quote_reply(response.body));
    std::string text = std::move(decode->text);
    text.append(" (body: ").append(quote_reply(response.body)).push_back(')');
    return model::ExchangeError::deserialization(std::move(text));
}

}  // namespace tarvex::exchanges
