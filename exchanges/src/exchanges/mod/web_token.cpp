/*
 * Assembles a signed web token from base64url parts joined by dots: token_signing_input makes the
 * text to sign, and append_token_signature completes it.
 */
#include "tarvex/exchanges/web_token.hpp"

#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::exchanges {

std::string token_signing_input(std::string_view header_json, std::string_view claims_json) {
    std::string input = base64url_encode(header_json);
    input.push_back('.');
    input.append(base64url_encode(claims_json));
    return input;
}

// Call once, after signing, since it changes the signed text.
void append_token_signature(std::string& signing_input, std::string_view signature_bytes) {
    signing_input.push_back('.');
    signing_input.append(base64url_encode(signature_bytes));
}

}  // namespace tarvex::exchanges
