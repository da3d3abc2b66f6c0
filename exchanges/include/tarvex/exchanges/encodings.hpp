#pragma once
// The text encodings of request signing and query building.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex::exchanges {

// Base64 with the standard alphabet (RFC 4648, "+" and "/") and "=" padding.
std::string base64_encode(std::string_view bytes);
// Base64 with the URL-safe alphabet ("-" and "_") and no padding, as JSON web tokens use it.
std::string base64url_encode(std::string_view bytes);
// Standard Base64 in canonical form only: the padding the length needs and zero trailing bits;
// none for any other text.
std::optional<std::string> base64_decode(std::string_view text);

// Lower-case hexadecimal, two digits per byte.
std::string hex_encode(std::string_view bytes);

// Letters, digits and "-", ".", "_", "~" as they are; every other byte as "%" and two upper-case
// hexadecimal digits (RFC 3986). For query values, form values and path segments.
std::string percent_encode(std::string_view text);
// The same appended to `out`, for a query built in one buffer.
void append_percent_encoded(std::string& out, std::string_view text);

// (name, value) pairs as a query or form text: each name and value percent-encoded, the pairs
// joined by "&" in the order given.
std::string encoded_query(const std::vector<std::pair<std::string_view, std::string_view>>& params);

}  // namespace tarvex::exchanges
