#pragma once
// ES256 as the venue's tokens use it: ECDSA over P-256 with SHA-256 and the deterministic nonce
// of RFC 6979, signatures as r then s, 32 big-endian bytes each. OpenSSL 3.0 signs only with
// random nonces, so the signature is computed here over its big numbers and curve arithmetic,
// with the constant-time paths for the key and the nonce. The key comes from its PKCS #8 PEM
// text, whose fixed DER layout is read directly: the library's decoders cost more than the rest
// of a token, and a key is read anew for every token.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/exchange_error.hpp"

namespace tarvex::exchanges::coinbase {

using Es256Signature = std::array<uint8_t, 64>;
using P256Scalar = std::array<uint8_t, 32>;

// A P-256 private key: its scalar, wiped when the key is released.
class Es256Key {
public:
    // The key of a PEM document labelled PRIVATE KEY whose PKCS #8 structure holds an RFC 5915
    // key on P-256; any other text (a SEC1 "EC PRIVATE KEY" document, another curve, a damaged
    // encoding, line breaks written as backslash and n) is `InvalidCredentials` "invalid EC
    // private key".
    static std::expected<Es256Key, model::ExchangeError> from_pem(std::string_view pem);
    // The key of a scalar given as 32 big-endian bytes; none unless 1 <= scalar < n.
    static std::expected<Es256Key, model::ExchangeError> from_scalar(const P256Scalar& scalar);

    Es256Key(Es256Key&&) noexcept;
    Es256Key& operator=(Es256Key&&) noexcept;
    ~Es256Key();

    // The signature of SHA-256(message).
    Es256Signature sign(std::string_view message) const;
    // The signature of a digest already taken.
    Es256Signature sign_digest(const Sha256Digest& digest) const;

private:
    struct Scalar;
    explicit Es256Key(std::unique_ptr<Scalar> scalar);
    std::unique_ptr<Scalar> scalar_;
};

// The nonce k of RFC 6979 section 3.2 for the private scalar x and the message digest h1 (the
// first candidate in 1 .. n-1), as 32 big-endian bytes.
P256Scalar rfc6979_nonce(const P256Scalar& x, const Sha256Digest& h1);

}  // namespace tarvex::exchanges::coinbase
