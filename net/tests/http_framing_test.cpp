// The transport's own handling of reply framing: reply headers grouped by the first appearance
// of each name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "net/http_headers.hpp"

namespace tarvex::net::detail {
namespace {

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

}  // namespace
}  // namespace tarvex::net::detail
