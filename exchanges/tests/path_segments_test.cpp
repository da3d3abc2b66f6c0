// Order ids as path segments: encoded so that no text leaves its segment, and refused where no
// encoding keeps it one.
#include <gtest/gtest.h>

#include "tarvex/exchanges/path_segments.hpp"

namespace tarvex::exchanges {
namespace path_segments_test {

// The percent sign is encoded too, so "%2e%2e" becomes "%252e%252e" and decoding it once gives
// back the id, not "..". Dots stay as they are, since "..." and ".a" are not dot segments. Text
// beyond ASCII is encoded byte by byte.
TEST(PathSegments, EveryByteThatCouldEndOrResolveTheSegmentIsEncoded) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"5f3a", "5f3a"},
        {"a-b_c.d~e", "a-b_c.d~e"},
        {"1/../../accounts", "1%2F..%2F..%2Faccounts"},
        {"x?symbol=ETH", "x%3Fsymbol%3DETH"},
        {"x#y", "x%23y"},
        {"%2e%2e", "%252e%252e"},
        {"...", "..."},
        {".a", ".a"},
        {" ", "%20"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& [id, segment] : cases) {
        EXPECT_EQ(path_segment(id), std::optional<std::string>(segment)) << id;
        EXPECT_EQ(order_id_segment(id), std::string(segment)) << id;
    }
}

// Encoding the dots would not help, because URL parsers may treat "%2e%2e" as "..", and an empty
// id leaves no segment at all. One function reports this as no value, the other as an invalid
// order.
TEST(PathSegments, EmptyAndDotIdsAreRefused) {
    for (std::string_view id : {"", ".", ".."}) {
        EXPECT_EQ(path_segment(id), std::nullopt) << id;
        EXPECT_EQ(order_id_segment(id),
                  std::unexpected(model::ExchangeError::invalid_order("order id is not a usable path segment")));
    }
    EXPECT_EQ(order_id_segment("..").error().to_string(), "invalid order: order id is not a usable path segment");
}

}  // namespace path_segments_test
}  // namespace tarvex::exchanges
