#pragma once
// The digests the venues' request signers use: SHA-256, and HMAC over SHA-256 and SHA-512.
// Keys are taken as borrowed bytes so secrets stay in their owner's wiped storage; the key-derived
// pads made here are wiped before they are released.
#include <array>
#include <cstdint>
#include <string_view>

namespace tarvex::exchanges {

using Sha256Digest = std::array<uint8_t, 32>;
using Sha512Digest = std::array<uint8_t, 64>;

Sha256Digest sha256(std::string_view data);
Sha512Digest sha512(std::string_view data);

// HMAC (RFC 2104): a key longer than the hash's block (64 bytes for SHA-256, 128 for SHA-512) is
// replaced by its digest, a shorter one padded with zeros.
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);
Sha512Digest hmac_sha512(std::string_view key, std::string_view message);

// A digest's bytes as a byte text, to feed into another digest or an encoder.
template <size_t N>
std::string_view digest_bytes(const std::array<uint8_t, N>& digest) {
    return {reinterpret_cast<const char*>(digest.data()), N};
}

}  // namespace tarvex::exchanges
