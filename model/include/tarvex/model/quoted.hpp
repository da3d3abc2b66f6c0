#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::model {

// The quoted form of a text in messages: double quotes around it, the usual short escapes, and
// \u{...} for invisible, unassigned, private-use and combining characters.
std::string quoted(std::string_view text);
void append_quoted(std::string& out, std::string_view text);

// The most bytes of a text from outside (a reply, a message, an input) that an error quotes: a
// value of a megabyte would otherwise make an error of a megabyte.
inline constexpr size_t quote_limit_bytes = 512;

// `text` whole when it holds at most `quote_limit_bytes` bytes; otherwise as many of its first
// bytes as fit without cutting a UTF-8 character, followed by "…".
std::string short_text(std::string_view text);
void append_short_text(std::string& out, std::string_view text);

// The quoted form of `text` within the same bound: a longer text is cut as `short_text` cuts it,
// and "…" follows the closing quote.
std::string quoted_short(std::string_view text);
void append_quoted_short(std::string& out, std::string_view text);

}  // namespace tarvex::model
