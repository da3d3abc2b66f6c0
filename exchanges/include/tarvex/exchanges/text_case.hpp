#pragma once
// Case mapping of venue texts that a venue wants in one case (Binance's stream names in lower
// case, HTX's contract codes in upper case).
#include <string>
#include <string_view>

namespace tarvex::exchanges {

// The Unicode lower case of a UTF-8 text, by the rules that need no language: each character's
// own mapping (U+0130 becomes two characters), and a capital sigma that ends a word becomes the
// final sigma. Bytes that are not well-formed UTF-8 are copied as they are.
std::string unicode_lowercase(std::string_view text);

// The Unicode upper case of a UTF-8 text, by each character's own mapping, which may be several
// characters ("ß" becomes "SS"). Bytes that are not well-formed UTF-8 are copied as they are.
std::string unicode_uppercase(std::string_view text);

// The text with only its ASCII letters mapped, every other byte as it is.
std::string ascii_lowercase(std::string_view text);
std::string ascii_uppercase(std::string_view text);

// Whether two texts are equal once their ASCII letters are lower-cased ("PF_XBTUSD" and
// "pf_xbtusd"); every other byte compares as it is.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace tarvex::exchanges
