#include "net/ws_payload.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "tarvex/net/utf8.hpp"

namespace tarvex::net::detail {

namespace {

bool starts_with_gzip_magic(std::string_view payload) {
    return payload.size() >= 2 && static_cast<unsigned char>(payload[0]) == 0x1F &&
           static_cast<unsigned char>(payload[1]) == 0x8B;
}

// Inflates one gzip member straight into the text that will be delivered.
std::optional<std::string> gunzip(std::string_view payload, std::size_t max_size) {
    z_stream z{};
    // 16 + MAX_WBITS: expect the gzip wrapper and verify its CRC-32 and length trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};

    // zlib counts in 32-bit units; a WebSocket message is far below that after the client's
    // message size limit, but guard anyway.
    if (payload.size() > UINT_MAX) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    z.avail_in = static_cast<uInt>(payload.size());

    std::string text;
    std::size_t produced = 0;
    std::size_t capacity = std::min(max_size, std::max<std::size_t>(payload.size() * 4, 256));
    for (;;) {
        text.resize(capacity);
        const std::size_t room = std::min<std::size_t>(capacity - produced, UINT_MAX);
        z.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
        z.avail_out = static_cast<uInt>(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) return std::nullopt;  // corrupt or checksum
        if (z.avail_out != 0) return std::nullopt;  // input used up before the member ended
        if (capacity == max_size) {
            // Full at the bound: the member is only allowed to end here, with nothing more to write.
            unsigned char probe = 0;
            z.next_out = &probe;
            z.avail_out = 1;
            const int last = inflate(&z, Z_NO_FLUSH);
            if (last == Z_STREAM_END && z.avail_out == 1) break;
            return std::nullopt;
        }
        capacity = std::min(max_size, capacity * 2);
    }
    text.resize(produced);
    return text;
}

}  // namespace

std::optional<std::string> binary_message_text(std::string_view payload, std::size_t max_size) {
    std::optional<std::string> text;
    if (starts_with_gzip_magic(payload)) {
        text = gunzip(payload, max_size);
    } else {
        text.emplace(payload);
    }
    if (text && !is_valid_utf8(*text)) text.reset();
    return text;
}

}  // namespace tarvex::net::detail
