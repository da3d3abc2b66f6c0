#pragma once
// Trimming by the Unicode White_Space property, for texts that venues and servers pad.
#include <string_view>

namespace tarvex::exchanges::detail {

// The text without the white space (Unicode White_Space, UTF-8 encoded) at both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace tarvex::exchanges::detail
