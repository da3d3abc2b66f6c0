/*
 * Computes SHA-256 and SHA-512 digests, and the HMACs built on them, through OpenSSL's EVP
 * interface. Every digest goes through one helper that hashes a list of parts on the calling
 * thread's own context, so concurrent callers share only the two algorithm objects. A failure of
 * the library surfaces as std::bad_alloc, not as a wrong digest.
 */
#include "tarvex/exchanges/digests.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>

namespace tarvex::exchanges {

namespace {

// Fetched once: an explicitly fetched algorithm spares every digest the provider lookup that the
// EVP_sha256() shortcut repeats on each initialisation.
const EVP_MD* fetched(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) throw std::bad_alloc();
    return md;
}
const EVP_MD* sha256_md() {
    // A static local is initialised once even when first calls race; if the fetch throws, the next
    // call tries again. The object is kept for the life of the process.
    static const EVP_MD* md = fetched("SHA256");
    return md;
}
const EVP_MD* sha512_md() {
    static const EVP_MD* md = fetched("SHA512");
    return md;
}

// One reused context per thread keeps the steady path free of allocations.
EVP_MD_CTX* thread_context() {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    // The thread owns the context and frees it when it ends, so callers must neither free the
    // pointer nor hand it to another thread.
    thread_local std::unique_ptr<EVP_MD_CTX, Free> ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::bad_alloc();
    return ctx.get();
}

// The digest of the concatenated parts; a failure of the library can only be lack of memory.
template <size_t N>
void digest_into(const EVP_MD* md, std::initializer_list<std::string_view> parts, uint8_t (&out)[N]) {
    // N must be the digest size of md, as nothing here compares the two.
    EVP_MD_CTX* ctx = thread_context();
    // Initialising resets the reused context, so what an earlier digest left in it does not affect
    // this one.
    bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1;
    for (std::string_view part : parts) ok = ok && EVP_DigestUpdate(ctx, part.data(), part.size()) == 1;
    ok = ok && EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
    if (!ok) throw std::bad_alloc();
}

// Block and Size must be the block and digest sizes of md. The result is the hash of the outer pad
// followed by the hash of the inner pad and the message.
template <size_t Block, size_t Size>
std::array<uint8_t, Size> hmac(const EVP_MD* md, std::string_view key, std::string_view message) {
    uint8_t padded[Block] = {};
    // A key of exactly Block bytes is used as it is. With SHA-256, a 65-byte key becomes its
    // 32-byte hash followed by 32 zero bytes.
    if (key.size() > Block) {
        uint8_t hashed[Size];
        digest_into(md, {key}, hashed);
        std::copy(hashed, hashed + Size, padded);
        OPENSSL_cleanse(hashed, sizeof hashed);
    } else {
        std::copy(key.begin(), key.end(), padded);
    }
    uint8_t inner_pad[Block], outer_pad[Block];
    for (size_t i = 0; i < Block; ++i) {
        inner_pad[i] = static_cast<uint8_t>(padded[i] ^ 0x36);
        outer_pad[i] = static_cast<uint8_t>(padded[i] ^ 0x5c);
    }
    uint8_t inner[Size];
    digest_into(md, {std::string_view(reinterpret_cast<const char*>(inner_pad), Block), message}, inner);
    uint8_t outer[Size];
    // Must run after the inner digest has finished, since both use the same thread context.
    digest_into(md, {std::string_view(reinterpret_cast<const char*>(outer_pad), Block),
                     std::string_view(reinterpret_cast<const char*>(inner), Size)},
                outer);
    std::array<uint8_t, Size> result;
    std::copy(outer, outer + Size, result.begin());
    // These copies derive from the key. OPENSSL_cleanse is used because a compiler may drop a
    // plain memset on memory that is not read again.
    OPENSSL_cleanse(padded, sizeof padded);
    OPENSSL_cleanse(inner_pad, sizeof inner_pad);
    OPENSSL_cleanse(outer_pad, sizeof outer_pad);
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(outer, sizeof outer);
    return result;
}

}  // namespace

Sha256Digest sha256(std::string_view data) {
    uint8_t out[32];
    digest_into(sha256_md(), {data}, out);
    Sha256Digest result;
    std::copy(out, out + 32, result.begin());
    return result;
}

Sha512Digest sha512(std::string_view data) {
    uint8_t out[64];
    digest_into(sha512_md(), {data}, out);
    Sha512Digest result;
    std::copy(out, out + 64, result.begin());
    return result;
}

Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
    return hmac<64, 32>(sha256_md(), key, message);
}

Sha512Digest hmac_sha512(std::string_view key, std::string_view message) {
    // SHA-512 works on 128-byte blocks, so a 100-byte key is used unhashed here but hashed first
    // by hmac_sha256.
    return hmac<128, 64>(sha512_md(), key, message);
}

}  // namespace tarvex::exchanges
