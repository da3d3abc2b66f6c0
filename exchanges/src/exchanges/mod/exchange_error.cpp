#include "tarvex/exchanges/exchange_error.hpp"

#include <string>

#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

namespace {

// The first `limit` characters (Unicode scalar values) of a UTF-8 text, or none when the text
// holds no more than that; the cut never falls inside a character.
std::optional<std::string_view> cut_after_characters(std::string_view text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) do not start a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == limit) return text.substr(0, i);
        ++count;
    }
    return std::nullopt;
}

}  // namespace

ExchangeError annotate_decode_error(const net::HttpResponse& response, ExchangeError error) {
    auto* decode = error.get_if<ExchangeError::Deserialization>();
    if (decode == nullptr) return error;
    if (response.status < 200 || response.status > 299)
        return ExchangeError::exchange(std::to_string(response.status), response.body);
    std::string text = std::move(decode->text);
    text.append(" (body: ");
    if (auto head = cut_after_characters(response.body, 200)) {
        text.append(*head).append("...");
    } else {
        text.append(response.body);
    }
    text.push_back(')');
    return ExchangeError::deserialization(std::move(text));
}

}  // namespace tarvex::exchanges
