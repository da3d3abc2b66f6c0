#pragma once
// The header rules of the blocking transport: what may be sent, and how received headers are
// kept.
#include <string_view>

#include "tarvex/net/http.hpp"

namespace tarvex::net::detail {

// A token of the HTTP grammar: letters, digits and !#$%&'*+-.^_`|~, at least one.
bool is_valid_header_name(std::string_view name);
// No byte below 0x20 other than horizontal tab, and no 0x7F.
bool is_valid_header_value(std::string_view value);
// Every byte printable ASCII (0x20..0x7E) or horizontal tab.
bool is_visible_ascii(std::string_view value);

// Received (lower-cased name, value) pairs grouped by the first appearance of each name, the
// values of a repeated name kept together in arrival order.
HeaderList group_by_first_appearance(HeaderList received);

}  // namespace tarvex::net::detail
