#pragma once
// The compact framing of JSON web tokens: each part's bytes in URL-safe Base64 without padding,
// the parts joined by ".". Venues write their own header and claims texts and sign the signing
// input with their own algorithm.
#include <string>
#include <string_view>

namespace tarvex::exchanges {

// "{header segment}.{claims segment}": the text a token's signature covers.
std::string token_signing_input(std::string_view header_json, std::string_view claims_json);

// Appends "." and the signature's segment to a signing input, which makes it the token.
void append_token_signature(std::string& signing_input, std::string_view signature_bytes);

}  // namespace tarvex::exchanges
