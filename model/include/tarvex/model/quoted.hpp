#pragma once
#include <string>
#include <string_view>

namespace tarvex::model {

// The quoted form of a text in messages: double quotes around it, the usual short escapes, and
// \u{...} for invisible, unassigned, private-use and combining characters.
std::string quoted(std::string_view text);
void append_quoted(std::string& out, std::string_view text);

}  // namespace tarvex::model
