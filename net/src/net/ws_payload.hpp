#pragma once
// How a binary WebSocket message becomes a delivered text. Several venues compress their stream
// messages with gzip and send them as binary frames; others send plain JSON as binary.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::net::detail {

// The largest text a compressed message may inflate to. A few kilobytes of gzip can expand to
// gigabytes, so a message past this bound is dropped like any other that cannot be decoded.
inline constexpr std::size_t max_inflated_size = std::size_t{16} * 1024 * 1024;

// A payload starting with the two gzip bytes 0x1F 0x8B is inflated (header, deflate body,
// CRC-32 and length verified; bytes after the first member are ignored); any other payload is
// taken as it is. The result is the text when it is valid UTF-8, and none otherwise, or when the
// gzip data is broken, cut short or inflates past `max_inflated_size`.
std::optional<std::string> binary_message_text(std::string_view payload, std::size_t max_size = max_inflated_size);

}  // namespace tarvex::net::detail
