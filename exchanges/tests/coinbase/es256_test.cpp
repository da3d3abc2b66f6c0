// The hand-written ES256 signer: RFC 6979's own P-256/SHA-256 results, signatures that OpenSSL's
// verifier accepts, and the reading of PKCS #8 keys with its refusals.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_es256_test {

using namespace testing;

P256Scalar scalar_of(std::string_view hex) {
    P256Scalar out{};
    for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return out;
}
std::string hex_of(const uint8_t* bytes, size_t size) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < size; ++i) out.append({digits[bytes[i] >> 4], digits[bytes[i] & 15]});
    return out;
}

// RFC 6979, appendix A.2.5: the P-256 key and, with SHA-256, the nonce and signature of the
// messages "sample" and "test".
constexpr std::string_view rfc_key = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";

TEST(CoinbaseEs256, TheNonceAndSignatureAreRfc6979sOwn) {
    struct Case {
        std::string_view message, k, r, s;
    };
    constexpr Case cases[] = {
        {"sample", "A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60",
         "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
         "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
        {"test", "D16B6AE827F17175E040871A1C7EC3500192C4C92677336EC2537ACAEE0008E0",
         "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367",
         "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
    };
    auto key = Es256Key::from_scalar(scalar_of(rfc_key));
    ASSERT_TRUE(key);
    auto from_pem = Es256Key::from_pem(test_key_pem);
    ASSERT_TRUE(from_pem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const P256Scalar k = rfc6979_nonce(scalar_of(rfc_key), sha256(c.message));
        EXPECT_EQ(hex_of(k.data(), k.size()), c.k);
        const Es256Signature signature = key->sign(c.message);
        EXPECT_EQ(hex_of(signature.data(), 32), c.r);
        EXPECT_EQ(hex_of(signature.data() + 32, 32), c.s);
        // The PEM test key is the same key: the same signature, byte for byte.
        EXPECT_EQ(from_pem->sign(c.message), signature);
    }
}

TEST(CoinbaseEs256, SignaturesVerifyWithOpenSslsOwnVerifier) {
    auto key = Es256Key::from_pem(test_key_pem);
    ASSERT_TRUE(key);
    // Messages of many lengths, as a token's signing input is: each signature is r and s as
    // 32-byte big-endian numbers, a leading zero byte kept.
    for (size_t length : {0, 1, 55, 56, 64, 200, 1000}) {
        const std::string message = "x." + std::string(length, static_cast<char>('a' + length % 26));
        const Es256Signature signature = key->sign(message);
        // verifies_with_public_key checks the signing input, everything before the last ".".
        const std::string token =
            message + "." + base64url_encode(std::string_view(reinterpret_cast<const char*>(signature.data()), 64));
        EXPECT_TRUE(verifies_with_public_key(token)) << length;
        std::string tampered = token;
        tampered[0] = 'y';
        EXPECT_FALSE(verifies_with_public_key(tampered)) << length;
    }
}

TEST(CoinbaseEs256, KeysOfOtherFormsCurvesOrDamageAreRefused) {
    const std::string pem(test_key_pem);
    const auto replace_all = [](std::string text, std::string_view from, std::string_view to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string refused[] = {
        "",
        // The SEC1 form of the same key (openssl ec -in key.pem).
        "-----BEGIN EC PRIVATE KEY-----\n"
        "MHcCAQEEIMmvqdhFunUWa1whV2ex1pNOUMPbNuibEnuKYisSD2choAoGCCqGSM49\n"
        "AwEHoUQDQgAEYP7UuiVanTHJYet0xjVtaMBJuJI7Yfps5mliLmDyn7Z5A/4QCLi8\n"
        "maQa6elWKLxk8vGyDC1+n1F3o8KU1EYimQ==\n"
        "-----END EC PRIVATE KEY-----\n",
        // A PKCS #8 key on P-384 (openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384).
        "-----BEGIN PRIVATE KEY-----\n"
        "MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDAJqtAFt1w45kC9ufk/\n"
        "AJYKqHG9Bp1dQxdzypskP1Jp0T6NvnpRU47QG/xpnuGnapqhZANiAARVP1ao52s5\n"
        "IqMY75aTn4IdAdQabE3AxTGKlFbY+kESlaUKUQrs+UWoAKigOu3TPUVpEf7+bvdZ\n"
        "mIhinijDePBkOaF6mleph4HmvGaDh8j8g7yeRnxU5DRCQnGhE0e8bKM=\n"
        "-----END PRIVATE KEY-----\n",
        // Line breaks written as the two characters backslash and n, as some configurations hold them.
        replace_all(pem, "\n", "\\n"),
        // The scalar 0, and the scalar n itself.
        "-----BEGIN PRIVATE KEY-----\n"
        "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgAAAAAAAAAAAAAAAA\n"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAChRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
        "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
        "-----END PRIVATE KEY-----\n",
        "-----BEGIN PRIVATE KEY-----\n"
        "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg/////wAAAAD/////\n"
        "/////7zm+q2nF56E87nKwvxjJVGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
        "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
        "-----END PRIVATE KEY-----\n",
        // Damaged: a character outside Base64, a line cut short, the end line missing.
        replace_all(pem, "Z7HWk05Q", "Z7HW!05Q"),
        replace_all(pem, "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n", "+mzmaWIuYPKf\n"),
        pem.substr(0, pem.find("-----END")),
        // Indented boundary line.
        " " + pem,
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(failure_of(Es256Key::from_pem(text)), model::ExchangeError::invalid_credentials("invalid EC private key"))
            << text;
    }
    // Accepted: CRLF line breaks, explanatory text before the document and anything after it,
    // no line breaks within the Base64, and the shortest form without the public key.
    const std::string accepted[] = {
        replace_all(pem, "\n", "\r\n"),
        "Coinbase key\n" + pem + "trailing text",
        "-----BEGIN PRIVATE KEY-----\n"
        "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgya+p2EW6dRZrXCFXZ7HWk05Qw9s26JsSe4piKxIPZyGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
        "-----END PRIVATE KEY-----",
        "-----BEGIN PRIVATE KEY-----\n"
        "MEECAQAwEwYHKoZIzj0CAQYIKoZIzj0DAQcEJzAlAgEBBCDJr6nYRbp1FmtcIVdnsdaTTlDD2zbomxJ7imIrEg9nIQ==\n"
        "-----END PRIVATE KEY-----\n",
    };
    const Es256Signature expected = Es256Key::from_pem(test_key_pem)->sign("sample");
    for (const std::string& text : accepted) {
        auto key = Es256Key::from_pem(text);
        ASSERT_TRUE(key) << text;
        EXPECT_EQ(key->sign("sample"), expected);
    }
}

}  // namespace coinbase_es256_test
}  // namespace tarvex::exchanges::coinbase
