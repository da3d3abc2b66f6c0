// The transport's own handling of reply framing: chunked bodies undone piece by piece, and reply
// headers grouped by the first appearance of each name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "net/chunked_body.hpp"
#include "net/http_headers.hpp"

namespace tarvex::net::detail {
namespace http_framing_test {

// Feeds `wire` in pieces of `step` bytes; none when the framing was refused.
std::optional<std::string> unchunk(std::string_view wire, size_t step) {
    ChunkedBody chunked;
    std::string body;
    for (size_t i = 0; i < wire.size(); i += step) {
        const bool fed = chunked.feed(wire.substr(i, step), [&](std::string_view piece) {
            body.append(piece);
            return true;
        });
        if (!fed) return std::nullopt;
    }
    return body;
}

TEST(ChunkedBody, UndoesTheFramingHoweverTheBytesAreSplit) {
    const std::string wire = "5\r\nhello\r\n1;name=value\r\n \r\nA\r\n0123456789\r\n0\r\nx-trailer: t\r\n\r\n";
    for (size_t step : {size_t{1}, size_t{2}, size_t{7}, wire.size()}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(unchunk(wire, step), "hello 0123456789");
    }
    EXPECT_EQ(unchunk("0\r\n\r\n", 1), "");
    EXPECT_EQ(unchunk("ff\r\n" + std::string(255, 'q') + "\r\n0\r\n\r\n", 3), std::string(255, 'q'));
}

TEST(ChunkedBody, RefusesFramingItCannotRead) {
    for (std::string_view wire : {"x\r\n", "\r\n", "3\r\nabcX", "1000000000000000\r\n"}) {
        EXPECT_EQ(unchunk(wire, 1), std::nullopt) << wire;
    }
    // A piece the taker refuses stops the feed.
    ChunkedBody chunked;
    EXPECT_FALSE(chunked.feed("3\r\nabc\r\n", [](std::string_view) { return false; }));
}

TEST(ReplyHeaders, GroupByFirstAppearanceKeepingArrivalOrder) {
    const HeaderList received{{"b", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}, {"a", "5"}, {"b", "6"}};
    const HeaderList expected{{"b", "1"}, {"b", "3"}, {"b", "6"}, {"a", "2"}, {"a", "5"}, {"c", "4"}};
    EXPECT_EQ(group_by_first_appearance(received), expected);
    EXPECT_EQ(group_by_first_appearance({}), HeaderList{});
    const HeaderList distinct{{"x", "1"}, {"y", "2"}};
    EXPECT_EQ(group_by_first_appearance(distinct), distinct);

    // Many names, each repeated all over the list.
    HeaderList many;
    HeaderList grouped;
    for (int i = 0; i < 3000; ++i) many.emplace_back("n" + std::to_string(i % 1000), std::to_string(i));
    for (int name = 0; name < 1000; ++name)
        for (int i = name; i < 3000; i += 1000) grouped.emplace_back("n" + std::to_string(name), std::to_string(i));
    EXPECT_EQ(group_by_first_appearance(many), grouped);
}

}  // namespace http_framing_test
}  // namespace tarvex::net::detail
