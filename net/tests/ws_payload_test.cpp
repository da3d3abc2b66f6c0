// How binary messages become texts: gzip detection, verification, the inflation bound, UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/ws_payload.hpp"
#include "tarvex/net/testing/frames.hpp"

namespace tarvex::net::detail {
namespace ws_payload_test {

using testing::gzip;

struct Case {
    const char* name;
    std::string payload;
    std::optional<std::string> text;
};

std::string with_flipped_byte(std::string bytes, size_t from_end) {
    bytes[bytes.size() - from_end] = static_cast<char>(bytes[bytes.size() - from_end] ^ 0x01);
    return bytes;
}

TEST(WsPayloadTest, BinaryMessagesDecodeOrAreDropped) {
    const std::string json = R"({"ch":"market.btcusdt.trade.detail","ts":1700000000000})";
    const Case cases[] = {
        {"gzip JSON", gzip(json), json},
        {"plain JSON", json, json},
        {"empty", "", ""},
        {"one gzip byte", std::string("\x1f", 1), std::string("\x1f", 1)},
        {"magic then garbage", std::string("\x1f\x8b", 2) + "garbage", std::nullopt},
        {"magic only", std::string("\x1f\x8b", 2), std::nullopt},
        {"cut short", gzip(json).substr(0, 20), std::nullopt},
        {"CRC-32 wrong", with_flipped_byte(gzip(json), 8), std::nullopt},
        {"length wrong", with_flipped_byte(gzip(json), 1), std::nullopt},
        {"bytes after the member", gzip(json) + "trailing", json},
        {"invalid UTF-8", "\xc3\x28", std::nullopt},
        {"inflates to invalid UTF-8", gzip("\xed\xa0\x80"), std::nullopt},
        {"multi-byte UTF-8", gzip("\xe2\x82\xac 1"), "\xe2\x82\xac 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(binary_message_text(c.payload), c.text) << c.name;
}

TEST(WsPayloadTest, InflationStopsAtTheBound) {
    const std::string at_bound(max_inflated_size, 'x');
    const auto text = binary_message_text(gzip(at_bound));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), max_inflated_size);
    EXPECT_EQ(binary_message_text(gzip(at_bound + "y")), std::nullopt);

    // The same rule at a small bound, both sides of it.
    EXPECT_EQ(binary_message_text(gzip(std::string(1000, 'z')), 1000), std::string(1000, 'z'));
    EXPECT_EQ(binary_message_text(gzip(std::string(1001, 'z')), 1000), std::nullopt);
    // A payload that is not gzip is not inflated, so the bound does not apply to it.
    EXPECT_EQ(binary_message_text(std::string(1001, 'z'), 1000), std::string(1001, 'z'));
}

}  // namespace ws_payload_test
}  // namespace tarvex::net::detail
