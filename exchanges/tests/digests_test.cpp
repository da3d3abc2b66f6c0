/*
 * Checks SHA-2, HMAC and the text encodings against published vectors and short worked pairs. A
 * digest goes through digest_bytes to become a byte string and then through hex_encode to be
 * compared with the expected text, so a fault in either helper fails the hash tests as well. The
 * encoding tests at the end check hex_encode by itself, which helps to tell the two apart.
 */
#include "tarvex/exchanges/digests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::exchanges {
namespace digests_test {

std::string repeat(char byte, size_t n) { return std::string(n, byte); }

// Key and data are raw bytes, the digests lower-case hex. One row serves both hash functions.
struct HmacVector {
    std::string key;
    std::string data;
    std::string sha256_hex;
    std::string sha512_hex;
};

// RFC 4231, test cases 1 to 4, 6 and 7 (case 5 truncates its output).
const std::vector<HmacVector>& rfc4231() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A key written as a literal would be cut at a zero byte; the counting key starts at 01
    // and has none.
    static const std::vector<HmacVector> vectors = {
        {repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {repeat('\xaa', 20), repeat('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         repeat('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
        {repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {repeat('\xaa', 131),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
    return vectors;
}

TEST(Hmac, MatchesTheRfc4231Vectors) {
    for (const auto& v : rfc4231()) {
        EXPECT_EQ(hex_encode(digest_bytes(hmac_sha256(v.key, v.data))), v.sha256_hex) << v.data.substr(0, 20);
        EXPECT_EQ(hex_encode(digest_bytes(hmac_sha512(v.key, v.data))), v.sha512_hex) << v.data.substr(0, 20);
    }
}

TEST(Hmac, KeysLongerThanTheBlockAreHashedFirst) {
    const std::string message = "symbol=BTCUSDT&timestamp=1700000000000";
    // SHA-256 works on blocks of 64 bytes, so 65 is the first length at which the key is replaced
    // by its hash. Passing that hash as the key must then give the same result.
    const std::string key65(65, 'k');
    EXPECT_EQ(hmac_sha256(key65, message), hmac_sha256(digest_bytes(sha256(key65)), message));
    // A key of exactly one block is used as it stands, so hashing it beforehand has to change the
    // result. This catches a comparison that is off by one.
    const std::string key64(64, 'k');
    EXPECT_NE(hmac_sha256(key64, message), hmac_sha256(digest_bytes(sha256(key64)), message));
    // The block of SHA-512 is 128 bytes, which moves the same limit to 129.
    const std::string key129(129, 'k');
    EXPECT_EQ(hmac_sha512(key129, message), hmac_sha512(digest_bytes(sha512(key129)), message));
}

TEST(Sha, MatchesTheFipsExamples) {
    EXPECT_EQ(hex_encode(digest_bytes(sha256("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_encode(digest_bytes(sha256(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_encode(digest_bytes(sha512("abc"))),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(Base64, EncodesBothAlphabetsAndDecodesOnlyCanonicalText) {
    // One, two and three bytes give two, one and no padding signs. The bytes fb ff bf split into
    // the six-bit values 62, 63, 62, 63, the two places where the alphabets differ.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
        {"{\"alg\":\"HS512\",\"typ\":\"JWT\"}", "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9", "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9"},
    };
    for (const auto& [bytes, standard, url] : cases) {
        EXPECT_EQ(base64_encode(bytes), standard);
        EXPECT_EQ(base64url_encode(bytes), url);
        EXPECT_EQ(base64_decode(standard), bytes) << standard;
    }
    // Zh== and Zm9= have the right length and padding but leave non-zero bits after the last whole
    // byte, so they would be second spellings of Zg== and Zm8=. The others have wrong or misplaced
    // padding, the URL alphabet, or white space.
    for (std::string_view bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zm8", "-_-_", "Zm9v\n", "Z===", "=Zg=", "Zg==Zg==", "Zm 9"})
        EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
    // Each half is valid alone; padding may not be followed by more text.
    EXPECT_EQ(base64_decode("Zg==Zm8="), std::nullopt);
}

TEST(Encodings, HexIsLowerCaseAndPercentKeepsOnlyUnreserved) {
    // The length is given because the first byte is zero and would otherwise end the literal at
    // once.
    EXPECT_EQ(hex_encode(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
    EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
    // A blank becomes %20, not a plus sign, and é is encoded byte by byte. The percent sign is
    // itself encoded, so encoding a text twice changes it again. These hex digits are upper case,
    // unlike those of hex_encode.
    EXPECT_EQ(percent_encode("a b+c/d=e&f\xC3\xA9%"), "a%20b%2Bc%2Fd%3De%26f%C3%A9%25");
    EXPECT_EQ(percent_encode(""), "");
}

}  // namespace digests_test
}  // namespace tarvex::exchanges
