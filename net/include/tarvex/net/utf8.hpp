#pragma once
// UTF-8 checks for texts that arrive from the network.
#include <string>
#include <string_view>

namespace tarvex::net {

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD (the Unicode
// recommendation that browsers follow), so decoding never fails.
std::string decode_utf8_lossy(std::string_view bytes);
// The same, in place: valid UTF-8 (the usual case) is left as it is, without a copy.
void make_utf8_lossy(std::string& bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace tarvex::net
