#include "tarvex/net/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex::net {
namespace utf8_test {

constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    const std::string r = fffd;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC3", r},                                  // truncated at the end
        {"\xE2\x82" "x", r + "x"},                     // truncated three-byte sequence: one mark
        {"\xF0\x9F\x98", r},
        {"\xC0\xAF", r + r},                           // overlong lead: each byte
        {"\xED\xA0\x80", r + r + r},                   // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
        {"\x80\x80", r + r},                           // lone continuations
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(decode_utf8_lossy(in), out);
        EXPECT_EQ(is_valid_utf8(in), in == out);
    }
}

}  // namespace utf8_test
}  // namespace tarvex::net
