#pragma once
// The WebSocket side of a raw test peer: just enough of the protocol to accept a client's
// upgrade and to write server frames byte for byte, so that a script can then misbehave in ways
// a well-made server never would.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/raw_tcp_server.hpp"

namespace tarvex::net::testing {

// Reads the client's opening handshake and accepts it; false when it never came whole. `Peer`
// is a RawPeer, or a RawTlsPeer over one.
template <class Peer>
bool accept_upgrade(Peer& peer) {
    const auto request = peer.read_until("\r\n\r\n");
    if (!request) return false;
    constexpr std::string_view field = "Sec-WebSocket-Key: ";
    const size_t at = request->find(field);
    if (at == std::string::npos) return false;
    const size_t start = at + field.size();
    const std::string key = request->substr(start, request->find("\r\n", start) - start);
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    unsigned char accept[64] = {};
    EVP_EncodeBlock(accept, digest, SHA_DIGEST_LENGTH);
    return peer.write(std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n") +
                      "Sec-WebSocket-Accept: " + reinterpret_cast<const char*>(accept) + "\r\n\r\n");
}

// A server frame (unmasked, final) of `opcode` with a payload below 126 bytes.
inline std::string server_frame(unsigned char opcode, std::string_view payload) {
    std::string frame{static_cast<char>(0x80 | opcode), static_cast<char>(payload.size())};
    return frame + std::string(payload);
}

}  // namespace tarvex::net::testing
