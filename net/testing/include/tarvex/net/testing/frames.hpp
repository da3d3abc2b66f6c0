#pragma once
// Payloads as venues put them on the wire, for tests and benchmarks of the stream path.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::net::testing {

// Gzip data (one member) of `text`, as venues that compress their streams send it.
std::string gzip(std::string_view text);

// `count` unmasked server text frames of `text`, back to back: written in one go, they reach
// the client much faster than one write per message.
std::string text_frames(std::string_view text, size_t count);

}  // namespace tarvex::net::testing
