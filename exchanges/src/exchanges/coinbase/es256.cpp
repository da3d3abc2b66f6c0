// ES256 signing by hand over OpenSSL's big numbers and curve arithmetic: the RFC 6979 nonce, the
// ECDSA equations, and the reading of PKCS #8 PEM keys.
#include "exchanges/coinbase/es256.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/secret_string.hpp"

namespace tarvex::exchanges::coinbase {

// Outside the anonymous namespace: the key's scalar, declared in the header, holds one.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

namespace {

constexpr std::string_view invalid_key_text = "invalid EC private key";
model::ExchangeError invalid_key() { return model::ExchangeError::invalid_credentials(invalid_key_text); }

// A failure of the library here can only be lack of memory.
void require(bool ok) {
    if (!ok) throw std::bad_alloc();
}

struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using BnCtx = std::unique_ptr<BN_CTX, CtxFree>;
struct PointFree {
    void operator()(EC_POINT* p) const { EC_POINT_clear_free(p); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;

Bn new_bn() {
    Bn b(BN_new());
    require(b != nullptr);
    return b;
}
Bn bn_from_bytes(const uint8_t* bytes, size_t size) {
    Bn b(BN_bin2bn(bytes, static_cast<int>(size), nullptr));
    require(b != nullptr);
    return b;
}
// A number that holds a secret: every operation on it takes the constant-time path.
Bn secret_bn(const uint8_t* bytes, size_t size) {
    Bn b = bn_from_bytes(bytes, size);
    BN_set_flags(b.get(), BN_FLG_CONSTTIME);
    return b;
}

// The curve, its order n, n - 2 (the exponent that inverts modulo the prime n) and n's
// Montgomery form, made once for the process: making the group costs about 20 µs, as much as
// the rest of a signature.
struct Curve {
    EC_GROUP* group = nullptr;
    const BIGNUM* order = nullptr;
    BIGNUM* order_minus_2 = nullptr;
    BN_MONT_CTX* order_mont = nullptr;

    Curve() {
        group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
        require(group != nullptr);
        order = EC_GROUP_get0_order(group);
        order_minus_2 = BN_dup(order);
        require(order_minus_2 != nullptr && BN_sub_word(order_minus_2, 2) == 1);
        BnCtx ctx(BN_CTX_new());
        order_mont = BN_MONT_CTX_new();
        require(ctx != nullptr && order_mont != nullptr && BN_MONT_CTX_set(order_mont, order, ctx.get()) == 1);
    }
    ~Curve() {
        BN_MONT_CTX_free(order_mont);
        BN_free(order_minus_2);
        EC_GROUP_free(group);
    }
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // Whether 1 <= value < n.
    bool in_range(const BIGNUM* value) const { return !BN_is_zero(value) && BN_cmp(value, order) < 0; }
};

const Curve& curve() {
    static const Curve p256;
    return p256;
}

std::string_view bytes_view(const uint8_t* bytes, size_t size) { return {reinterpret_cast<const char*>(bytes), size}; }

// The candidates of RFC 6979 section 3.2 (steps b to h) for P-256 and HMAC-SHA256: qlen and hlen
// are both 256 bits, so each candidate is one HMAC block taken as it is.
class NonceStream {
public:
    // `x` = int2octets of the private key, `h1` = bits2octets of the digest (h1 mod n).
    NonceStream(const P256Scalar& x, const P256Scalar& h1) {
        v_.fill(0x01);
        k_.fill(0x00);
        reseed(0x00, &x, &h1);
        reseed(0x01, &x, &h1);
    }
    ~NonceStream() {
        OPENSSL_cleanse(k_.data(), k_.size());
        OPENSSL_cleanse(v_.data(), v_.size());
    }
    NonceStream(const NonceStream&) = delete;
    NonceStream& operator=(const NonceStream&) = delete;

    // The next candidate T (step h); after the first, K and V are moved on first (step h.3).
    const std::array<uint8_t, 32>& next() {
        if (started_) reseed(0x00, nullptr, nullptr);
        started_ = true;
        hmac_into(v_, bytes_view(v_.data(), v_.size()));
        return v_;
    }

private:
    // K = HMAC_K(V || marker [|| x || h1]); V = HMAC_K(V) (steps d to g, and h.3 without x and h1).
    void reseed(uint8_t marker, const P256Scalar* x, const P256Scalar* h1) {
        uint8_t input[32 + 1 + 32 + 32];
        size_t size = 0;
        std::copy(v_.begin(), v_.end(), input);
        size += 32;
        input[size++] = marker;
        if (x != nullptr) {
            std::copy(x->begin(), x->end(), input + size);
            std::copy(h1->begin(), h1->end(), input + size + 32);
            size += 64;
        }
        hmac_into(k_, bytes_view(input, size));
        OPENSSL_cleanse(input, sizeof input);
        hmac_into(v_, bytes_view(v_.data(), v_.size()));
    }
    void hmac_into(std::array<uint8_t, 32>& out, std::string_view message) {
        Sha256Digest mac = hmac_sha256(bytes_view(k_.data(), k_.size()), message);
        std::copy(mac.begin(), mac.end(), out.begin());
        OPENSSL_cleanse(mac.data(), mac.size());
    }

    std::array<uint8_t, 32> k_{};
    std::array<uint8_t, 32> v_{};
    bool started_ = false;
};

// bits2octets of a SHA-256 digest: the digest as a number, reduced once modulo n.
P256Scalar digest_mod_order(const Sha256Digest& h1, BN_CTX* ctx) {
    Bn value = bn_from_bytes(h1.data(), h1.size());
    require(BN_nnmod(value.get(), value.get(), curve().order, ctx) == 1);
    P256Scalar out;
    require(BN_bn2binpad(value.get(), out.data(), static_cast<int>(out.size())) == 32);
    return out;
}

// The next candidate of `nonces` within 1 .. n-1, as a constant-time number and as bytes.
Bn next_nonce(NonceStream& nonces, P256Scalar* bytes = nullptr) {
    for (;;) {
        const auto& candidate = nonces.next();
        Bn k = secret_bn(candidate.data(), candidate.size());
        if (!curve().in_range(k.get())) continue;
        if (bytes != nullptr) std::copy(candidate.begin(), candidate.end(), bytes->begin());
        return k;
    }
}

// ---- the key's text ----------------------------------------------------------------------------

constexpr std::string_view pem_begin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view pem_end = "-----END PRIVATE KEY-----";

// The first place of `marker` at the start of a line, from `from` on.
size_t line_start_find(std::string_view text, std::string_view marker, size_t from) {
    for (size_t at = text.find(marker, from); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return at;
    }
    return std::string_view::npos;
}

// The DER bytes of the PEM document labelled PRIVATE KEY: the Base64 between its boundary lines,
// white space between the lines allowed. The begin line must end in a line break, so a text whose
// line breaks were written as the two characters backslash and n does not read.
std::optional<SecretString> pem_der(std::string_view pem) {
    const size_t begin = line_start_find(pem, pem_begin, 0);
    if (begin == std::string_view::npos) return std::nullopt;
    size_t body = begin + pem_begin.size();
    if (body < pem.size() && pem[body] == '\r') ++body;
    if (body >= pem.size() || pem[body] != '\n') return std::nullopt;
    ++body;
    const size_t end = line_start_find(pem, pem_end, body);
    if (end == std::string_view::npos) return std::nullopt;
    SecretString base64;
    base64.reserve(end - body);
    for (size_t i = body; i < end; ++i) {
        const char c = pem[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') base64.append(std::string_view(&c, 1));
    }
    std::optional<std::string> decoded = base64_decode(base64.view());
    if (!decoded) return std::nullopt;
    SecretString der(*decoded);
    OPENSSL_cleanse(decoded->data(), decoded->size());
    return der;
}

// One DER element after another: a tag, a definite length in its shortest form, the content.
struct DerReader {
    std::string_view rest;

    std::optional<uint8_t> peek() const {
        return rest.empty() ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(rest[0]));
    }
    // The content of the next element when it has `tag`; none (and nothing read) otherwise.
    std::optional<std::string_view> element(uint8_t tag) {
        if (rest.size() < 2 || static_cast<uint8_t>(rest[0]) != tag) return std::nullopt;
        size_t length = static_cast<uint8_t>(rest[1]);
        size_t head = 2;
        if (length & 0x80) {
            const size_t count = length & 0x7f;
            if (count == 0 || count > 2 || rest.size() < head + count) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<uint8_t>(rest[head + i]);
            head += count;
            if (length < 0x80 || (count == 2 && length < 0x100)) return std::nullopt;
        }
        if (rest.size() - head < length) return std::nullopt;
        const std::string_view content = rest.substr(head, length);
        rest.remove_prefix(head + length);
        return content;
    }
    bool done() const { return rest.empty(); }
};

// The algorithm of a P-256 key: id-ecPublicKey (1.2.840.10045.2.1) with the named curve
// prime256v1 (1.2.840.10045.3.1.7).
constexpr std::string_view p256_curve_oid = "\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07";
constexpr std::string_view ec_p256_algorithm =
    "\x06\x07\x2a\x86\x48\xce\x3d\x02\x01"
    "\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07";

// The private scalar of a PKCS #8 PrivateKeyInfo (RFC 5208, or the version 1 form of RFC 5958)
// whose key is an RFC 5915 ECPrivateKey on P-256.
std::optional<P256Scalar> pkcs8_scalar(std::string_view der) {
    DerReader outer{der};
    auto info = outer.element(0x30);
    if (!info || !outer.done()) return std::nullopt;
    DerReader fields{*info};
    auto version = fields.element(0x02);
    if (!version || (*version != std::string_view("\x00", 1) && *version != "\x01")) return std::nullopt;
    auto algorithm = fields.element(0x30);
    if (!algorithm || *algorithm != ec_p256_algorithm) return std::nullopt;
    auto key = fields.element(0x04);
    if (!key) return std::nullopt;
    // Attributes [0] and a public key [1] may follow; nothing else.
    while (auto tag = fields.peek()) {
        if ((*tag & 0xC0) != 0x80 || !fields.element(*tag)) return std::nullopt;
    }

    DerReader inner{*key};
    auto ec_key = inner.element(0x30);
    if (!ec_key || !inner.done()) return std::nullopt;
    DerReader members{*ec_key};
    auto ec_version = members.element(0x02);
    if (!ec_version || *ec_version != "\x01") return std::nullopt;
    auto scalar = members.element(0x04);
    if (!scalar || scalar->empty() || scalar->size() > 32) return std::nullopt;
    if (members.peek() == 0xA0) {
        auto parameters = members.element(0xA0);
        if (!parameters || *parameters != p256_curve_oid) return std::nullopt;
    }
    if (members.peek() == 0xA1 && !members.element(0xA1)) return std::nullopt;
    if (!members.done()) return std::nullopt;

    P256Scalar bytes{};
    std::copy(scalar->begin(), scalar->end(), bytes.begin() + static_cast<std::ptrdiff_t>(32 - scalar->size()));
    return bytes;
}

}  // namespace

struct Es256Key::Scalar {
    Bn d;
    P256Scalar bytes;
    ~Scalar() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

Es256Key::Es256Key(std::unique_ptr<Scalar> scalar) : scalar_(std::move(scalar)) {}
Es256Key::Es256Key(Es256Key&&) noexcept = default;
Es256Key& Es256Key::operator=(Es256Key&&) noexcept = default;
Es256Key::~Es256Key() = default;

std::expected<Es256Key, model::ExchangeError> Es256Key::from_scalar(const P256Scalar& scalar) {
    auto held = std::make_unique<Scalar>();
    held->d = secret_bn(scalar.data(), scalar.size());
    held->bytes = scalar;
    if (!curve().in_range(held->d.get())) return std::unexpected(invalid_key());
    return Es256Key(std::move(held));
}

std::expected<Es256Key, model::ExchangeError> Es256Key::from_pem(std::string_view pem) {
    std::optional<SecretString> der = pem_der(pem);
    if (!der) return std::unexpected(invalid_key());
    std::optional<P256Scalar> scalar = pkcs8_scalar(der->view());
    if (!scalar) return std::unexpected(invalid_key());
    auto key = from_scalar(*scalar);
    OPENSSL_cleanse(scalar->data(), scalar->size());
    return key;
}

Es256Signature Es256Key::sign(std::string_view message) const { return sign_digest(sha256(message)); }

Es256Signature Es256Key::sign_digest(const Sha256Digest& digest) const {
    const Curve& c = curve();
    BnCtx ctx(BN_CTX_new());
    require(ctx != nullptr);
    NonceStream nonces(scalar_->bytes, digest_mod_order(digest, ctx.get()));
    const Bn e = bn_from_bytes(digest.data(), digest.size());
    Point point(EC_POINT_new(c.group));
    require(point != nullptr);
    Bn x = new_bn(), r = new_bn(), k_inverse = new_bn(), rd = new_bn(), sum = new_bn(), s = new_bn();
    for (;;) {
        const Bn k = next_nonce(nonces);
        // r = x(k·G) mod n; the scalar multiplication is the library's constant-time ladder.
        require(EC_POINT_mul(c.group, point.get(), k.get(), nullptr, nullptr, ctx.get()) == 1);
        require(EC_POINT_get_affine_coordinates(c.group, point.get(), x.get(), nullptr, ctx.get()) == 1);
        require(BN_nnmod(r.get(), x.get(), c.order, ctx.get()) == 1);
        if (BN_is_zero(r.get())) continue;
        // k⁻¹ = k^(n-2) mod n by the constant-time exponentiation; s = k⁻¹ (e + r·d) mod n.
        require(BN_mod_exp_mont_consttime(k_inverse.get(), k.get(), c.order_minus_2, c.order, ctx.get(),
                                          c.order_mont) == 1);
        require(BN_mod_mul(rd.get(), r.get(), scalar_->d.get(), c.order, ctx.get()) == 1);
        require(BN_mod_add(sum.get(), e.get(), rd.get(), c.order, ctx.get()) == 1);
        require(BN_mod_mul(s.get(), k_inverse.get(), sum.get(), c.order, ctx.get()) == 1);
        if (BN_is_zero(s.get())) continue;
        break;
    }
    Es256Signature signature;
    require(BN_bn2binpad(r.get(), signature.data(), 32) == 32);
    require(BN_bn2binpad(s.get(), signature.data() + 32, 32) == 32);
    return signature;
}

P256Scalar rfc6979_nonce(const P256Scalar& x, const Sha256Digest& h1) {
    BnCtx ctx(BN_CTX_new());
    require(ctx != nullptr);
    NonceStream nonces(x, digest_mod_order(h1, ctx.get()));
    P256Scalar k;
    (void)next_nonce(nonces, &k);
    return k;
}

}  // namespace tarvex::exchanges::coinbase
