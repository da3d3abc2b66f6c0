/*
 * Builds byte strings in memory for tests to send: gzip data, and runs of complete, unmasked
 * WebSocket text frames.
 */
#include "tarvex/net/testing/frames.hpp"

#include <zlib.h>

#include <cstdint>

namespace tarvex::net::testing {

std::string gzip(std::string_view text) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // One Z_FINISH call has to produce everything, so the buffer gets the worst-case size and is
    // cut to total_out afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string text_frames(std::string_view text, size_t count) {
    std::string header(1, '\x81');
    const uint64_t n = text.size();
    // The length is one byte below 126, else a marker and 2 or 8 bytes, high byte first: 300 gives
    // 126, 1, 44.
    if (n < 126) {
        header.push_back(static_cast<char>(n));
    } else if (n < 65536) {
        header.push_back(static_cast<char>(126));
        header.push_back(static_cast<char>(n >> 8));
        header.push_back(static_cast<char>(n & 0xFF));
    } else {
        header.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    std::string out;
    out.reserve((header.size() + text.size()) * count);
    for (size_t i = 0; i < count; ++i) out.append(header).append(text);
    return out;
}

}  // namespace tarvex::net::testing
